// The single-instance check against a real process.
#include "kqProcessCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The probe is a copy of /bin/sleep under a fresh name, so only the process this test starts can
// match it. The copy needs the owner's execute bit before QProcess can run it.
TEST(ProcessCheck, FindsAnotherProcessByItsExecutableName) {
    QTemporaryDir temp;
    // A program name no other test uses.
    const QString name = QStringLiteral("kqProbe_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString program = temp.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

    // This is checked before the start, so a later true can only come from the copy this test
    // started.
    EXPECT_FALSE(ourProcessAlreadyExists(name));
    QProcess other;
    other.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_TRUE(ourProcessAlreadyExists(name));
    // A name one character short, the same name in upper case, and an empty name must all miss.
    // Only the whole name, in its exact case, matches.
    EXPECT_FALSE(ourProcessAlreadyExists(name.left(name.size() - 1))) << "the whole name must match";
    EXPECT_FALSE(ourProcessAlreadyExists(name.toUpper()));
    EXPECT_FALSE(ourProcessAlreadyExists(QString()));

    // Once killed and waited for, the process is gone, and the check must report false again.
    other.kill();
    other.waitForFinished();
    EXPECT_FALSE(ourProcessAlreadyExists(name));
}

}  // namespace
