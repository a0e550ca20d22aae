/*
 * Checks that daily statistics files load into their lists of records, with every sample field, as
 * each fixture's .json says, including from a long path beyond Latin-1. Refused or missing files
 * must give the exact error text, empty lists and a date of zero. The fixture folder files comes
 * from StatsSuite, instantiated here for DailyStats with kind "daily". The sampleGetters table
 * lets one comparison helper check each numeric sample field by its JSON name.
 */
#include "kqDailyStats.h"
#include "kqStatsTestSupport.h"
#include "kqStorageTestSupport.h"
#include "kqStringQt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

class DailyStats : public StatsSuite<DailyStats> {
public:
    static constexpr const char* kind = "daily";
};

// Each JSON field name is paired with a getter that widens the field to double, so expectFields
// compares all of them the same way.
const std::vector<FieldGetter<_SingleStat>> sampleGetters = {
    {"jobsWaiting", [](const _SingleStat& s) { return double(s.jobsWaiting); }},
    {"jobsDisabled", [](const _SingleStat& s) { return double(s.jobsDisabled); }},
    {"jobsIdle", [](const _SingleStat& s) { return double(s.jobsIdle); }},
    {"jobsRendering", [](const _SingleStat& s) { return double(s.jobsRendering); }},
    {"jobsDone", [](const _SingleStat& s) { return double(s.jobsDone); }},
    {"avMemUsageMB", [](const _SingleStat& s) { return double(s.avMemUsageMB); }},
    {"maxMemUsageMB", [](const _SingleStat& s) { return double(s.maxMemUsageMB); }},
    {"avFrameTime", [](const _SingleStat& s) { return double(s.avFrameTime); }},
    {"avPSUsage", [](const _SingleStat& s) { return double(s.avPSUsage); }},
    {"maxPSUsage", [](const _SingleStat& s) { return double(s.maxPSUsage); }},
    {"framesRendered", [](const _SingleStat& s) { return double(s.framesRendered); }},
    {"framesLeft", [](const _SingleStat& s) { return double(s.framesLeft); }},
    {"timesSended", [](const _SingleStat& s) { return double(s.timesSended); }},
    {"timesFinished", [](const _SingleStat& s) { return double(s.timesFinished); }},
    {"PSneeded", [](const _SingleStat& s) { return double(s.PSneeded); }},
    {"renderLicNeeded", [](const _SingleStat& s) { return double(s.renderLicNeeded); }},
};

// The three lists hold the records the .json names, in its order.
void expectLists(const _dailyStats_data& daily, const QJsonArray& expected) {
    // There are listCount lists, each matched in order against one array of the .json.
    for (int list = 0; list < _dailyStats_data::listCount; ++list) {
        SCOPED_TRACE(list);
        const QList<_SingleStatDay> records = daily.singleStats(list);
        const QJsonArray wanted = expected[list].toArray();
        ASSERT_EQ(records.size(), wanted.size());
        for (int r = 0; r < records.size(); ++r) {
            const QJsonObject values = wanted[r].toObject();
            EXPECT_EQ(records[r].name.toQString(), values["name"].toString());
            EXPECT_EQ(records[r].type, values["type"].toInt());
            const QJsonObject samples = values["samples"].toObject();
            for (auto it = samples.begin(); it != samples.end(); ++it) {
                SCOPED_TRACE(it.key().toStdString());
                // Sample keys are indexes written as JSON strings, converted with toInt to pick
                // the sample.
                expectFields(it.value().toObject(), records[r].samples[it.key().toInt()], sampleGetters);
            }
        }
    }
}

// Midnight in the local time zone, as epoch seconds. The tests pair 140315.kqz with midnight of
// 2014-03-15.
qint64 localMidnight(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch(); }

}  // namespace

TEST_F(DailyStats, readsEachRecordIntoItsList) {
    // The same file in a folder of a long name beyond Latin-1: the path reaches the file whole.
    QTemporaryDir folder;
    // Folder segments are appended until the path passes 520 characters, and the fixture is copied
    // to the end of it.
    QString longFolder = folder.path();
    while (longFolder.size() < 520) longFolder += QStringLiteral("/\u65e5\u8a8c-\u0436\u0443\u0440\u043d\u0430\u043b-abcdefghij");
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString copied = longFolder + QStringLiteral("/140315.kqz");
    ASSERT_TRUE(QFile::copy(files->path("140315.kqz"), copied));

    struct Case {
        QString path;
        const char* fixture;  // whose .json tells the content
        qint64 date;
    };
    // The copy must give the same date and records as the original file.
    for (const Case& c : {Case{files->path("140315.kqz"), "140315.kqz", localMidnight(2014, 3, 15)},
                          Case{copied, "140315.kqz", localMidnight(2014, 3, 15)},
                          Case{files->path("140316.kqz"), "140316.kqz", localMidnight(2014, 3, 16)}}) {
        SCOPED_TRACE(c.path.toStdString());
        _dailyStats_data daily;
        // The second argument makes a missing file an error; every file here exists.
        ASSERT_TRUE(daily.loadFromFile(c.path, true)) << daily.errorText.toStdString();
        EXPECT_TRUE(daily.errorText.isEmpty());
        EXPECT_EQ(qint64(daily.date.seconds), c.date);
        expectLists(daily, files->expected(c.fixture).toArray());
    }
}

