/*
 * Tests _frameStatJob::loadFromFile against fixture stat files and the JSON values that describe
 * them. Tables of named getters turn each record field and part field into a double, so
 * expectFields can compare them generically. Older records get the local time offset added to
 * logFileStart. Indexes into records and parts are clamped, and a refused file clears earlier
 * records and sets errorText. The cases for permissions and time zones run in child processes, so
 * the test process keeps its own rights and zone.
 */
#include "kqFrameStats.h"
#include "kqStatsTestSupport.h"
#include "kqStorageTestSupport.h"
#include "kqTime.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

class FrameStats : public StatsSuite<FrameStats> {
public:
    static constexpr const char* kind = "frame";
};

// Each entry pairs a key of the expected JSON with the record member it must equal, read as a
// double.
const std::vector<FieldGetter<_frameStat>> frameGetters = {
    {"logFileStart", [](const _frameStat& r) { return double(r.logFileStart); }},
    {"logFileStartFrame", [](const _frameStat& r) { return double(r.logFileStartFrame); }},
    {"renderTime5Sec", [](const _frameStat& r) { return double(r.renderTime5Sec); }},
    {"frameNrJob", [](const _frameStat& r) { return double(r.frameNrJob); }},
    {"carried62", [](const _frameStat& r) { return double(r.carried62); }},
    {"carried64", [](const _frameStat& r) { return double(r.carried64); }},
    {"carried65", [](const _frameStat& r) { return double(r.carried65); }},
    {"averageValue", [](const _frameStat& r) { return double(r.averageValue); }},
    {"carried67", [](const _frameStat& r) { return double(r.carried67); }},
};

const std::vector<FieldGetter<_frameStatPart>> partGetters = {
    {"jobMemoryMB", [](const _frameStatPart& p) { return double(p.jobMemoryMB); }},
    {"jobCPU", [](const _frameStatPart& p) { return double(p.jobCPU); }},
    {"nonJobCPU", [](const _frameStatPart& p) { return double(p.nonJobCPU); }},
    {"renderThreads", [](const _frameStatPart& p) { return double(p.renderThreads); }},
};

// The client is compared over its stored length, not up to a terminator. The parts must number
// exactly partCount, each with five reserved values.
void expectRecord(const _frameStat& record, QJsonObject expected) {
    expectFields(expected, record, frameGetters);
    EXPECT_EQ(QString::fromLatin1(record.client.c_str(), record.client.length), expected["client"].toString());
    const QJsonArray parts = expected["parts"].toArray();
    // This ASSERT returns only from expectRecord, so the calling test continues with its next
    // record.
    ASSERT_EQ(parts.size(), _frameStat::partCount);
    for (int k = 0; k < _frameStat::partCount; ++k) {
        SCOPED_TRACE(k);
        const _frameStatPart part = record.part(k);
        expectFields(parts[k].toObject(), part, partGetters);
        const QJsonArray reserved = parts[k]["reserved"].toArray();
        for (int b = 0; b < 5; ++b) EXPECT_EQ(part.reserved[b], reserved[b].toInt());
    }
}

}  // namespace

TEST_F(FrameStats, readsEveryFieldOfCurrentAndOlderRecords) {
    struct Case {
        const char* name;
        quint32 logStartShift;  // the older records hold UTC, converted to local time
    };
    // The stored values in the JSON are shifted here by the same offset the loader adds to records
    // of the older format.
    const quint32 localOffset = quint32(_kqTime::getTime_Start_OffSet());
    for (const Case& c : {Case{"frames.stat", 0}, Case{"framesOld.stat", localOffset}, Case{"frames600.stat", 0}}) {
        SCOPED_TRACE(c.name);
        const QJsonArray expected = files->expected(c.name).toArray();
        _frameStatJob job;
        ASSERT_TRUE(job.loadFromFile(files->path(c.name))) << job.errorText.toStdString();
        EXPECT_TRUE(job.valid);
        EXPECT_TRUE(job.errorText.isEmpty());
        ASSERT_EQ(job.count, expected.size());
        for (int i = 0; i < job.count; ++i) {
            SCOPED_TRACE(i);
            QJsonObject values = expected[i].toObject();
            // The sum is taken in quint32, matching the field's unsigned 32-bit arithmetic.
            values["logFileStart"] = double(quint32(values["logFileStart"].toDouble()) + c.logStartShift);
            expectRecord(job.frame(i), values);
        }
    }
}

