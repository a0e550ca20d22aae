// Files and folders under attack, through the public interfaces: FIFOs and folders in
// place of files, key paths nested beyond reason, links planted by another account,
// secret files and their copies, compressed bombs under an address-space cap, and what
// killed saves leave behind.
#include "kqClientGroups.h"
#include "kqClientStats.h"
#include "kqContainer.h"
#include "kqDailyStats.h"
#include "kqDataBuffer.h"
#include "kqFileHelpers.h"
#include "kqFirstLine.h"
#include "kqFrameStats.h"
#include "kqIniSettings.h"
#include "kqRenderTimeStats.h"
#include "kqServerStats.h"
#include "kqStorageTestSupport.h"
#include "kqTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

constexpr int hangSeconds = 10;

mode_t modeOf(const QString& path) {
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Work in a child that a blocked call cannot keep: SIGALRM ends it after hangSeconds.
int resultWithoutHanging(const std::function<int()>& work) {
    return resultInChild([&] {
        ::alarm(hangSeconds);
        return work();
    });
}

// Work in a child whose address space is capped at capBytes.
int resultWithinAddressSpace(rlim_t capBytes, const std::function<int()>& work) {
    return resultInChild([&] {
        const rlimit cap{capBytes, capBytes};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) return 251;
        return work();
    });
}

// A kqZP buffer container whose data is `zeros` zero bytes, written at zlib's fastest level.
void writeZeroBomb(const QString& path, quint32 typeID, qint64 zeros) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb1");
    ASSERT_NE(file, nullptr);
    _KQ_DataBufferHeader header{};
    header.typeID = typeID;
    ASSERT_EQ(gzwrite(file, "kqZP", 4), 4);
    ASSERT_EQ(gzwrite(file, &header, sizeof header), int(sizeof header));
    const QByteArray block(1 << 20, '\0');
    for (qint64 left = zeros; left > 0; left -= block.size()) {
        const int part = int(qMin<qint64>(left, block.size()));
        ASSERT_EQ(gzwrite(file, block.constData(), unsigned(part)), part);
    }
    ASSERT_EQ(gzclose(file), Z_OK);
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

// Every loader and saver meets a FIFO and a folder where its file belongs: none waits,
// every loader fails on a FIFO (a folder is a missing file to them), and only a save
// may replace a FIFO by its file.
TEST_F(HostileFiles, noLoaderOrSaverWaitsOnAFifoOrTakesAFolder) {
    struct Case {
        const char* name;
        std::function<bool(const QString&)> call;  // its own result: true when it succeeded
        bool saves;
    };
    const std::vector<Case> cases = {
        {"ini openForRead direct", [](const QString& p) { return _iniSettings(p, "", "u", "").openForRead(0, false); }, false},
        {"ini openForRead copy", [](const QString& p) { return _iniSettings(p, "", "u", "").openForRead(100, true); }, false},
        {"ini openForWrite", [](const QString& p) { return _iniSettings(p, "", "u", "").openForWrite(100, true); }, false},
        {"client groups", [](const QString& p) { return _ClientGroupList().loadFromFile(p); }, false},
        {"render time", [](const QString& p) { return _StatsRenderTime().loadFile(p); }, false},
        {"daily", [](const QString& p) { return _dailyStats_data().loadFromFile(p, true); }, false},
        {"frame", [](const QString& p) { return _frameStatJob().loadFromFile(p); }, false},
        {"server", [](const QString& p) { return std::make_unique<_kqsStatsSaveDataLS>()->loadFromFile(p); }, false},
        {"client", [](const QString& p) { return _kqClientStats_data::create()->loadFromFile(p); }, false},
        {"buffer", [](const QString& p) { return _KQ_DataBuffer().loadFromFile(p); }, false},
        {"record", [](const QString& p) { char r[8]; return readContainerRecord(p, true, r, sizeof r) == 0; }, false},
        {"first line", [](const QString& p) { return kqFirstLineOfFile(p).has_value(); }, false},
        {"copy source", [](const QString& p) { return kqCopyFile(p, p + "_copy", -1).isEmpty(); }, false},
        {"ini save", [](const QString& p) { _iniSettings s(p, "", "u", ""); s.setValue("k", 1); return s.save(1, true); }, true},
        {"render time save", [](const QString& p) { _StatsRenderTime s; s.count = 1; s.projects[0].layers.append(_StatsRenderTimeLayer()); return s.saveFile(p); }, true},
        {"copy target", [](const QString& p) { return kqCopyFile(QStringLiteral("/etc/hostname"), p, -1).isEmpty(); }, true},
    };
    for (const bool fifo : {true, false}) {
        for (const Case& c : cases) {
            const QString standIn = path(QStringLiteral("standin"));
            const QByteArray native = QFile::encodeName(standIn);
            ASSERT_EQ(fifo ? ::mkfifo(native.constData(), 0666) : ::mkdir(native.constData(), 0777), 0);
            const int result = resultWithoutHanging([&] { return c.call(standIn) ? 1 : 0; });
            EXPECT_NE(result, -1000) << c.name << (fifo ? " waited on a FIFO" : " waited on a folder");
            if (fifo && !c.saves) {
                EXPECT_EQ(result, 0) << c.name << " took a FIFO for its file";
            }
            if (!c.saves || !fifo) {
                EXPECT_EQ(modeOf(standIn) & S_IFMT, fifo ? S_IFIFO : S_IFDIR) << c.name;
            }
            QDir(standIn).removeRecursively();
            QFile::remove(standIn);
            QFile::remove(standIn + "_copy");
        }
    }
}

