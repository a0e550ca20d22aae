// Lock files: names and content, waiting, the exclusive creation, stale locks, and
// programs competing for one settings file.

#include "kqIniSettings.h"
#include "kqLockFile.h"
#include "kqStorageTestSupport.h"
#include "kqTestProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder, so lock files from one test never meet another; the
// lock for a file X is the file X_lock.txt beside it.
class LockFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    // Moves the file's modification time back with touch -d, since the stale-lock test shows that
    // a lock file's age decides whether it still counts.
    static void ageBy(const QString& file, const char* age) {
        runProgram(QStringLiteral("touch"), {QStringLiteral("-d"), QLatin1String(age), file});
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(LockFile, isTheFileNamePlusLockTxtWithWhoAndWhen) {
    // A farm path with backslashes names the same lock file.
    _lockFile lock(QString(path(QStringLiteral("b.ini"))).replace(u'/', u'\\'));
    int waited = -1;
    // A timeout of 0 on a free lock succeeds at the first try and reports no wait.
    ASSERT_TRUE(lock.create(0, QStringLiteral("render01"), &waited));
    EXPECT_EQ(waited, 0);
    // The lock is found under the forward-slash name, so the backslashes in the given path were
    // read as separators.
    const QByteArray content = readWholeFile(path(QStringLiteral("b.ini_lock.txt")));
    EXPECT_TRUE(content.startsWith(" File locked by: render01 Time locked: ")) << content.constData();
    EXPECT_TRUE(content.endsWith("Info: This lock file should only exist a few seconds.\r\n\r\n")) << content.constData();
    lock.release();
    EXPECT_FALSE(lock.exists());

    // lockFileContent builds the text without writing a file: an empty owner leaves two spaces,
    // and an owner of 600 characters keeps only its first 250.
    EXPECT_TRUE(lockFileContent(QString()).startsWith(" File locked by:  Time locked: "));
    const QByteArray longOwner = lockFileContent(QString(600, u'o'));
    EXPECT_TRUE(longOwner.contains(" File locked by: " + QByteArray(250, 'o') + " Time locked: ")) << "owner cut at 250";
}

TEST_F(LockFile, aHeldLockMakesOthersWaitAndFail) {
    const QString file = path(QStringLiteral("shared.ini"));
    _lockFile holder(file), other(file);
    int waited = -1;
    ASSERT_TRUE(holder.create(0, QString(), &waited));
    // Waiting goes in polls of 250 ms: a 500 ms timeout makes two polls and reports 500 as waited.
    EXPECT_FALSE(other.create(500, QString(), &waited));
    EXPECT_EQ(waited, 500) << "two polls";
    // check waits like create, and 249 ms is rounded up to one whole poll.
    EXPECT_FALSE(other.check(249, &waited));
    EXPECT_EQ(waited, 250) << "a timeout below one poll still polls once";
    EXPECT_FALSE(other.isHeld());

    holder.release();
    // Once the holder has released, check sees the lock free at once and reports 0 waited.
    EXPECT_TRUE(other.check(1000, &waited));
    EXPECT_EQ(waited, 0);
    EXPECT_FALSE(other.exists()) << "check creates nothing";
    EXPECT_TRUE(other.create(1000, QString(), &waited));
}

TEST_F(LockFile, aStaleLockIsRemovedAndTakenAnew) {
    const QString file = path(QStringLiteral("stale.ini"));
    writeWholeFile(file + QStringLiteral("_lock.txt"), "left behind by a crashed program");
    ageBy(file + QStringLiteral("_lock.txt"), "-2 hours");
    _lockFile lock(file);
    int waited = -1;
    // A two-hour-old lock file is not stale, so create waits its 250 ms and fails.
    EXPECT_FALSE(lock.create(250, QString(), &waited)) << "two hours old: still valid";

    ageBy(file + QStringLiteral("_lock.txt"), "-4 hours");
    // At four hours the lock counts as stale: create removes it and writes its own, and still
    // reports one 250 ms poll as waited.
    ASSERT_TRUE(lock.create(250, QStringLiteral("me"), &waited));
    EXPECT_EQ(waited, 250);
    EXPECT_TRUE(readWholeFile(file + QStringLiteral("_lock.txt")).startsWith(" File locked by: me"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1) << "nothing left beside the new lock";
}

TEST_F(LockFile, releaseRemovesOnlyItsOwnLockFile) {
    const QString file = path(QStringLiteral("own.ini"));
    const QString lockPath = file + QStringLiteral("_lock.txt");
    _lockFile lock(file), never(file);
    int waited = -1;
    ASSERT_TRUE(lock.create(0, QString(), &waited));
    // release deletes a lock file only when this object created it.
    never.release();
    EXPECT_TRUE(QFile::exists(lockPath)) << "an object that never held the lock removes nothing";

    // Another program took our lock for stale and locked the file itself.
    QFile::remove(lockPath);
    writeWholeFile(lockPath, "the other program's lock");
    // release leaves in place a lock file whose content it did not write.
    lock.release();
    EXPECT_EQ(readWholeFile(lockPath), "the other program's lock");
}

TEST_F(LockFile, aPathTooLongForALockFileIsRefusedNotCut) {
    const QString file = path(QString(250, u'n'));  // the name fits, the name + "_lock.txt" does not
    writeWholeFile(file, "[A]\r\nk=1\r\n");
    _lockFile lock(file);
    int waited = -1;
    // The too-long lock path is refused before any waiting, so waited stays 0 and creationError
    // holds ENAMETOOLONG.
    EXPECT_FALSE(lock.create(1000, QString(), &waited));
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(lock.creationError(), ENAMETOOLONG);

    _iniSettings ini(file, QString(), QString(), QString());
    // openForWrite goes through the same lock, fails with the lock's error text, and leaves the
    // settings file unchanged.
    EXPECT_FALSE(ini.openForWrite(1000, false));
    EXPECT_EQ(ini.errorText(), QStringLiteral("The lock file path for ") + file + QStringLiteral(" is too long!\n"));
    EXPECT_EQ(readWholeFile(file), "[A]\r\nk=1\r\n");
}

// Three processes add 1 to one counter five times each, every time reading, changing
// and saving the file under its lock: no increment may be lost.
TEST_F(LockFile, processesCompetingForOneFileLoseNoChange) {
    const QString file = path(QStringLiteral("counter.ini"));
    writeWholeFile(file, "[Counter]\r\nn=0\r\n");
    std::vector<std::unique_ptr<QProcess>> probes;
    for (int i = 0; i < 3; ++i) {
        probes.push_back(std::make_unique<QProcess>());
        // All three probes start before any is waited on, so their runs overlap and contend for
        // the lock.
        probes.back()->start(QStringLiteral(KQ_INI_PROBE), {QStringLiteral("count"), file, QStringLiteral("5")});
    }
    for (const auto& probe : probes) {
        ASSERT_TRUE(probe->waitForFinished(60000));
        EXPECT_EQ(probe->exitCode(), 0) << probe->readAllStandardError().toStdString();
    }
    _iniSettings ini(file, QString(), QString(), QString());
    ASSERT_TRUE(ini.openForRead(0, false));
    // Three processes of five increments each must give 15, and no lock file may be left once they
    // finish.
    EXPECT_EQ(ini.value(QStringLiteral("Counter/n")).toInt(), 15);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("_lock.txt")));
}
