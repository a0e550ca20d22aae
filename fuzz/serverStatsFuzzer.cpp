// The server statistics reader over a file built from a short plan (ServerStatsPlan): the
// CRC-32 of the block and the block, a template in which every byte tells where it is and
// every kind of entry stands in each table (old counters zero or not, job-buffer figures
// below, at and above the largest), up to four entries with the plan's counters and figure,
// a few patches, and the file's CRC-32 and size right unless the plan says otherwise. So
// every entry of every table, the last ones among them, is reached by every input.
//
// What the file holds is read here on its own, by the block's byte offsets: it is taken
// exactly when it has the size and its block the CRC-32; then every entry holds what was
// sent, field by field, repaired (an old counter becomes its average and is cleared; in the
// months and years a job-buffer figure above 3,072 is shifted down by 30 bits), and the
// block's end what was sent with the load mark cleared. A file of another size leaves the
// block as it was, one with another CRC-32 leaves it zero; both say why.

#include "fuzzFields.h"
#include "fuzzFile.h"
#include "fuzzInput.h"
#include "kqRecord.h"
#include "kqServerStats.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <zlib.h>

namespace {

constexpr int entryCount = 960;
constexpr qsizetype entrySize = 100;
constexpr qsizetype tableSize = entryCount * entrySize;
constexpr qsizetype blockSize = 288052;
constexpr qsizetype endAt = 3 * tableSize;  // the save times, carried bytes and the load mark
constexpr qsizetype fileSize = 4 + blockSize;
constexpr uint32_t largestJobBuffer = 3072;
constexpr uint8_t before = 0xC3;  // every byte of the block before the file is read
constexpr int plannedEntries = 4;

#pragma pack(push, 1)
struct EntryPlan {
    uint8_t table;   // table % 3: days, months, years
    uint16_t index;  // index % 960
    uint32_t oldCounters[3];
    uint32_t jobBuffer;
};

struct ServerStatsPlan {
    uint8_t crcOff;    // XORed into the stored CRC-32
    int16_t sizeOff;   // the file's size minus 288,056: bytes cut, or bytes added
    EntryPlan entries[plannedEntries];
    FuzzPatch patches[4];  // over the days, months, years and the block's end
};
#pragma pack(pop)
static_assert(sizeof(ServerStatsPlan) == 3 + plannedEntries * 19 + 4 * 9);

// The template: a pattern in which no two neighbours are alike; in each table, entry i keeps
// old counter k where bit k of i + table is set, and a job-buffer figure of 3,072, 3,073, a
// small one or one in the top bits by i % 4.
const QByteArray& templateBlock() {
    static const QByteArray block = [] {
        QByteArray bytes = patternBytes(blockSize);
        for (int table = 0; table < 3; ++table)
            for (int i = 0; i < entryCount; ++i) {
                const qsizetype at = table * tableSize + i * entrySize;
                for (int k = 0; k < 3; ++k)
                    if (((i + table) >> k & 1) == 0) put(bytes, at + 88 + 4 * k, uint32_t(0));
                const uint32_t figures[4] = {largestJobBuffer, largestJobBuffer + 1, uint32_t(i), 0xC0000000u | uint32_t(i)};
                put(bytes, at + 72, figures[i % 4]);
            }
        return bytes;
    }();
    return block;
}

QByteArray fileOf(const ServerStatsPlan& plan) {
    QByteArray block = templateBlock();
    for (const EntryPlan& entry : plan.entries) {
        const qsizetype at = entry.table % 3 * tableSize + entry.index % entryCount * entrySize;
        for (int k = 0; k < 3; ++k) put(block, at + 88 + 4 * k, entry.oldCounters[k]);
        put(block, at + 72, entry.jobBuffer);
    }
    char* const b = block.data();
    const auto area = [&](qsizetype at, qsizetype size) { return std::span<char>(b + at, size_t(size)); };
    for (const FuzzPatch& patch : plan.patches)
        patch.applyTo({area(0, tableSize), area(tableSize, tableSize), area(2 * tableSize, tableSize),
                       area(endAt, blockSize - endAt)});
    QByteArray file(4, '\0');
    put(file, 0, uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(block.constData()), size_t(blockSize))) ^ plan.crcOff);
    file += block;
    if (plan.sizeOff < 0) file.chop(-plan.sizeOff);
    for (int i = 0; i < plan.sizeOff; ++i) file += char(i);
    return file;
}

