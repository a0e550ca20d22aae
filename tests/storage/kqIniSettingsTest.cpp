// The INI store's file side: opening under the lock, the working copy, saving with
// history, version, CommonData and backups, and saves that fail or are killed.

#include "kqIniSettings.h"
#include "kqStorageTestSupport.h"
#include "kqTestProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The tests expect a file saved through a working copy to end with these 30 bytes, ten copies of
// CR, LF and a space, and a file written directly not to.
const QByteArray workingCopyTrailer = QByteArray("\r\n ").repeated(10);

// Settings files in one folder; the working copies go to a temporary folder of their own.
class IniFile : public ::testing::Test {
protected:
    // Working copies go to the folder named by TEMP, so each test gets an empty folder of its own
    // and leftInTemp() can prove that nothing was left there.
    void SetUp() override { qputenv("TEMP", temp.path().toLocal8Bit()); }
    // Unset again so that no later test reads a TEMP that points into a removed folder.
    void TearDown() override { qunsetenv("TEMP"); }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString file() const { return path(QStringLiteral("groups.ini")); }
    // Backups sit beside the file as z_groups_save<n>.ini; in these tests backup(0) always equals
    // the file just saved and higher numbers hold older saves.
    QString backup(int n) const { return path(QStringLiteral("z_groups_save%1.ini").arg(n)); }
    // Hidden is included so that a dot-file left behind still shows up in the comparison.
    QStringList leftInTemp() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    QTemporaryDir temp;
};

// A store over a file, read back.
QString valueIn(const QString& path, const char* key) {
    // A fresh store that only reads, with timeout 0 and no local copy, so reading the result back
    // takes no lock and leaves nothing in TEMP.
    _iniSettings ini(path, QString(), QString(), QString());
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that gives back a
    // value.
    EXPECT_TRUE(ini.openForRead(0, false)) << ini.errorText().toStdString();
    return ini.value(QLatin1String(key)).toString();
}

}  // namespace

// The first save of a file that did not exist is written directly; the second opens an existing
// file, so it takes the lock and goes through a working copy.
TEST_F(IniFile, aNewFileIsWrittenDirectlyThenThroughAWorkingCopy) {
    {
        _iniSettings ini(file(), QStringLiteral("text"), QStringLiteral("user"), QStringLiteral("program"));
        ASSERT_TRUE(ini.openForWrite(1000, false));
        EXPECT_FALSE(QFile::exists(file() + QStringLiteral("_lock.txt"))) << "no file: no lock";
        ini.setValue(QStringLiteral("Render/Members"), QStringLiteral("pc1"));
        ASSERT_TRUE(ini.save(810, true)) << ini.errorText().toStdString();
        // Nothing existed before, so the read reported a direct read of size 0.
        EXPECT_TRUE(ini.infoText().contains(QStringLiteral("Direct read, file size 0\n")));
    }
    const QByteArray first = readWholeFile(file());
    EXPECT_FALSE(first.endsWith(workingCopyTrailer));
    // Only one save so far, so only backup 0 exists, and it matches the file byte for byte.
    EXPECT_EQ(readWholeFile(backup(0)), first);
    EXPECT_FALSE(QFile::exists(backup(1)));

    _iniSettings ini(file(), QStringLiteral("text"), QStringLiteral("user"), QStringLiteral("program"));
    ASSERT_TRUE(ini.openForWrite(1000, false));
    EXPECT_TRUE(QFile::exists(file() + QStringLiteral("_lock.txt"))) << "held from the read through the save";
    // The read went through a local copy of the file saved above, so the warning reports that
    // file's size.
    EXPECT_TRUE(ini.warningText().contains(QStringLiteral("Local copy, file size %1\n").arg(first.size())));
    EXPECT_EQ(leftInTemp(), QStringList()) << "the working copy of the read is gone";
    EXPECT_EQ(ini.value(QStringLiteral("render/members")).toString(), QStringLiteral("pc1"));
    ASSERT_TRUE(ini.save(-1, false));
    EXPECT_TRUE(QFile::exists(file() + QStringLiteral("_lock.txt"))) << "kept: the caller did not release it";
    ini.close();
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral("_lock.txt")));

    const QByteArray second = readWholeFile(file());
    EXPECT_TRUE(second.endsWith(workingCopyTrailer)) << "copied through the working copy";
    EXPECT_EQ(readWholeFile(backup(1)), first);
    EXPECT_EQ(readWholeFile(backup(0)), second);
    // The first save wrote version 810; saving with -1 writes the loaded version back unchanged.
    EXPECT_EQ(valueIn(file(), "Modified/version"), QStringLiteral("810")) << "-1 keeps the version read";
    EXPECT_EQ(leftInTemp(), QStringList());
    // Compared to the second, because the backup of the newest save carries the file's
    // modification time.
    EXPECT_EQ(QFileInfo(file()).lastModified().toSecsSinceEpoch(), QFileInfo(backup(0)).lastModified().toSecsSinceEpoch());
}