TEST_F(HostileFiles, keyPathsNestedBeyondTheBoundAreSkippedAndTheRestIsRead) {
    const auto nested = [](int groups) { return QByteArray("g\\").repeated(groups) + "key=v"; };
    const QString settings = path(QStringLiteral("deep.ini"));
    writeWholeFile(settings, "[A]\nbefore=1\n" + nested(100000) + "\n" + nested(kqIniGroup::maxKeyPathGroups + 1) +
                                 "\n" + nested(kqIniGroup::maxKeyPathGroups) + "\nafter=2\n");
    _iniSettings ini(settings, "", "user", "");
    ASSERT_TRUE(ini.openForRead(0, false));
    EXPECT_TRUE(ini.warningText().contains(
        QStringLiteral("2 key line(s) of '%1' skipped, the first in line 3: a key path may name at most 100 groups").arg(settings)))
        << ini.warningText().toStdString();
    EXPECT_EQ(ini.value("A/before").toString(), "1");
    EXPECT_EQ(ini.value("A/after").toString(), "2");
    const kqIniGroup* deepest = ini.root().findChild("A");
    for (int i = 0; deepest && i < kqIniGroup::maxKeyPathGroups; ++i) deepest = deepest->findChild("g");
    ASSERT_NE(deepest, nullptr) << "a path at the bound is read";
    ASSERT_NE(deepest->findValue("key"), nullptr);
    EXPECT_EQ(*deepest->findValue("key"), "v");

    // What was read is written and reads back alike.
    ASSERT_TRUE(ini.save(1, true));
    _iniSettings reread(settings, "", "user", "");
    ASSERT_TRUE(reread.openForRead(0, false));
    EXPECT_EQ(reread.warningText().count("skipped"), 0);
    EXPECT_TRUE(reread.root() == ini.root());
}

