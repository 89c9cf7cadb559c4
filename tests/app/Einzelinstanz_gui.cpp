/*
 * Checks how a later program start hands its files to the instance already running. Both roles are
 * played in one process: an Einzelinstanz object listens, and the static uebergeben() acts as the
 * later start. Each test has its own runtime folder, so a program really running is not reached.
 */
#include "app/shell/Einzelinstanz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "support/QtUmgebung.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

class EinzelinstanzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0700);
    // The socket's address lies under this folder, so it must be set before any call that uses the
    // address.
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  test::TempDir dir_;
};

TEST_F(EinzelinstanzTest, ASecondStartHandsItsFilesMadeAbsoluteToTheFirst) {
  EXPECT_FALSE(Einzelinstanz::uebergeben({"a.nzb"}));  // nobody runs yet
  Einzelinstanz erste;
  ASSERT_TRUE(erste.lauschen());
  QStringList empfangen;
  QObject::connect(&erste, &Einzelinstanz::dateienEmpfangen, [&](const QStringList& d) { empfangen = d; });
  ASSERT_TRUE(Einzelinstanz::uebergeben({"eins.nzb", "", "unter/zwei.zvr"}));
  ASSERT_TRUE(test::ereignisseBis([&] { return !empfangen.isEmpty(); }));
  // The empty entry is dropped and relative names are resolved against the sender's current
  // folder.
  EXPECT_EQ(empfangen, (QStringList{QDir::current().absoluteFilePath("eins.nzb"),
                                    QDir::current().absoluteFilePath("unter/zwei.zvr")}));
}

TEST_F(EinzelinstanzTest, TheSocketIsTheUsersOwnAndASocketLeftByACrashIsReplaced) {
  EXPECT_TRUE(Einzelinstanz::adresse().startsWith(QString::fromStdString(dir_.path().string())));
  {
    // A file where a crashed instance left its socket.
    std::FILE* f = std::fopen(Einzelinstanz::adresse().toLocal8Bit().constData(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  Einzelinstanz neu;
  EXPECT_TRUE(neu.lauschen());
  struct stat st {};
  ASSERT_EQ(::stat(Einzelinstanz::adresse().toLocal8Bit().constData(), &st), 0);
  // The mask 077 keeps the rights of group and others: 0600 gives 0, while 0640 would give 040.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
}  // namespace zelvarin::app
