/*
 * Tests loading of the server statistics block from server_stats.db: its day, month and year lists
 * of entries, the last-save fields and the values carried beside them. Each entry is compared
 * field by field with the expected JSON through entryGetters and expectFields. Entries written by
 * older servers come back repaired. Refused files report their texts and either keep or zero the
 * block, and a newly made block is all zero.
 */
#include "kqServerStats.h"
#include "kqStatsTestSupport.h"
#include "kqStorageTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

class ServerStats : public StatsSuite<ServerStats> {
public:
    static constexpr const char* kind = "server";

protected:
    std::unique_ptr<_kqsStatsSaveDataLS> stats = std::make_unique<_kqsStatsSaveDataLS>();
};

// Pairs a field's name, as the expected JSON spells it, with a getter giving its value as a
// double; the averages array is listed by hand as average0 to average2.
#define KQ_ENTRY_FIELD(field) {#field, [](const _kqsStatsType& e) { return double(e.field); }}
const std::vector<FieldGetter<_kqsStatsType>> entryGetters = {
    KQ_ENTRY_FIELD(slot_used),
    KQ_ENTRY_FIELD(clients_needed),
    KQ_ENTRY_FIELD(framesPer90s),
    {"average0", [](const _kqsStatsType& e) { return double(e.averages[0]); }},
    {"average1", [](const _kqsStatsType& e) { return double(e.averages[1]); }},
    {"average2", [](const _kqsStatsType& e) { return double(e.averages[2]); }},
    KQ_ENTRY_FIELD(clients_free),
    KQ_ENTRY_FIELD(client_rendering),
    KQ_ENTRY_FIELD(clients_disabled),
    KQ_ENTRY_FIELD(cpuProcess),
    KQ_ENTRY_FIELD(cpuMachine),
    KQ_ENTRY_FIELD(serverTemperature),
    KQ_ENTRY_FIELD(avclientTemperature),
    KQ_ENTRY_FIELD(jobs_unfinished),
    KQ_ENTRY_FIELD(jobs_rendering),
    KQ_ENTRY_FIELD(jobs_total),
    KQ_ENTRY_FIELD(memUsageMachine),
    KQ_ENTRY_FIELD(memUsageProcess),
    KQ_ENTRY_FIELD(tCPMemUsageSocket),
    KQ_ENTRY_FIELD(tCPMemUsageData),
    KQ_ENTRY_FIELD(jobBufferMemUsageJobs),
    KQ_ENTRY_FIELD(tCPMemUsageDataCompressed),
    KQ_ENTRY_FIELD(av_frame_time),
    KQ_ENTRY_FIELD(frames_to_do),
};
#undef KQ_ENTRY_FIELD

// Any list name other than days and months selects the years.
_kqsStatsType entryOf(const _kqsStatsSaveData& block, const QString& list, int index) {
    if (list == QLatin1String("days")) return block.day(index);
    if (list == QLatin1String("months")) return block.month(index);
    return block.year(index);
}

bool allZero(const _kqsStatsSaveData& block) {
    // Compares every byte of the object, so padding counts as well as the fields.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    return std::all_of(bytes, bytes + sizeof block, [](unsigned char b) { return b == 0; });
}

}  // namespace

TEST_F(ServerStats, readsEveryEntryField) {
    ASSERT_TRUE(stats->loadFromFile(files->path("server_stats.db"))) << stats->errorText.toStdString();
    EXPECT_TRUE(stats->errorText.isEmpty());
    const QJsonObject expected = files->expected("server_stats.db").toObject();
    for (const QJsonValue& entry : expected["entries"].toArray()) {
        SCOPED_TRACE((entry["list"].toString() + QString::number(entry["index"].toInt())).toStdString());
        expectFields(entry["values"].toObject(), entryOf(*stats, entry["list"].toString(), entry["index"].toInt()),
                     entryGetters);
    }
    const QJsonArray lastSave = expected["lastSave"].toArray();
    EXPECT_EQ(double(stats->lastSaveDay), lastSave[0].toDouble());
    EXPECT_EQ(double(stats->lastSaveMonth), lastSave[1].toDouble());
    EXPECT_EQ(double(stats->lastSaveYear), lastSave[2].toDouble());
    EXPECT_EQ(stats->carried288024[0], 1);
    EXPECT_EQ(stats->carried288024[23], 24);
    EXPECT_EQ(stats->loadMark, 0) << "25 in the file";
    EXPECT_EQ(stats->carried288049[2], 28);

    // The accessors clamp: -3 gives entry 0, 2000 and 5000 give entry 959, and 517 is taken as it
    // is.
    EXPECT_EQ(stats->day(-3).jobs_total, stats->days[0].jobs_total);
    EXPECT_EQ(stats->day(2000).jobs_total, stats->days[959].jobs_total);
    EXPECT_EQ(stats->year(5000).jobs_total, stats->years[959].jobs_total);
    EXPECT_EQ(stats->month(517).jobs_total, stats->months[517].jobs_total);
}

