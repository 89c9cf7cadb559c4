#pragma once
// The one browser profile that the browser tabs share (cookies, logins,
// cache), stored under the user's data folder ("Zelvarin/Browser"), never
// beside the program. Made on the first call; each tab holds it and frees its
// own page first, so the profile outlives every page that uses it, as the
// browser engine requires. GUI thread only.
#include <memory>

class QWebEngineProfile;

namespace zelvarin::app {

std::shared_ptr<QWebEngineProfile> BrowserProfil();

// The browser engine's sandbox cannot run for the root user; for that user
// only it is switched off. Called before the application object exists (and
// again before the first profile, which is when the engine reads it).
void BrowserSandboxVorbereiten();

}  // namespace zelvarin::app
