// The log file: buffering, writing every line, the size limit, a file shared by several
// objects and processes.
#include "kqLogFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary directory, removed with the fixture, so files never carry over
// between tests.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    QString path(const char* name) const { return temp.filePath(QLatin1String(name)); }

    static QByteArray contents(const QString& file) {
        QFile in(file);
        // "<missing>" keeps an absent file apart from an empty one in the comparisons.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir temp;
};

TEST_F(LogFile, LinesWaitForTheNameThenFollowIntoTheFile) {
    // The first argument is the size limit in bytes; this one is large enough never to be reached
    // here.
    _kqLogfile log(768000);
    log.addLog(QStringLiteral("first"));
    log.addLog(QStringLiteral("second\n"));  // a line that ends itself keeps its end
    EXPECT_EQ(log.bufferedText(), QStringLiteral("first\r\nsecond\n"));
    // No descriptor is open while no file name is set.
    EXPECT_EQ(log.descriptor(), -1);

    // Setting the name writes out what was buffered before it.
    log.setLogFileName(path("main.txt"));
    EXPECT_EQ(contents(path("main.txt")), QByteArray("first\r\nsecond\n"));
    EXPECT_TRUE(log.bufferedText().isEmpty());
}

TEST_F(LogFile, BufferedLinesOfABurstWaitForFlush) {
    _kqLogfile log(768000);
    log.setLogFileName(path("main.txt"));
    log.addLog(QStringLiteral("after a quiet spell"));  // written at once
    log.addLog(QStringLiteral("in the burst"));
    EXPECT_EQ(contents(path("main.txt")), QByteArray("after a quiet spell\r\n"));
    EXPECT_EQ(log.bufferedText(), QStringLiteral("in the burst\r\n"));
    EXPECT_TRUE(log.flush());
    EXPECT_EQ(contents(path("main.txt")), QByteArray("after a quiet spell\r\nin the burst\r\n"));
}

TEST_F(LogFile, EveryLineModeWritesEachLineAndLatin1) {
    _kqLogfile log(0, _kqLogfile::Writing::EveryLine);
    log.setLogFileName(path("error.txt"));
    log.addLog(QStringLiteral("caf\u00e9"));
    log.addLog(QStringLiteral("\u20ac"));
    // Text goes out as Latin-1: é becomes byte 0xE9, and €, which Latin-1 lacks, becomes '?'.
    EXPECT_EQ(contents(path("error.txt")), QByteArray("caf\xe9\r\n?\r\n"));

    _kqLogfile buffered(768000);
    buffered.setLogFileName(path("main.txt"));
    buffered.addLog(QStringLiteral("a"));
    buffered.addLog(QStringLiteral("b"));
    buffered.setWriteEveryLine(true);  // what was waiting goes out with the switch
    EXPECT_EQ(contents(path("main.txt")), QByteArray("a\r\nb\r\n"));
}

TEST_F(LogFile, AFullFileIsMovedAsideAndTheDescriptorStays) {
    _kqLogfile log(60, _kqLogfile::Writing::EveryLine);
    log.setLogFileName(path("main.txt"));
    // Setting the name with nothing buffered opens nothing; openDescriptor creates the file.
    EXPECT_FALSE(QFile::exists(path("main.txt"))) << "created by its first write";
    const int fd = log.openDescriptor();
    EXPECT_TRUE(QFile::exists(path("main.txt")));
    const QString line = QString(23, u'x');  // 25 bytes with its line end
    log.addLog(line + u'1');
    log.addLog(line + u'2');
    log.addLog(line + u'3');  // 75 bytes would pass the limit
    // Each line is 24 characters plus CR LF, 26 bytes; two make 52, and a third would reach 78,
    // above 60, so the first two move to main_old.txt and the third starts a new main.txt.
    EXPECT_EQ(contents(path("main_old.txt")), (line + "1\r\n" + line + "2\r\n").toLatin1());
    EXPECT_EQ(contents(path("main.txt")), (line + "3\r\n").toLatin1());
    // The same descriptor number survives the move aside and, below, a change of name.
    EXPECT_EQ(log.descriptor(), fd);

    log.setLogFileName(path("renamed.txt"));
    log.addLog(QStringLiteral("moved on"));
    EXPECT_EQ(log.descriptor(), fd);
    EXPECT_EQ(contents(path("renamed.txt")), QByteArray("moved on\r\n"));
}

TEST_F(LogFile, AWriterFollowsAFileMovedByAnotherOrDeleted) {
    _kqLogfile first(60, _kqLogfile::Writing::EveryLine);
    _kqLogfile second(60, _kqLogfile::Writing::EveryLine);
    first.setLogFileName(path("shared.txt"));
    second.setLogFileName(path("shared.txt"));
    // 58 characters plus CR LF fill the 60-byte limit exactly, so the next line from either writer
    // finds the file full.
    const QString line = QString(58, u'a');  // 60 bytes: full
    first.addLog(line);
    first.addLog(QStringLiteral("b"));   // moves the file aside
    second.addLog(QStringLiteral("c"));  // must not move the new file over the old one
    EXPECT_EQ(contents(path("shared_old.txt")), (line + "\r\n").toLatin1());
    // The second writer sees that the file at the name is already the new one and appends to it,
    // so shared_old.txt keeps only the first writer's line.
    EXPECT_EQ(contents(path("shared.txt")), QByteArray("b\r\nc\r\n"));

    ASSERT_TRUE(QFile::remove(path("shared.txt")));
    second.addLog(QStringLiteral("d"));
    // After a deletion the writer creates the file afresh at the name.
    EXPECT_EQ(contents(path("shared.txt")), QByteArray("d\r\n"));
}