TEST_F(ServerStats, repairsEntriesOfOlderServers) {
    ASSERT_TRUE(stats->loadFromFile(files->path("server_stats_old.db")));
    for (const char* list : {"days", "months", "years"}) {
        SCOPED_TRACE(list);
        const _kqsStatsType repaired = entryOf(*stats, QString::fromLatin1(list), 3);
        EXPECT_EQ(repaired.averages[0], 7.0f);
        EXPECT_EQ(repaired.averages[1], 2.5f) << "no old counter: the average stays";
        EXPECT_EQ(repaired.averages[2], 123456.0f);
        EXPECT_EQ(repaired.oldCounters[0] | repaired.oldCounters[1] | repaired.oldCounters[2], 0u);
        // Days keep the figure; months and years had it shifted into the top bits.
        EXPECT_EQ(repaired.jobBufferMemUsageJobs, std::strcmp(list, "days") == 0 ? 0x80000000u : 2u);
        // Entry 4 keeps 3072 in all three lists, unlike entry 3.
        EXPECT_EQ(entryOf(*stats, QString::fromLatin1(list), 4).jobBufferMemUsageJobs, 3072u);
    }
}

TEST_F(ServerStats, refusedFiles) {
    struct Case {
        QString path;
        QString message;
        bool zeroed;  // else the block keeps the earlier load
    };
    // Each round first loads the good file, so a refusal that keeps the block is seen against real
    // data. The short file is one byte under the 288056 the block needs, and only the CRC failure
    // zeroes the block.
    for (const Case& c : {Case{QString(), "Filepath to 'Server_stats.db' is empty!", false},
                          Case{files->path("none.db"), "File 'server_stats.db' not found!", false},
                          Case{files->path("server_stats_short.db"),
                               "server_stats.db has wrong filesize! file: 288055 data: 288056", false},
                          Case{files->path("server_stats_badcrc.db"), "'server_stats.db' data is corrupted!", true}}) {
        SCOPED_TRACE(c.message.toStdString());
        ASSERT_TRUE(stats->loadFromFile(files->path("server_stats.db")));
        EXPECT_FALSE(stats->loadFromFile(c.path));
        EXPECT_EQ(stats->errorText, c.message);
        EXPECT_EQ(allZero(*stats), c.zeroed);
    }
}

TEST_F(ServerStats, anUnreadableFileKeepsTheBlock) {
    const QString path = files->path("server_stats.db");
    ASSERT_TRUE(stats->loadFromFile(path));
    const QString folder = QFileInfo(path).absolutePath();
    // Others get execute on the folder to reach the file, and the file becomes write-only for its
    // owner, so an unprivileged child can find it but not read it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    EXPECT_EQ(resultInUnprivilegedChild([&] {
                  // The child checks the exact error text and that a nonzero entry from the
                  // earlier load is still there.
                  const quint32 before = stats->days[517].jobs_total;
                  return !stats->loadFromFile(path) &&
                                 stats->errorText == QLatin1String("Unable to open 'server_stats.db' !; Permission denied") &&
                                 stats->days[517].jobs_total == before && before != 0
                             ? 0
                             : 1;
              }),
              0);
    // Read access is given back for later tests that use the data file.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

TEST(ServerStatsBlock, startsZeroed) {
    const auto block = std::make_unique<_kqsStatsSaveData>();
    EXPECT_TRUE(allZero(*block));
}
