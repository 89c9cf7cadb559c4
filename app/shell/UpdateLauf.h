#pragma once
// Runs the online update check on a worker thread while the GUI thread keeps
// processing its events (the splash stays up, the window keeps painting).
// The check's messages and questions are shown on the GUI thread: the worker
// waits for each answer. Called on the GUI thread; returns when the check
// has ended.
#include <QString>
#include <QStringList>

#include <functional>

#include "core/base/Dialog.h"
#include "services/OnlineUpdate.h"

namespace zelvarin::app {

struct UpdateOberflaeche {
  std::function<void(const std::string&)> status;                 // StatusMelden
  std::function<void()> splashVerbergen;
  std::function<core::Knopf(const core::Dialog&)> dialog;          // a message box and its answer
  // Starts the updater with its arguments; false when it can't.
  std::function<bool(const QString& programm, const QStringList& argumente)> starten;
};

services::OnlineUpdateErgebnis OnlineUpdateAusfuehren(const services::OnlineUpdateUmgebung& umgebung,
                                                      const UpdateOberflaeche& oberflaeche);

}  // namespace zelvarin::app
