/*
 * Tests the client statistics image: loading a gzip-compressed file whole into a fixed image of
 * 180 days, each with 2880 samples and 24 hourly records of eight job-thread slots, and comparing
 * it with JSON values. Field getter tables turn each struct field into a double so one generic
 * helper compares any level against the expected values. Refused files must give an exact error
 * text and leave a cleared image, while an empty or missing path leaves the image loaded before.
 * Further tests cover index clamping, counting the used job-thread slots, and the state of a
 * freshly created and a cleared image.
 */
#include "kqClientStats.h"
#include "kqStatsTestSupport.h"
#include "kqStringQt.h"

#include <QJsonArray>

namespace {

// The suite template takes the class itself and reads kind to pick the client test files.
class ClientStats : public StatsSuite<ClientStats> {
public:
    static constexpr const char* kind = "client";

protected:
    // Loads the file and compares the image with the values client.kqz was written with.
    void expectTheImageOf(const char* name);

    // The image is created zeroed through create, as createdZeroedAndClearedOnRequest checks.
    std::unique_ptr<_kqClientStats_data> stats = _kqClientStats_data::create();
};

// Each table pairs a JSON field name with a getter that returns that field as a double, so
// expectFields can compare any of the structs.
const std::vector<FieldGetter<_ClientStatsDay>> dayGetters = {
    {"daySet", [](const _ClientStatsDay& d) { return double(d.daySet); }},
    {"day", [](const _ClientStatsDay& d) { return double(d.day); }},
};
const std::vector<FieldGetter<_ClientStatsDayData>> sampleGetters = {
    {"userLoggedIn", [](const _ClientStatsDayData& s) { return double(s.userLoggedIn); }},
    {"cpuTotal", [](const _ClientStatsDayData& s) { return double(s.cpuTotal); }},
    {"memTotal10MB", [](const _ClientStatsDayData& s) { return double(s.memTotal10MB); }},
};
const std::vector<FieldGetter<_ClientStatsDayDataJobthread>> threadGetters = {
    {"status", [](const _ClientStatsDayDataJobthread& t) { return double(t.status); }},
    {"cpuRender", [](const _ClientStatsDayDataJobthread& t) { return double(t.cpuRender); }},
    {"memRender10MB", [](const _ClientStatsDayDataJobthread& t) { return double(t.memRender10MB); }},
    {"jobIDShort", [](const _ClientStatsDayDataJobthread& t) { return double(t.jobIDShort); }},
};
const std::vector<FieldGetter<_ClientStatsDayDataHourlyJobThread>> hourlyGetters = {
    {"framesDone", [](const _ClientStatsDayDataHourlyJobThread& t) { return double(t.framesDone); }},
    {"jobCrashed", [](const _ClientStatsDayDataHourlyJobThread& t) { return double(t.jobCrashed); }},
    {"jobAborted", [](const _ClientStatsDayDataHourlyJobThread& t) { return double(t.jobAborted); }},
    {"jobSuccessful", [](const _ClientStatsDayDataHourlyJobThread& t) { return double(t.jobSuccessful); }},
};

// Every day cleared: no data, every job-thread slot free.
bool isCleared(const _kqClientStats_data& stats) {
    if (stats.StructureID != _kqClientStats_data::structureID) return false;
    for (const _ClientStatsDay& day : stats.days) {
        if (day.daySet != 0 || day.day != 0) return false;
        for (const _ClientStatsDayData& sample : day.samples) {
            if (sample.cpuTotal != 0 || sample.memTotal10MB != 0) return false;
            for (const _ClientStatsDayDataJobthread& slot : sample.jobThreads)
                if (slot.status != -1 || slot.jobIDShort != 0) return false;
        }
        for (const _ClientStatsDayDataHourly& hour : day.hourly)
            for (const _ClientStatsDayDataHourlyJobThread& slot : hour.jobThreads)
                if (slot.jobSuccessful != -1 || slot.framesDone != 0) return false;
    }
    return true;
}

}  // namespace

// The image read whole, whichever way the gzip file was laid out.
TEST_F(ClientStats, readsTheWholeImage) {
    // The four files differ only in how the gzip data is laid out and must all give the image of
    // client.kqz, which is cleared before each load.
    for (const char* name : {"client.kqz", "clientHeaderFields.kqz", "clientTwoMembers.kqz", "clientZerosAfter.kqz"}) {
        SCOPED_TRACE(name);
        stats->clear();
        expectTheImageOf(name);
    }
}