TEST_F(LogFile, UnwritableFileKeepsItsNewestLinesUpToTheLimit) {
    _kqLogfile log(10, _kqLogfile::Writing::EveryLine);
    log.setLogFileName(path("missing/folder/log.txt"));
    log.addLog(QStringLiteral("one"));
    log.addLog(QStringLiteral("two"));
    log.addLog(QStringLiteral("three"));
    // "one" and "two" fill the 10 bytes; "three\r\n" is 7 bytes, so the oldest lines are dropped
    // until it fits, leaving only it.
    EXPECT_EQ(log.bufferedText(), QStringLiteral("three\r\n"));
    EXPECT_FALSE(log.flush());

    ASSERT_TRUE(QDir().mkpath(path("missing/folder")));
    EXPECT_TRUE(log.flush());
    EXPECT_EQ(contents(path("missing/folder/log.txt")), QByteArray("three\r\n"));
}

// Log folders are open to every account: what another account put at a log's name (a
// link to a file of ours, a FIFO) is neither written through nor waited on.
TEST_F(LogFile, AStrangerAtTheLogsNameIsNotOpened) {
    const QString victim = path("victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0777), 0) << "open to all, not sticky";
    const QByteArray link = QFile::encodeName(path("_ERROR.txt")), fifo = QFile::encodeName(path("TEST_Node.txt"));
    // The child makes only system calls and leaves by _exit, so no atexit handlers or destructors,
    // the test framework's included, run in it.
    const pid_t planter = fork();
    if (planter == 0) {
        // As another account where the tests run as root.
        const bool dropped = ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
        _exit(dropped && ::symlink(QFile::encodeName(victim).constData(), link.constData()) == 0 &&
                      ::mkfifo(fifo.constData(), 0666) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(planter, &status, 0), planter);
    // Exit status 0 means both the link and the FIFO were made.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ::alarm(10);  // a blocked open ends the test program instead of the run
    for (const QByteArray& name : {link, fifo}) {
        _kqLogfile log(1000, _kqLogfile::Writing::EveryLine);
        log.setLogFileName(QFile::decodeName(name));
        log.addLog(QStringLiteral("error line"));
        EXPECT_FALSE(log.flush()) << name.constData();
        EXPECT_EQ(log.bufferedText(), QStringLiteral("error line\r\n")) << "kept for a later try";
    }
    ::alarm(0);
    // The linked file keeps its content: nothing was written through the link.
    EXPECT_EQ(contents(victim), QByteArray("victim\n"));
}

TEST_F(LogFile, OldFileNames) {
    // "_old" goes before the last component's extension; a dot in a folder name does not count,
    // and a name that only starts with a dot has no extension.
    EXPECT_EQ(_kqLogfile::oldFileName(QStringLiteral("/a/b.txt")), QStringLiteral("/a/b_old.txt"));
    EXPECT_EQ(_kqLogfile::oldFileName(QStringLiteral("/a.d/b")), QStringLiteral("/a.d/b_old"));
    EXPECT_EQ(_kqLogfile::oldFileName(QStringLiteral("/a/.log")), QStringLiteral("/a/.log_old"));
}

// Two processes append multi-line entries to one file at the same time: every entry
// arrives whole, and each process's entries in their order.
TEST_F(LogFile, TwoProcessesAppendWholeEntries) {
    constexpr int entries = 400;
    const QString file = path("_ERROR.txt");
    QProcess a, b;
    a.start(QStringLiteral(KQ_SHARED_PROBE), {"append", file, "A", QString::number(entries)});
    b.start(QStringLiteral(KQ_SHARED_PROBE), {"append", file, "B", QString::number(entries)});
    ASSERT_TRUE(a.waitForFinished(30000) && b.waitForFinished(30000));
    // Exit codes are never negative, so a sum of 0 means both probes exited with 0.
    ASSERT_EQ(a.exitCode() + b.exitCode(), 0);

    // Latin-1 maps each byte to one character, so string offsets equal byte offsets in the file.
    const QString text = QString::fromLatin1(contents(file));
    // \1 ties the header, both lines and the 300-letter body to one process letter, and \2 ties
    // the end number to the begin number, so an entry interleaved with the other process's text
    // cannot match.
    const QRegularExpression entry(
        QStringLiteral("\\[([AB])\\]   8\\.3\\.03\r\n\\1 (\\d+) begin\n\\1{300}\n\\1 \\2 end\r\n"),
        QRegularExpression::NoPatternOption);
    int next[2] = {0, 0};
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch match =
            entry.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        ASSERT_TRUE(match.hasMatch()) << "torn entry at byte " << at << ": " << text.mid(at, 80).toStdString();
        const int process = match.captured(1) == u"A" ? 0 : 1;
        // Each process's numbers must run 0, 1, 2 and on, in file order.
        EXPECT_EQ(match.captured(2).toInt(), next[process]++);
        at = match.capturedEnd();
    }
    // Reaching 400 for both shows that no entry was lost.
    EXPECT_EQ(next[0], entries);
    EXPECT_EQ(next[1], entries);
}

}  // namespace