// ---- What the block holds after

bool entryHolds(const _kqsStatsType& e, const char* b, bool shiftedJobBuffer) {
    for (int k = 0; k < 3; ++k) {
        const uint32_t old = kqFieldAt<uint32_t>(b, 88 + 4 * k);
        const float average = old != 0 ? float(old) : kqFieldAt<float>(b, 12 + 4 * k);
        if (std::memcmp(&e.averages[k], &average, sizeof average) != 0 || e.oldCounters[k] != 0) return false;
    }
    uint32_t jobBuffer = kqFieldAt<uint32_t>(b, 72);
    if (shiftedJobBuffer && jobBuffer > largestJobBuffer) jobBuffer >>= 30;
    return e.jobBufferMemUsageJobs == jobBuffer && holds(b, 0, e.slot_used) && holds(b, 1, e.carried1) &&
           holds(b, 4, e.clients_needed) && holds(b, 8, e.framesPer90s) && holds(b, 24, e.clients_free) &&
           holds(b, 26, e.client_rendering) && holds(b, 28, e.clients_disabled) && holds(b, 30, e.cpuProcess) &&
           holds(b, 32, e.cpuMachine) && holds(b, 34, e.serverTemperature) && holds(b, 36, e.avclientTemperature) &&
           holds(b, 38, e.carried38) && holds(b, 44, e.jobs_unfinished) && holds(b, 48, e.jobs_rendering) &&
           holds(b, 52, e.jobs_total) && holds(b, 56, e.memUsageMachine) && holds(b, 60, e.memUsageProcess) &&
           holds(b, 64, e.tCPMemUsageSocket) && holds(b, 68, e.tCPMemUsageData) &&
           holds(b, 76, e.tCPMemUsageDataCompressed) && holds(b, 80, e.av_frame_time) && holds(b, 84, e.frames_to_do);
}

bool blockHolds(const _kqsStatsSaveData& stats, const char* block) {
    const _kqsStatsType* const tables[3] = {stats.days, stats.months, stats.years};
    for (int table = 0; table < 3; ++table)
        for (int i = 0; i < entryCount; ++i)
            if (!entryHolds(tables[table][i], block + table * tableSize + i * entrySize, table > 0)) return false;
    const char* end = block + endAt;
    return holds(end, 0, stats.lastSaveDay) && holds(end, 8, stats.lastSaveMonth) && holds(end, 16, stats.lastSaveYear) &&
           holds(end, 24, stats.carried288024) && stats.loadMark == 0 && holds(end, 49, stats.carried288049);
}

bool blockIsAll(const _kqsStatsSaveData& stats, uint8_t value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&stats);
    for (qsizetype i = 0; i < blockSize; ++i)
        if (bytes[i] != value) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("serverstats");
    FuzzInput input(data, size);
    const auto plan = input.next<ServerStatsPlan>();
    const QByteArray bytes = fileOf(plan);
    if (!file.write(bytes.constData(), size_t(bytes.size()))) return 0;

    static const auto stats = std::make_unique<_kqsStatsSaveDataLS>();
    std::memset(static_cast<void*>(static_cast<_kqsStatsSaveData*>(stats.get())), before, sizeof(_kqsStatsSaveData));
    const bool loaded = stats->loadFromFile(file.qPath());

    const bool rightSize = bytes.size() == fileSize;
    const bool rightCrc = rightSize && kqFieldAt<uint32_t>(bytes.constData(), 0) ==
                                           crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData() + 4), size_t(blockSize));
    if (loaded != (rightSize && rightCrc) || loaded != stats->errorText.isEmpty()) std::abort();
    if (!loaded) {
        if (!blockIsAll(*stats, rightSize ? 0 : before)) std::abort();
        return 0;
    }
    if (!blockHolds(*stats, bytes.constData() + 4)) std::abort();
    return 0;
}
