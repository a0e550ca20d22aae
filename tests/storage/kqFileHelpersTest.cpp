/*
 * Tests the file helpers on a real temporary folder, and checks their results against coreutils
 * (cmp and stat) run as separate programs. kqFileExists reports modification time and size and
 * accepts backslash paths. kqCopyFile copies bytes along with access and modification times; it
 * can skip an unchanged target and refuses folders, FIFOs and copies of a file onto itself. It
 * reports failures either as a fixed step message or as "Error N: text", depending on the pause
 * argument. kqMoveFile, kqDeleteFile and setFileTime are checked for success and for refused
 * input, alongside the text helpers for extensions, names, separators and file times.
 */
#include "kqFileHelpers.h"
#include "kqFilePathText.h"
#include "kqStorageTestSupport.h"
#include "kqStringQt.h"
#include "kqTestProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets a fresh QTemporaryDir, and every file is created inside it through path and make.
class FileHelpers : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    // make writes the whole file, then returns its full path so the call can be used as a value.
    QString make(const QString& name, const QByteArray& bytes) const {
        writeWholeFile(path(name), bytes);
        return path(name);
    }
    // What coreutils say about a file: identical bytes (cmp) and the modification time (stat).
    static bool sameBytes(const QString& a, const QString& b) { return exitCodeOf(QStringLiteral("cmp"), {a, b}) == 0; }
    // %Y is the modification time in whole seconds since the Unix epoch. stat runs as a separate
    // program, so it reports what the file system holds, not what Qt has cached.
    static qint64 statSeconds(const QString& file) {
        return runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%Y"), file}).trimmed().toLongLong();
    }
    // %X is the last access time, which a copy is expected to carry over from the source.
    static qint64 statAccessSeconds(const QString& file) {
        return runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%X"), file}).trimmed().toLongLong();
    }
    // This ASSERT inside a void helper only returns from the helper. The test itself goes on after
    // a failed setFileTime.
    void setSeconds(const QString& file, qint64 seconds) const {
        _kqTime time;
        time.setSeconds(seconds);
        ASSERT_TRUE(setFileTime(file, &time));
    }

    // The folder and everything in it is removed when the fixture is destroyed. Tests that take
    // permissions away must restore them first.
    QTemporaryDir folder;
};

}  // namespace

TEST_F(FileHelpers, existenceGivesTimeAndSize) {
    const QString file = make(QStringLiteral("a.bin"), QByteArray(1234, 'a'));
    setSeconds(file, 1700000000);
    _kqTime time;
    qint64 size = 0;
    // time and size are filled only on success. Both may be null, as in the calls below.
    EXPECT_TRUE(kqFileExists(file, &time, &size));
    EXPECT_EQ(time.seconds, 1700000000);
    EXPECT_EQ(size, 1234);
    EXPECT_TRUE(kqFileExists(_kqString<500>(file), nullptr, nullptr));
    EXPECT_TRUE(kqFileExists(QString(file).replace(u'/', u'\\'), nullptr, nullptr)) << "farm paths use backslashes";
    EXPECT_TRUE(fileExists8(path8(file)));
    // The check is for a regular file, so an existing folder gives false.
    EXPECT_FALSE(kqFileExists(folder.path(), &time, &size)) << "a folder is no file";
    EXPECT_FALSE(fileExists8(path8(folder.path())));
    EXPECT_FALSE(kqFileExists(path(QStringLiteral("none")), nullptr, nullptr));
}