void ClientStats::expectTheImageOf(const char* name) {
    ASSERT_TRUE(stats->loadFromFile(files->path(name))) << stats->errorText.toQString().toStdString();
    EXPECT_TRUE(stats->errorText.isEmpty()) << "the file's bytes there are not an error text";
    EXPECT_EQ(stats->padding[0] | stats->padding[1], 0);
    // Every file is compared with the values of client.kqz, not with values of its own.
    const QJsonObject expected = files->expected("client.kqz").toObject();
    EXPECT_EQ(stats->StructureID, quint32(expected["StructureID"].toInt()));
    for (const QJsonValue& dayValues : expected["days"].toArray()) {
        SCOPED_TRACE("day " + std::to_string(dayValues["index"].toInt()));
        const _ClientStatsDay& day = stats->day(dayValues["index"].toInt());
        expectFields(dayValues["values"].toObject(), day, dayGetters);
        for (const QJsonValue& sampleValues : dayValues["samples"].toArray()) {
            SCOPED_TRACE("sample " + std::to_string(sampleValues["index"].toInt()));
            // Only the indexes listed in the JSON are checked; the sample and hour are copies,
            // read through the accessors.
            const _ClientStatsDayData sample = day.data(sampleValues["index"].toInt());
            expectFields(sampleValues["values"].toObject(), sample, sampleGetters);
            for (const QJsonValue& thread : sampleValues["jobThreads"].toArray())
                expectFields(thread["values"].toObject(), sample.jobThread(thread["index"].toInt()), threadGetters);
        }
        for (const QJsonValue& hourValues : dayValues["hourly"].toArray()) {
            SCOPED_TRACE("hour " + std::to_string(hourValues["index"].toInt()));
            const _ClientStatsDayDataHourly hour = day.dataHourly(hourValues["index"].toInt());
            for (const QJsonValue& thread : hourValues["jobThreads"].toArray())
                expectFields(thread["values"].toObject(), hour.jobThread(thread["index"].toInt()), hourlyGetters);
        }
    }
}

TEST_F(ClientStats, refusedFilesSayWhyAndLeaveAClearedImage) {
    struct Case {
        const char* name;
        const char* reason;  // after "Unable to load client stat file '<path>' "
    };
    const char* const shortContent = "File error: End of file reached!";
    const char* const damagedStream = "Compression Error, data CRC error";
    const char* const cutStream = "Compression Error, buffer";
    for (const Case& c : {Case{"clientNoTag.kqz", "Wrong File Header"},
                          // Half an image: never a mix of the new half and the old image.
                          Case{"clientShort.kqz", shortContent},
                          Case{"clientOneByteShort.kqz", shortContent},
                          Case{"clientEmptyContent.kqz", shortContent},
                          Case{"clientZeroBytes.kqz", shortContent},
                          Case{"clientLonger.kqz", "Decompression error, wrong result size"},
                          // The whole image, but its stream's trailer wrong or cut, or its
                          // last member's header flagged as no gzip writer flags one.
                          Case{"clientWrongCheckValue.kqz", damagedStream},
                          Case{"clientWrongLength.kqz", damagedStream},
                          Case{"clientReservedFlag.kqz", "Compression Error, reserved header flag set"},
                          Case{"clientNoCheckValue.kqz", cutStream},
                          Case{"clientCutTrailer.kqz", cutStream}}) {
        SCOPED_TRACE(c.name);
        // Loading the good file first fills the image, so a cleared image afterwards proves the
        // refused load left none of the old data.
        ASSERT_TRUE(stats->loadFromFile(files->path("client.kqz")));
        EXPECT_FALSE(stats->loadFromFile(files->path(c.name)));
        EXPECT_EQ(stats->errorText.toQString(),
                  "Unable to load client stat file '" + files->path(c.name) + "' " + QString::fromLatin1(c.reason));
        EXPECT_TRUE(isCleared(*stats));
    }
    ASSERT_TRUE(stats->loadFromFile(files->path("client.kqz")));
    EXPECT_FALSE(stats->loadFromFile(files->path("clientA101.kqz")));
    // A wrong version or magic ID gives a different prefix, without the word client.
    EXPECT_EQ(stats->errorText.toQString(), "Unable to load stat file '" + files->path("clientA101.kqz") + "' Wrong Version/Magic ID");
    EXPECT_TRUE(isCleared(*stats));
}

