// The signed list of the update server, and the tool that makes it.
#include "services/UpdateListe.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/Kindprozess.h"
#include "support/TempDir.h"
#include "support/UpdateSignierer.h"

namespace zelvarin::services {
namespace {

using namespace std::chrono_literals;

const std::string kListe = sha256Hex("neu") + "  Updater\n" + sha256Hex("hilfe") + " *Hilfe/Hilfe Support.pdf\n";

TEST(UpdateListe, AcceptsOnlyAListSignedWithTheConfiguredKey) {
  test::UpdateSignierer schluessel, fremd;
  const auto liste = UpdateListe::pruefen(kListe, schluessel.signieren(kListe), schluessel.oeffentlich());
  ASSERT_TRUE(liste);
  EXPECT_TRUE(liste->stimmt("Updater", "neu"));
  EXPECT_FALSE(liste->stimmt("Updater", "neu "));
  EXPECT_TRUE(liste->stimmt("Hilfe/Hilfe Support.pdf", "hilfe"));
  EXPECT_FALSE(liste->stimmt("Zelvarin", "neu"));

  std::string veraendert = kListe;
  veraendert[3] = veraendert[3] == 'a' ? 'b' : 'a';
  EXPECT_FALSE(UpdateListe::pruefen(veraendert, schluessel.signieren(kListe), schluessel.oeffentlich()));
  EXPECT_FALSE(UpdateListe::pruefen(kListe, fremd.signieren(kListe), schluessel.oeffentlich()));
  EXPECT_FALSE(UpdateListe::pruefen(kListe, "", schluessel.oeffentlich()));
  EXPECT_FALSE(UpdateListe::pruefen(kListe, schluessel.signieren(kListe), "kein Schlüssel"));
  const std::string schief = "abc  Updater\n";
  EXPECT_FALSE(UpdateListe::pruefen(schief, schluessel.signieren(schief), schluessel.oeffentlich()));
}

TEST(UpdateListe, TheSigningToolMakesAListTheProgramAccepts) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  test::TempDir dir;
  const auto server = dir / "server";
  std::filesystem::create_directories(server / "Skins");
  std::ofstream(server / "GUpdate.txt") << "0001\n1203\n0000\n0000\n";
  std::ofstream(server / "Skins" / "Soap Sky.asz") << "skin";
  const std::string werkzeug = std::string(ZELVARIN_QUELLEN) + "/tools/update-signieren.sh";
  test::Kindprozess erzeugen({"/bin/bash", werkzeug, "schluessel", (dir / "k.pem").string()});
  const auto schluessel = erzeugen.warten(30s);
  ASSERT_EQ(schluessel.rc, 0) << schluessel.fehler;
  test::Kindprozess signieren({"/bin/bash", werkzeug, "liste", (dir / "k.pem").string(), server.string()});
  ASSERT_EQ(signieren.warten(30s).rc, 0);

  std::ifstream l(server / "GUpdate.sha256", std::ios::binary), s(server / "GUpdate.sig", std::ios::binary);
  const std::string liste{std::istreambuf_iterator<char>(l), {}}, sig{std::istreambuf_iterator<char>(s), {}};
  const auto geprueft = UpdateListe::pruefen(liste, sig, schluessel.ausgabe);
  ASSERT_TRUE(geprueft) << liste;
  EXPECT_TRUE(geprueft->stimmt("Skins/Soap Sky.asz", "skin"));
  EXPECT_TRUE(geprueft->stimmt("GUpdate.txt", "0001\n1203\n0000\n0000\n"));
  EXPECT_FALSE(geprueft->summe("GUpdate.sha256"));
}

}  // namespace
}  // namespace zelvarin::services