TEST_F(FileHelpers, copiesBytesAndTime) {
    // The source is three MiB plus 5 bytes, so the copy must also handle a last piece that is not
    // a whole MiB.
    const QString source = make(QStringLiteral("source.bin"), patternBytes(3 * 1024 * 1024 + 5, 1));
    setSeconds(source, 1600000000);
    // Three pause values are tried: -1, 0 and 1. The failure tests below show that -1 reports
    // system errors where 0 reports step messages.
    for (const int pauseMs : {-1, 0, 1}) {
        const QString target = path(QStringLiteral("copy%1.bin").arg(pauseMs));
        make(QFileInfo(target).fileName(), "an older, shorter file");
        QFile(target).setPermissions(QFile::ReadOwner);  // read-only: replaced all the same
        EXPECT_EQ(kqCopyFile(source, target, pauseMs), QString()) << pauseMs;
        // The access time is checked first because the read done by cmp could move it.
        EXPECT_EQ(statAccessSeconds(target), 1600000000);  // before cmp reads the file
        EXPECT_EQ(statSeconds(target), 1600000000);
        EXPECT_TRUE(sameBytes(source, target));
    }
}

TEST_F(FileHelpers, skipsAnUnchangedTarget) {
    const QString source = make(QStringLiteral("s"), "same size A");
    const QString target = make(QStringLiteral("t"), "same size B");
    setSeconds(source, 1500000000);
    setSeconds(target, 1500000000);
    // The fourth argument enables skipping. With the same size and the same modification time on
    // both files, the copy returns success without writing.
    EXPECT_EQ(kqCopyFile(source, target, 0, true), QString());
    EXPECT_EQ(readWholeFile(target), "same size B") << "same size and time: nothing copied";

    setSeconds(target, 1500000001);
    // A one-second difference in modification time is enough to make the copy go ahead.
    EXPECT_EQ(kqCopyFile(source, target, 0, true), QString());
    EXPECT_EQ(readWholeFile(target), "same size A");
}

TEST_F(FileHelpers, aMissingSourceCopiesNothing) {
    const QString target = make(QStringLiteral("t"), "kept");
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_EQ(kqCopyFile(missing, target, 0), QStringLiteral("Source file does not exist."));
    EXPECT_TRUE(QFile::exists(target)) << "without skipIfUnchanged the target stays";
    // A folder as source gives the same message as a missing file.
    EXPECT_EQ(kqCopyFile(folder.path(), target, -1), QStringLiteral("Source file does not exist."))
        << "a folder is no source";
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(kqCopyFile(missing, target, 0, true), QStringLiteral("Source file does not exist."));
    EXPECT_FALSE(QFile::exists(target)) << "with skipIfUnchanged a missing source removes the target";
}

TEST_F(FileHelpers, failuresNameTheStepOrTheSystemError) {
    const QString source = make(QStringLiteral("s"), "data");
    const QString noFolder = path(QStringLiteral("no/such/folder/t"));
    // With pauseMs 0, a failed open of the target gives the step message.
    EXPECT_EQ(kqCopyFile(source, noFolder, 0), QStringLiteral("Unable to open output file."));
    // With pauseMs -1, the same failure gives errno as "Error N: text" (ENOENT here).
    EXPECT_EQ(kqCopyFile(source, noFolder, -1), QStringLiteral("Error 2: No such file or directory."));
    EXPECT_EQ(kqCopyFile(source, folder.path(), 0), QStringLiteral("Unable to open output file."))
        << "a folder as target is left alone";
    EXPECT_TRUE(QFileInfo(folder.path()).isDir());
}

TEST_F(FileHelpers, aReadErrorFailsAndLeavesNoTarget) {
    // Reading this process's memory file at offset 0 fails with EIO.
    const QString target = path(QStringLiteral("t"));
    // The failed read also removes the partly written target, as the next line checks.
    EXPECT_EQ(kqCopyFile(QStringLiteral("/proc/self/mem"), target, 0), QStringLiteral("Error 5: Input/output error."));
    EXPECT_FALSE(QFile::exists(target));
}