TEST_F(IniFile, theSavedVersion) {
    // Each case gives a file's content, the version passed to save(), and the version the file
    // must then hold.
    struct Case {
        const char* content;
        int version;
        const char* written;
    } cases[] = {{"[Modified]\r\nversion=805\r\n", -1, "805"},
                 {"[Other]\r\nk=1\r\n", -1, "0"},
                 {"[Modified]\r\nversion=805\r\n", 810, "810"}};
    for (const Case& c : cases) {
        writeWholeFile(file(), c.content);
        _iniSettings ini(file(), QString(), QString(), QString());
        ASSERT_TRUE(ini.openForWrite(1000, false));
        // loadedVersion() is -1 when the file has no Modified/version key and 805 when it does.
        EXPECT_EQ(ini.loadedVersion(), QByteArray(c.content).contains("version") ? 805 : -1);
        ASSERT_TRUE(ini.save(c.version, true));
        // With -1 and no version in the file, "0" is written; an explicit 810 replaces the 805
        // that was read.
        EXPECT_EQ(valueIn(file(), "Modified/version"), QLatin1String(c.written)) << c.content;
    }
}

TEST_F(IniFile, historyMovesDownOneLine) {
    QByteArray content = "[Modified]\r\n";
    // Keys save00 to save19 are written, zero-padded to two digits, holding h00 to h19.
    for (int i = 0; i < 20; ++i) content += QStringLiteral("save%1=h%1\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    writeWholeFile(file(), content);
    _iniSettings ini(file(), QString(), QString(), QString());
    ASSERT_TRUE(ini.openForWrite(1000, false));
    EXPECT_TRUE(ini.historyPresent());
    ASSERT_TRUE(ini.save(-1, true));
    // After one save, each saveN holds the former save(N-1), so save19 takes h18 and h19 is not
    // found under any checked key.
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(valueIn(file(), QStringLiteral("Modified/save%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1()),
                  QStringLiteral("h%1").arg(i - 1, 2, 10, QLatin1Char('0')));
    // save00 holds the new line written by this save.
    EXPECT_NE(valueIn(file(), "Modified/save00"), QStringLiteral("h00"));
}

TEST_F(IniFile, commonDataEntries) {
    using Entry = _iniSettings::CommonDataEntry;
    // Values are quoted when they start with spaces; the number and text are split at the colon
    // and the text's padding is trimmed.
    writeWholeFile(file(), "[CommonData]\r\nsc000=\"   5:  abc\"\r\nsc001=12:x\r\nsc003=\"   7:  seven \"\r\n");
    _iniSettings ini(file(), QString(), QString(), QString());
    ASSERT_TRUE(ini.openForRead(0, false));
    const QList<Entry> expected = {{5, QStringLiteral("abc")}, {0, QString()}, {7, QStringLiteral("seven")}};
    // 3 real slots, sc000, the missing sc002 and sc003, followed by 10 placeholders.
    ASSERT_EQ(ini.commonData().size(), 3 + 10) << "ten placeholders before the eleventh missing key";
    // sc001 holds "12:x", which adds no entry, so slot 1 is the placeholder for sc002 and slot 2
    // is sc003.
    EXPECT_EQ(ini.commonData().mid(0, 3), expected) << "12:x gives no entry";

    // The same store reads a new file: sc001 and sc002 are missing, so slots 1 and 2 are {0,
    // empty} placeholders.
    writeWholeFile(file(), "[CommonData]\r\nsc000=\"   0:  zero\"\r\nsc003=\"   3:  three\"\r\n");
    ASSERT_TRUE(ini.openForRead(0, false));
    EXPECT_EQ(ini.commonData().mid(0, 4),
              QList<Entry>({{0, QStringLiteral("zero")}, {0, QString()}, {0, QString()}, {3, QStringLiteral("three")}}));
    ASSERT_TRUE(ini.save(-1, true));
    // An entry is written back with its number right-aligned in four characters, then a colon and
    // two spaces.
    EXPECT_EQ(valueIn(file(), "CommonData/sc003"), QStringLiteral("   3:  three"));
    EXPECT_FALSE(readWholeFile(file()).contains("sc001")) << "placeholders are not written";
}

// Seven saves under a fixed clock: the history lines, and the backups _save0 (newest)
// to _save5, of which the seventh save drops the oldest.
TEST_F(IniFile, historyAndBackupsUnderAFixedClock) {
    // faketime pins the clock, so all seven history lines read the same; TZ=UTC fixes the hour
    // printed, and the ASan option keeps ASan from stopping on the library that faketime preloads.
    runProgram(QStringLiteral("faketime"), {"-f", "2024-03-05 14:07:09", QStringLiteral(KQ_INI_PROBE), "saves", file(), "7"},
               {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"});
    // The history line: date and time, user, program, then the text "step text" with its space
    // removed, padded with spaces.
    const QString line = QStringLiteral("Mar 05. 14:07.09        render user        kqIniProbe  steptext") +
                         QString(27, u' ') + QStringLiteral("     ");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(valueIn(file(), QStringLiteral("Modified/save%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1()), line) << i;
    EXPECT_EQ(valueIn(file(), "Modified/save07"), QString());
    // Only the first save passed 805; the six later saves pass -1 and keep it.
    EXPECT_EQ(valueIn(file(), "Modified/version"), QStringLiteral("805"));
    EXPECT_EQ(readWholeFile(backup(0)), readWholeFile(file()));
    // Save i writes Data/step=i, so the newest, step 6, is the file itself, backup 1 holds step 5
    // and backup 5 holds step 1; step 0 is dropped.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(valueIn(backup(n), "Data/step"), QString::number(6 - n)) << n;
    EXPECT_FALSE(QFile::exists(backup(6)));
}

TEST_F(IniFile, readingTheLockAndTheWorkingCopy) {
    writeWholeFile(file(), "[A]\r\nk=1\r\n");
    _iniSettings ini(file(), QString(), QStringLiteral("render 01"), QString());
    // Timeout 0 takes no lock, while true still reads through a working copy in TEMP.
    ASSERT_TRUE(ini.openForRead(0, true));
    EXPECT_FALSE(ini.warningText().contains(QStringLiteral("Lock took"))) << "timeout 0: no lock at all";
    EXPECT_TRUE(ini.warningText().contains(QStringLiteral("   set:true ") + temp.path() + QStringLiteral("/render01_groups.ini")));

    // A lock file written by someone else; its content must be left as it is.
    writeWholeFile(file() + QStringLiteral("_lock.txt"), "another program");
    // A reader waits the full 250 ms, reports the lock in errorText() and reads anyway.
    ASSERT_TRUE(ini.openForRead(250, true)) << "a reader does not fail on a lock";
    EXPECT_EQ(ini.errorText(), file() + QStringLiteral(" is locked!\n"));
    EXPECT_TRUE(ini.warningText().startsWith(QStringLiteral("Lock took .250\n")));
    EXPECT_EQ(ini.value(QStringLiteral("A/k")).toString(), QStringLiteral("1"));
    EXPECT_EQ(readWholeFile(file() + QStringLiteral("_lock.txt")), "another program");

    _iniSettings writer(file(), QString(), QString(), QString());
    // A writer that cannot get the lock within its timeout fails with the same message.
    EXPECT_FALSE(writer.openForWrite(250, false));
    EXPECT_EQ(writer.errorText(), file() + QStringLiteral(" is locked!\n"));

    // Without a usable temporary folder the file is read directly.
    qputenv("TEMP", path(QStringLiteral("missing")).toLocal8Bit());
    // TEMP names a folder that does not exist, so the copy fails and the store reads the file
    // directly; with no user name the copy's name is just "_groups.ini".
    _iniSettings direct(file(), QString(), QString(), QString());
    ASSERT_TRUE(direct.openForRead(0, true));
    EXPECT_TRUE(direct.infoText().contains(QStringLiteral("No local copy (") + path(QStringLiteral("missing/_groups.ini")) +
                                           QStringLiteral("), copy error: ")));
    EXPECT_TRUE(direct.infoText().contains(QStringLiteral("Direct read, file size 10\n")));
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(IniFile, aMissingFileCannotBeRead) {
    _iniSettings ini(file(), QString(), QString(), QString());
    EXPECT_FALSE(ini.openForRead(0, true));
    // The message starts with a fixed prefix and ends with the quoted path, whatever system text
    // stands between.
    EXPECT_TRUE(ini.errorText().startsWith(QStringLiteral("Unable to open file: ")));
    EXPECT_TRUE(ini.errorText().endsWith(QStringLiteral(": '") + file() + QStringLiteral("'\n")));
}

TEST_F(IniFile, aFailedSaveLeavesTheFileAsItWas) {
    writeWholeFile(file(), "[A]\r\nk=1\r\n");
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Both read modes must fail cleanly: through a working copy and directly.
    for (const bool localCopy : {true, false}) {
        _iniSettings ini(file(), QString(), QString(), QString());
        ASSERT_TRUE(ini.openForRead(0, localCopy));
        ini.setValue(QStringLiteral("A/big"), QString(20000, u'x'));
        {
            // Limited to 8192 bytes while the value alone holds 20000 characters, so writing the
            // new file cannot complete; the limit ends with the scope, before the checks.
            const FileSizeLimit limit(8192);
            EXPECT_FALSE(ini.save(-1, true));
        }
        EXPECT_FALSE(ini.errorText().isEmpty());
        EXPECT_EQ(readWholeFile(file()), "[A]\r\nk=1\r\n") << localCopy;
        // Any temporary file beside the target has ".new." in its name; none may remain.
        EXPECT_EQ(filesInFolder().filter(QStringLiteral(".new.")), QStringList()) << "no new file left behind";
        EXPECT_EQ(leftInTemp(), QStringList());
    }
    // A save that works keeps the file's rights.
    _iniSettings ini(file(), QString(), QString(), QString());
    ASSERT_TRUE(ini.openForWrite(1000, false));
    ASSERT_TRUE(ini.save(-1, true));
    // Qt also reports the User bits when the current user owns the file, so they appear beside the
    // Owner bits that were set.
    EXPECT_EQ(QFile::permissions(file()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                                QFile::ReadGroup);
}

// Saving through a symbolic link must replace the target's content and leave the link itself in
// place.
TEST_F(IniFile, aSymbolicLinkStaysALink) {
    writeWholeFile(path(QStringLiteral("real.ini")), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real.ini")), file()));
    _iniSettings ini(file(), QString(), QString(), QString());
    ASSERT_TRUE(ini.openForWrite(1000, false));
    ini.setValue(QStringLiteral("A/k"), 2);
    ASSERT_TRUE(ini.save(-1, true));
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(valueIn(path(QStringLiteral("real.ini")), "A/k"), QStringLiteral("2"));
}

// A process killed in the middle of saving a large file leaves the old or the new
// file, complete, never a part of one.
TEST_F(IniFile, aKilledSaveLeavesACompleteFile) {
    // 60000 keys make each save large enough that some of the delays below can land while a save
    // is in progress.
    constexpr int keys = 60000;
    for (const int delayMs : {30, 90, 150, 210}) {
        QProcess probe;
        probe.start(QStringLiteral(KQ_INI_PROBE), {QStringLiteral("rewrite"), file(), QString::number(keys)});
        // The probe prints "saved" only after a generation is saved, so the file is complete
        // before any kill.
        ASSERT_TRUE(probe.waitForReadyRead(60000));  // the first generation is complete
        probe.readAll();
        QThread::msleep(delayMs);
        ::kill(pid_t(probe.processId()), SIGKILL);
        probe.waitForFinished(10000);

        _iniSettings ini(file(), QString(), QString(), QString());
        ASSERT_TRUE(ini.openForRead(0, false));
        // The probe saves each generation with its number as the version, so the version names the
        // generation that was read.
        const QString generation = ini.value(QStringLiteral("Modified/version")).toString();
        const kqIniGroup* big = ini.root().findChild(QStringLiteral("Big"));
        ASSERT_TRUE(big);
        ASSERT_EQ(big->keys().size(), size_t(keys)) << delayMs;
        // Every key must hold that same generation; a mix would mean a partly written file.
        for (const auto& [key, value] : big->keys()) ASSERT_EQ(value, generation) << key.constData();
    }
}