// A quoted value broken over a million lines is joined in one pass, not line by line anew.
TEST_F(HostileFiles, aValueBrokenOverAMillionLinesIsReadAtOnce) {
    const QString settings = path(QStringLiteral("broken.ini"));
    writeWholeFile(settings, "[A]\nk=\"a\n" + QByteArray("b\n").repeated(1000000) + "c\"\nafter=2\n");
    EXPECT_EQ(resultWithoutHanging([&] {
                  _iniSettings ini(settings, "", "user", "");
                  return ini.openForRead(0, false) && ini.value("A/k").toString() == "a" + QString(1000000, u'b') + "c" &&
                                 ini.value("A/after").toString() == "2"
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(HostileFiles, aTreeOfAnyDepthGoesWithoutExhaustingTheStack) {
    EXPECT_EQ(resultInChild([] {
                  const rlimit smallStack{1 << 20, 1 << 20};  // a recursive walk of this depth needs far more
                  if (::setrlimit(RLIMIT_STACK, &smallStack) != 0) return 251;
                  _iniSettings a(QStringLiteral("/nonexistent/a.ini"), "", "", ""), b(QStringLiteral("/nonexistent/b.ini"), "", "", "");
                  for (_iniSettings* ini : {&a, &b}) {
                      for (int i = 0; i < 30000; ++i) ini->beginGroup(QStringLiteral("g"));
                      ini->setValue("k", 1);
                  }
                  return a.root() == b.root() ? 0 : 1;  // compared, then both trees are destroyed
              }),
              0);
}

// Another account plants links where a root process writes; none is written through.
TEST_F(HostileFiles, plantedLinksAreNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "plants as another account";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0) << "open to all, not sticky";
    const QString victim = path(QStringLiteral("victim"));
    writeWholeFile(victim, "victim\n");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    const QString settings = path(QStringLiteral("set.ini"));
    writeWholeFile(settings, "[A]\nk=1\n");
    const QStringList planted = {"z_set_save0.ini", "z_set_save1.ini", "fresh.ini"};
    ASSERT_EQ(resultInUnprivilegedChild([&] {
                  for (const QString& name : planted)
                      if (::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path(name)).constData()) != 0)
                          return 1;
                  return 0;
              }),
              0);

    _iniSettings ini(settings, "", "root", "");
    ASSERT_TRUE(ini.openForWrite(1000, true));
    ini.setValue("A/k", 2);
    ASSERT_TRUE(ini.save(-1, true)) << ini.errorText().toStdString();
    _iniSettings fresh(path("fresh.ini"), "", "root", "");
    fresh.setValue("secret", "s3");
    ASSERT_TRUE(fresh.save(1, true)) << fresh.errorText().toStdString();

    EXPECT_EQ(readWholeFile(victim), "victim\n");
    for (const char* name : {"z_set_save0.ini", "z_set_save1.ini", "fresh.ini"})
        EXPECT_TRUE(S_ISREG(modeOf(path(name)))) << name << " took the link's place";
}

TEST_F(HostileFiles, aSecretFileNeverHasAMoreOpenCopy) {
    const mode_t previousMask = ::umask(022);
    const QString settings = path(QStringLiteral("secret.ini"));
    writeWholeFile(settings, "[Login]\npassword=scrambled\n");
    ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0600), 0);
    for (int save = 0; save < 2; ++save) {
        _iniSettings ini(settings, "", "user", "");
        ASSERT_TRUE(ini.openForWrite(1000, true));
        ASSERT_TRUE(ini.save(1, true)) << ini.errorText().toStdString();
    }
    for (const char* name : {"secret.ini", "z_secret_save0.ini", "z_secret_save1.ini"})
        EXPECT_EQ(modeOf(path(name)) & 0777, 0600u) << name;

    // The new file beside it has the rights it will have from its first byte on.
    kqTempFile replacement;
    ASSERT_TRUE(replacement.createBeside(QFile::encodeName(settings)));
    EXPECT_EQ(modeOf(QFile::decodeName(replacement.path())) & 0777, 0600u);
    ::umask(previousMask);
}