// A FIFO without a peer on either side: the copy fails at once instead of waiting.
TEST_F(FileHelpers, fifosAreRefusedWithoutWaiting) {
    const QString source = make(QStringLiteral("s"), "data");
    const QString fifo = path(QStringLiteral("fifo"));
    const QString target = path(QStringLiteral("t"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    alarm(10);  // a blocked open ends the test program instead of the run
    // Both directions fail at once with error 6 (ENXIO) and leave no target behind, so neither
    // open waits for a peer.
    EXPECT_EQ(kqCopyFile(fifo, target, -1), QStringLiteral("Error 6: No such device or address."));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(kqCopyFile(source, fifo, -1), QStringLiteral("Error 6: No such device or address."));
    // Cancels the pending alarm, so it cannot end a later test.
    alarm(0);
}

TEST_F(FileHelpers, aWriteErrorFailsAndLeavesNoTarget) {
    const QString source = make(QStringLiteral("s"), patternBytes(3 << 20, 2));
    const QString target = path(QStringLiteral("t"));
    for (const int pauseMs : {0, -1}) {
        // The limit is created inside the loop, so it is restored after each pause value. The 3
        // MiB source cannot fit in 1 MiB.
        FileSizeLimit limit(1 << 20);
        // Write failures give the system text with pauseMs 0 as well, unlike the open failure
        // above.
        EXPECT_EQ(kqCopyFile(source, target, pauseMs), QStringLiteral("Error 27: File too large."));
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(FileHelpers, aFileCopiedOntoItselfStays) {
    const QString file = make(QStringLiteral("s"), "precious");
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("alias"))));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(QStringLiteral("hard"))).constData()), 0);
    // The same path, a symbolic link and a hard link all name the same file. The copy must see
    // that and return success without truncating the file.
    for (const QString& target : {file, path(QStringLiteral("alias")), path(QStringLiteral("hard"))}) {
        EXPECT_EQ(kqCopyFile(file, target, 0), QString());
        EXPECT_EQ(readWholeFile(file), "precious");
    }
}

TEST_F(FileHelpers, moveReplacesTheTarget) {
    const QString source = make(QStringLiteral("s"), "new");
    const QString target = make(QStringLiteral("t"), "old");
    // The target is read-only, and the move replaces it all the same.
    QFile(target).setPermissions(QFile::ReadOwner);
    EXPECT_TRUE(kqMoveFile(source, target));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(readWholeFile(target), "new");
}