TEST_F(FrameStats, indexesAreClamped) {
    _frameStatJob job;
    // Before any load, frame returns a zeroed record instead of failing.
    EXPECT_EQ(job.frame(0).logFileStart, 0u) << "no records: a zeroed one";
    ASSERT_TRUE(job.loadFromFile(files->path("frames.stat")));
    const QJsonArray expected = files->expected("frames.stat").toArray();
    const auto logStartOf = [&](int i) { return quint32(expected[i]["logFileStart"].toDouble()); };
    // Indexes are clamped to 0..count-1. With 3 records, -1 gives record 0, while 3 and INT_MAX
    // give record 2.
    EXPECT_EQ(job.frame(-1).logFileStart, logStartOf(0));
    EXPECT_EQ(job.frame(3).logFileStart, logStartOf(2));
    EXPECT_EQ(job.frame(INT_MAX).logFileStart, logStartOf(2));
    const _frameStat first = job.frame(0);
    // part clamps the same way, so index 7 reads part 4 and index -2 reads part 0.
    EXPECT_EQ(first.part(7).jobMemoryMB, first.parts[4].jobMemoryMB);
    EXPECT_EQ(first.part(-2).jobMemoryMB, first.parts[0].jobMemoryMB);
}

TEST_F(FrameStats, aClientLengthBeyondTheFieldIsCut) {
    _frameStatJob job;
    ASSERT_TRUE(job.loadFromFile(files->path("framesLongClient.stat")));
    const _frameStat record = job.frame(0);
    // A stored client length larger than the field is cut to 47 characters.
    EXPECT_EQ(record.client.length, 47);
    EXPECT_EQ(std::string(record.client.c_str()), std::string(47, 'y'));
}

TEST_F(FrameStats, refusedFilesLeaveNoRecords) {
    struct Case {
        const char* name;
        QString message;
    };
    const QString missing = files->path("none.stat"), empty = files->path("framesEmpty.stat"),
                  unaligned = files->path("frames250.stat");
    for (const Case& c : {Case{"none.stat", "File " + missing + " doesn't exist. _frameStatJob::loadFromFile"},
                          Case{"framesEmpty.stat", "File " + empty + " is empty. _frameStatJob::loadFromFile"},
                          Case{"frames250.stat", "Unable to read '" + unaligned + "': Filesize 250 does not align to data size 120"}}) {
        SCOPED_TRACE(c.name);
        _frameStatJob job;
        // A good file is loaded first, so the case shows that a failed load clears count and valid
        // rather than keeping the earlier records.
        ASSERT_TRUE(job.loadFromFile(files->path("frames.stat")));
        EXPECT_FALSE(job.loadFromFile(files->path(c.name)));
        EXPECT_EQ(job.errorText, c.message);
        EXPECT_EQ(job.count, 0);
        EXPECT_FALSE(job.valid);
    }
}

TEST_F(FrameStats, aFileThatCannotBeReadIsAFailure) {
    const QString path = files->path("frames.stat");
    // A file that the reader finds in its folder and may not open.
    const QString folder = QFileInfo(path).absolutePath();
    const QFile::Permissions folderPermissions = QFile::permissions(folder);
    // Execute rights for others on the folder let the unprivileged child reach the file. The
    // write-only mode then denies the read itself.
    ASSERT_TRUE(QFile::setPermissions(folder, folderPermissions | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    // The child drops its privileges because root would read the file despite its mode. On a
    // mismatch it prints what it got to stderr.
    EXPECT_EQ(resultInUnprivilegedChild([&] {
                  _frameStatJob job;
                  const bool loaded = job.loadFromFile(path);
                  const bool asExpected = !loaded && !job.valid && job.count == 0 &&
                                          job.errorText == "Unable to read '" + path + "': Permission denied";
                  if (!asExpected) std::fprintf(stderr, "%d %s\n", loaded, qPrintable(job.errorText));
                  return asExpected ? 0 : 1;
              }),
              0);
    // Read permission and the folder's original rights are restored, so later tests and the
    // cleanup can use the files.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, folderPermissions));
}

TEST_F(FrameStats, olderRecordsTakeTheLocalOffset) {
    const QString path = files->path("framesOld.stat");
    const quint32 stored = quint32(files->expected("framesOld.stat").toArray().first()["logFileStart"].toDouble());
    // Tokyo keeps nine hours ahead all year.
    EXPECT_EQ(resultInChild([&] {
                  setenv("TZ", "Asia/Tokyo", 1);
                  tzset();
                  _kqTime::testIfOfsetIsRight(true);
                  _frameStatJob job;
                  // Nine hours is 32400 seconds added to the stored logFileStart.
                  return job.loadFromFile(path) && job.frame(0).logFileStart == stored + 9 * 3600 ? 0 : 1;
              }),
              0);
}