TEST_F(HostileFiles, compressedBombsStayWithinTheirCap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    constexpr rlim_t cap = rlim_t(1) << 30;  // the process, its libraries and what a loader holds
    // Daily statistics: 600 MB of records held once, not twice.
    const QString daily = path(QStringLiteral("140315"));
    constexpr qint64 dailyRecords = 81000;
    writeZeroBomb(daily, _dailyStats_data::typeID, dailyRecords * qint64(sizeof(_SingleStatDay)));
    EXPECT_EQ(resultWithinAddressSpace(cap, [&] {
                  _dailyStats_data stats;
                  return stats.loadFromFile(daily, true) && stats.singleStats(0).size() == dailyRecords ? 0 : 1;
              }),
              0);
    QFile::remove(daily);

    // Render times: a content longer than the largest model is refused, and reading it
    // keeps nothing.
    const QString renderTimes = path(QStringLiteral("rendertime.db"));
    writeZeroBomb(renderTimes, _StatsRenderTime::typeID, qint64(1600) << 20);
    EXPECT_EQ(resultWithinAddressSpace(cap / 2, [&] {
                  _StatsRenderTime stats;
                  return !stats.loadFile(renderTimes) && stats.count == 0 &&
                                 stats.errorText.startsWith("Unable to read file '" + renderTimes + "'")
                             ? 0
                             : 1;
              }),
              0);

    // Frame statistics: a file beyond what a buffer may hold is refused before anything is allocated.
    const QString frames = path(QStringLiteral("frames.stat"));
    const qint64 frameBytes = (qint64(_KQ_DataBuffer::capacityLimit) / 120 + 1) * 120;
    writeWholeFile(frames, QByteArray());
    ASSERT_EQ(::truncate(QFile::encodeName(frames).constData(), frameBytes), 0);
    EXPECT_EQ(resultWithinAddressSpace(cap / 2, [&] {
                  _frameStatJob job;
                  return !job.loadFromFile(frames) && job.errorText.contains("is larger than") ? 0 : 1;
              }),
              0);
}

TEST_F(HostileFiles, killedSavesLeaveNothingForLong) {
    // Beside a target: files of the temporary naming an hour old go, younger ones stay.
    const QString target = path(QStringLiteral("rendertime.db"));
    const QString stale = path(QStringLiteral(".rendertime.db.new.AbC123"));
    const QString young = path(QStringLiteral(".rendertime.db.new.XyZ789"));
    const QString other = path(QStringLiteral(".rendertime.db.new.notours"));
    for (const QString& file : {stale, young, other}) writeWholeFile(file, "left over");
    _kqTime twoHoursAgo(true);
    twoHoursAgo.setSeconds(twoHoursAgo.seconds - 7200);
    for (const QString& file : {stale, other}) ASSERT_TRUE(setFileTime(file, &twoHoursAgo));
    _StatsRenderTime stats;
    stats.count = 1;
    stats.projects[0].layers.append(_StatsRenderTimeLayer());
    ASSERT_TRUE(stats.saveFile(target)) << stats.errorText.toStdString();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(young)) << "a save in progress elsewhere";
    EXPECT_TRUE(QFile::exists(other)) << "not of the naming";

    // Working copies: those of a process that is gone go, those of a live one stay.
    const QString temp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString dead = temp + QStringLiteral("/ann_set.ini.%1.AbC123").arg(gone);
    const QString live = temp + QStringLiteral("/ann_set.ini.%1.AbC123").arg(::getppid());
    writeWholeFile(dead, "copy");
    writeWholeFile(live, "copy");
    writeWholeFile(path("set.ini"), "[A]\nk=1\n");
    qputenv("TEMP", QFile::encodeName(temp));
    _iniSettings ini(path("set.ini"), "", "ann", "");
    const bool read = ini.openForRead(0, true);
    qunsetenv("TEMP");
    ASSERT_TRUE(read);
    EXPECT_TRUE(ini.infoText().contains("Local copy")) << ini.infoText().toStdString();
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden).size(), 1) << "the read's own copy is gone too";
}

}  // namespace