TEST_F(FileHelpers, aFailedMoveLeavesBothFilesAlone) {
    const QString target = make(QStringLiteral("t"), "kept");
    // Nothing is moved and the target keeps its content.
    EXPECT_FALSE(kqMoveFile(path(QStringLiteral("missing")), target));
    EXPECT_EQ(readWholeFile(target), "kept") << "the target is not deleted for a missing source";

    const QString sub = path(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    EXPECT_FALSE(kqMoveFile(sub, target)) << "a folder is no file";
    EXPECT_EQ(readWholeFile(target), "kept");

    // A target in a missing folder makes the move fail and leaves the source where it was.
    EXPECT_FALSE(kqMoveFile(target, path(QStringLiteral("no/folder/t"))));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(kqMoveFile(target, sub)) << "a folder is not replaced";
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(FileHelpers, deleteRemovesFilesAndLinksOnly) {
    const QString file = make(QStringLiteral("f"), "x");
    QFile(file).setPermissions(QFile::ReadOwner);
    // A read-only file is still deleted, because deletion depends on the folder's rights.
    EXPECT_EQ(kqDeleteFile(file), QString());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(kqDeleteFile(file), QString()) << "no file: nothing to do";

    const QString kept = make(QStringLiteral("kept"), "x");
    const QString link = path(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(kept, link));
    // The link is removed without being followed.
    EXPECT_EQ(kqDeleteFile(link), QString());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(kept)) << "the link goes, not what it points to";

    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO and a folder are both left in place, yet the call still returns an empty string,
    // which is its result for success.
    EXPECT_EQ(kqDeleteFile(fifo), QString());
    EXPECT_EQ(exitCodeOf(QStringLiteral("test"), {QStringLiteral("-p"), fifo}), 0) << "special files stay";
    EXPECT_EQ(kqDeleteFile(folder.path()), QString());
    EXPECT_TRUE(QFileInfo(folder.path()).isDir());
}

TEST_F(FileHelpers, aRefusedDeleteNamesTheSystemError) {
    // Root ignores the folder's permission bits, so the refusal is tested on /proc instead.
    if (geteuid() == 0) {
        // Root may delete in any folder; the file system of /proc refuses it too.
        const QString error = kqDeleteFile(QStringLiteral("/proc/self/status"));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to delete file; Error "))) << error.toStdString();
        // The expected text ends in two periods: one after the system text and one added by the
        // message.
        EXPECT_TRUE(error.endsWith(QStringLiteral("..")));
        EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/self/status")));
        return;
    }
    const QString sub = path(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString file = make(QStringLiteral("sub/f"), "x");
    // Without write permission on the folder, unlinking its file is refused with EACCES.
    QFile(sub).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(kqDeleteFile(file), QStringLiteral("Unable to delete file; Error 13: Permission denied.."));
    // Write permission is given back so the temporary folder can be removed.
    QFile(sub).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FileHelpers, longPathsWork) {
    QString deep = folder.path();
    while (deep.size() < 300) deep += QStringLiteral("/folder_with_a_long_name");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString source = deep + QStringLiteral("/source.txt");
    const QString copy = deep + QStringLiteral("/copy.txt");
    const QString moved = deep + QStringLiteral("/moved.txt");
    writeWholeFile(source, "deep");
    ASSERT_GT(source.size(), 300);
    EXPECT_TRUE(kqFileExists(source, nullptr, nullptr));
    EXPECT_EQ(kqCopyFile(source, copy, 0), QString());
    EXPECT_TRUE(kqMoveFile(copy, moved));
    EXPECT_EQ(readWholeFile(moved), "deep");
    EXPECT_EQ(kqDeleteFile(moved), QString());
    EXPECT_FALSE(QFile::exists(moved));
}

TEST_F(FileHelpers, setFileTimeNowAndMissingFiles) {
    const QString file = make(QStringLiteral("f"), "x");
    setSeconds(file, 1000);
    // A time taken before the call sets the lower bound for "now".
    const _kqTime before(true);
    // A null time means the current time. Before the call the file held second 1000.
    EXPECT_TRUE(setFileTime(file, nullptr));
    EXPECT_GE(statSeconds(file), before.seconds);
    EXPECT_FALSE(setFileTime(path(QStringLiteral("missing")), nullptr));
}

TEST(FilePathText, extensionsNamesAndSeparators) {
    struct Case {
        const char* path;
        const char* extension;
        const char* name;
    };
    // A path without a dot, or with a dot only in a folder name, gives the whole path as its
    // extension. Slashes do not split names, and a backslash at the start splits nothing ("\x"
    // stays whole), while "ab\c.d" gives "c.d". "a.b" is kept whole as its own extension.
    for (const Case& c : std::vector<Case>{
             {"C:\\cfg\\groups.ini", ".ini", "groups.ini"},
             {"C:\\cfg\\groups", "C:\\cfg\\groups", "groups"},
             {"C:\\my.folder\\groups", "C:\\my.folder\\groups", "groups"},
             {"/srv/my.folder/groups", "/srv/my.folder/groups", "/srv/my.folder/groups"},
             {"/srv/farm/groups.tar.gz", ".gz", "/srv/farm/groups.tar.gz"},
             {"a.b", "a.b", "a.b"},
             {"\\x", "\\x", "\\x"},
             {"ab\\c.d", ".d", "c.d"},
         }) {
        EXPECT_EQ(fileExtension(QString::fromLatin1(c.path)), QString::fromLatin1(c.extension)) << c.path;
        EXPECT_EQ(fileNameOfPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    }
    // Every slash becomes a backslash, including the leading pair.
    EXPECT_EQ(toBackslashes(QStringLiteral("//server/share/a")), QStringLiteral("\\\\server\\share\\a"));
    EXPECT_EQ(unixToFileTime(0), 116444736000000000ull);
    // The round trip passes the 64-bit value as its low and high 32-bit halves.
    EXPECT_EQ(fileTimeToUnix(quint32(unixToFileTime(1700000000)), quint32(unixToFileTime(1700000000) >> 32)), 1700000000);
}