TEST_F(DailyStats, storedNameLengthsAreCut) {
    for (const char* name : {"140317.kqz", "140318.kqz"}) {
        SCOPED_TRACE(name);
        _dailyStats_data daily;
        ASSERT_TRUE(daily.loadFromFile(files->path(name), true));
        expectLists(daily, files->expected(name).toArray());
    }
}

TEST_F(DailyStats, listIndexesAreClamped) {
    _dailyStats_data daily;
    ASSERT_TRUE(daily.loadFromFile(files->path("140315.kqz"), true));
    // Index -1 gives a list of two records, and 5, past the last list, still gives a list whose
    // first record is maya.
    EXPECT_EQ(daily.singleStats(-1).size(), 2);
    EXPECT_EQ(daily.singleStats(5).first().name.toQString(), QStringLiteral("maya"));
}

TEST_F(DailyStats, refusedFilesLeaveEmptyLists) {
    struct Case {
        const char* name;
        QString reason;  // after "Unable to load stat file '<path>': "
    };
    for (const Case& c : {Case{"dailyBadSize.kqz", "data size 7409 is not a multiple of the record size 7408"},
                          Case{"dailyType0.kqz", "Wrong/Old Header"},
                          Case{"dailyOld.kqz", "Old version"},
                          Case{"dailyForeign.kqz", "Wrong Magic ID/Version"},
                          Case{"dailyNoTag.kqz", "Wrong File Header"},
                          // A damaged stream: each fault zlib tells apart in words of its own.
                          Case{"dailyWrongCheckValue.kqz", "Compression Error, data CRC error"},
                          Case{"dailyWrongLength.kqz", "Compression Error, data length error"},
                          Case{"dailyReservedFlag.kqz", "Compression Error, reserved header flag set"}}) {
        SCOPED_TRACE(c.name);
        _dailyStats_data daily;
        // A good load comes first, so the checks show that a refused load clears the earlier lists
        // and date.
        ASSERT_TRUE(daily.loadFromFile(files->path("140315.kqz"), true));
        EXPECT_FALSE(daily.loadFromFile(files->path(c.name), true));
        // The message quotes the path ahead of the reason.
        EXPECT_EQ(daily.errorText, "Unable to load stat file '" + files->path(c.name) + "': " + c.reason);
        for (int list = 0; list < _dailyStats_data::listCount; ++list) EXPECT_TRUE(daily.singleStats(list).isEmpty());
        EXPECT_EQ(qint64(daily.date.seconds), 0) << "not a day's name";
    }
}

TEST_F(DailyStats, aMissingFileFailsOnlyWhenAsked) {
    const QString path = files->path("991231.kqz");
    _dailyStats_data daily;
    ASSERT_TRUE(daily.loadFromFile(files->path("140315.kqz"), true));
    // With false, a missing file succeeds, yet the lists and date from the earlier load are still
    // cleared.
    EXPECT_TRUE(daily.loadFromFile(path, false));
    EXPECT_TRUE(daily.singleStats(0).isEmpty());
    EXPECT_EQ(qint64(daily.date.seconds), 0);
    EXPECT_FALSE(daily.loadFromFile(path, true));
    // With true, the same missing file fails with a not-found message.
    EXPECT_EQ(daily.errorText, "File '" + path + "' not found");
}

TEST(DailyStatSample, clearZeroesEveryByte) {
    _SingleStat sample;
    // Every byte is set first, so any byte that clear skips would show up.
    std::memset(static_cast<void*>(&sample), 0x5A, sizeof sample);
    sample.clear();
    const QByteArray bytes(reinterpret_cast<const char*>(&sample), sizeof sample);
    // Comparing against 76 zero bytes also pins sizeof _SingleStat at 76.
    EXPECT_EQ(bytes, QByteArray(76, '\0'));
}