TEST_F(ClientStats, noPathOrNoFileLeavesTheImage) {
    ASSERT_TRUE(stats->loadFromFile(files->path("client.kqz")));
    // Day 57 of the loaded image, read before the two failed loads.
    const qint32 day57 = stats->day(57).day;
    EXPECT_FALSE(stats->loadFromFile(QString()));
    EXPECT_EQ(stats->errorText.toQString(), QStringLiteral("Filepath to client stat file is empty!"));
    const QString missing = files->path("none.kqz");
    EXPECT_FALSE(stats->loadFromFile(missing));
    EXPECT_EQ(stats->errorText.toQString(), "File '" + missing + "' doesn't exist!");
    // A missing or empty path is refused without clearing the image, unlike a file that is refused
    // while reading.
    EXPECT_EQ(stats->day(57).day, day57);

    // The error text holds at most 250 characters.
    const QString longMissing = files->path("x") + QString(300, u'y');
    EXPECT_FALSE(stats->loadFromFile(longMissing));
    // The path of 300 extra characters makes the text longer than 250, so only its first 250
    // characters are kept.
    EXPECT_EQ(stats->errorText.toQString(), ("File '" + longMissing + "' doesn't exist!").left(250));
}

TEST_F(ClientStats, indexesAreClampedAndFreeSlotsEndTheUsedOnes) {
    ASSERT_TRUE(stats->loadFromFile(files->path("client.kqz")));
    // Day indexes are held between 0 and 179, so -1 gives the first day and 500 the last.
    EXPECT_EQ(&stats->day(-1), &stats->days[0]);
    EXPECT_EQ(&stats->day(500), &stats->days[179]);
    const _ClientStatsDay& day = stats->day(179);
    // Sample indexes are held at 0 to 2879, hourly indexes at 0 to 23 and job-thread indexes at 0
    // to 7.
    EXPECT_EQ(day.data(5000).jobThreads[0].jobIDShort, day.samples[2879].jobThreads[0].jobIDShort);
    EXPECT_EQ(day.data(-7).jobThreads[0].jobIDShort, day.samples[0].jobThreads[0].jobIDShort);
    EXPECT_EQ(day.dataHourly(30).jobThreads[7].framesDone, day.hourly[23].jobThreads[7].framesDone);
    EXPECT_EQ(day.data(0).jobThread(9).jobIDShort, day.samples[0].jobThreads[7].jobIDShort);
    EXPECT_EQ(day.dataHourly(0).jobThread(-1).framesDone, day.hourly[0].jobThreads[0].framesDone);

    _ClientStatsDayData sample = day.data(0);
    // A slot with status -1 is free and ends the used slots, so freeing slot 3 leaves 3 in use
    // even though slots 4 to 7 are still filled.
    EXPECT_EQ(sample.jobThreadsInUse(), 8);
    sample.jobThreads[3].status = -1;
    EXPECT_EQ(sample.jobThreadsInUse(), 3);
    _ClientStatsDayDataHourly hour = day.dataHourly(0);
    EXPECT_EQ(hour.jobThreadsInUse(), 8);
    hour.jobThreads[0].jobSuccessful = -1;
    // For hourly slots a jobSuccessful of -1 marks a free slot, so freeing slot 0 leaves 0 in use.
    EXPECT_EQ(hour.jobThreadsInUse(), 0);

    sample.jobThreads[0].jobIDShort = 257;
    // A short job ID of 257 is shown as the braced text "{AABa}".
    EXPECT_EQ(sample.jobThread(0).jobIDShortStr(), QStringLiteral("{AABa}"));
}

TEST_F(ClientStats, createdZeroedAndClearedOnRequest) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(stats.get());
    // The new image is all zero bytes, which is not the cleared state: clear sets free markers
    // such as status -1 in every slot.
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *stats, [](unsigned char b) { return b == 0; }));
    stats->clear();
    EXPECT_TRUE(isCleared(*stats));
    // After clear the first slot is free, so no job thread of any sample is in use.
    EXPECT_EQ(stats->day(3).data(17).jobThreadsInUse(), 0);
}
