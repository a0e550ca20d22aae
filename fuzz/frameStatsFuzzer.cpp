// Has one job's frame statistics read from up to two files, each built here from a compact
// plan in the input (FilePlan): the kind of its records (current or older), how many (up to
// three chunks of older records and one more), the file's size, client-name lengths, and a
// few patches anywhere in it. Every record is a pattern that tells where each of its bytes
// is and which file it came from (fillPattern), its client name of a length inside or beyond
// its capacity. So every record count, chunk and field is a few mutations away from a seed
// however large the file, and a failing input fails alone.
//
// What the file holds is read here on its own (expectedRecords): a file of a size that fits
// the current records is read as those, one that fits only the older ones as older records,
// each converted field by field; any other size, and an empty file, is refused. A read file
// shows every record so (client names clamped), the first for an index before it and the last
// for one past its end; a refused one shows none and says why, whatever was read before.

#include "fuzzFile.h"
#include "fuzzInput.h"
#include "fuzzRecords.h"
#include "kqFrameStats.h"
#include "kqTime.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t recordSize = 120;
constexpr size_t olderRecordSize = 100;
constexpr size_t olderRecordsPerChunk = 4096;
// Three whole chunks of older records and one of a single record.
constexpr size_t maxRecords = 3 * olderRecordsPerChunk + 1;
constexpr size_t clientAt = 12;
constexpr int maxFiles = 2;
static_assert(sizeof(_frameStat) == recordSize);

// The layout both kinds share up to the parts: the times and counts, the client name at 12
// and the bytes after it to 68, of which 65 and 67 are not carried over from older records.
constexpr size_t partsAt = 68;
constexpr size_t notCarried[] = {65, 67};
// A part is 10 bytes (6 in older records), of which the first 5 are carried over.
constexpr size_t partSize = 10;
constexpr size_t olderPartSize = 6;
constexpr size_t carriedPartBytes = 5;
constexpr int partCount = 5;

constexpr FixedText clientName = FixedText::at<decltype(_frameStat::client)>(clientAt);

#pragma pack(push, 1)
// One file, as the input describes it.
struct FilePlan {
    enum Kind : uint8_t { current, older, kinds };

    uint8_t kind;           // kind % kinds
    uint16_t records;       // records % (maxRecords + 1)
    int8_t sizeOff;         // the file's size minus the records'
    uint8_t clientLengths;  // moves every client name's length (fillRecord)
    FuzzPatch patches[6];   // anywhere in the file

    size_t recordBytes() const { return kind % kinds == older ? olderRecordSize : recordSize; }
};
#pragma pack(pop)
static_assert(sizeof(FilePlan) == 59);

QByteArray fileOf(const FilePlan& plan, int file) {
    const size_t size = plan.recordBytes();
    const size_t records = plan.records % (maxRecords + 1);
    QByteArray bytes(qsizetype(records * size), '\0');
    for (size_t i = 0; i < records; ++i)
        fillRecord({bytes.data() + i * size, size}, i, file, {&clientName, 1}, plan.clientLengths);
    for (const FuzzPatch& patch : plan.patches) patch.applyTo({bytes});
    bytes.resize(std::max<qsizetype>(0, bytes.size() + plan.sizeOff), '\0');
    return bytes;
}

// An older record as a current one: the shared head (the local-time offset added to the
// start of the log, which older records hold in UTC), the carried bytes of each part, zero
// elsewhere.
void convert(const char* older, char* record) {
    std::memset(record, 0, recordSize);
    std::memcpy(record, older, partsAt);
    for (const size_t at : notCarried) record[at] = 0;
    uint32_t logFileStart;
    std::memcpy(&logFileStart, older, sizeof logFileStart);
    logFileStart += uint32_t(_kqTime::getTime_Start_OffSet());
    std::memcpy(record, &logFileStart, sizeof logFileStart);
    for (int p = 0; p < partCount; ++p)
        std::memcpy(record + partsAt + size_t(p) * partSize, older + partsAt + size_t(p) * olderPartSize,
                    carriedPartBytes);
}

// The records the file holds, client names clamped; false for a file to refuse.
bool expectedRecords(const QByteArray& file, QByteArray& records) {
    const size_t size = size_t(file.size());
    if (size == 0 || (size % recordSize != 0 && size % olderRecordSize != 0)) return false;
    if (size % recordSize == 0) {
        records = file;
    } else {
        records = QByteArray(qsizetype(size / olderRecordSize * recordSize), '\0');
        for (size_t i = 0; i < size / olderRecordSize; ++i)
            convert(file.constData() + i * olderRecordSize, records.data() + i * recordSize);
    }
    for (qsizetype at = 0; at < records.size(); at += qsizetype(recordSize)) clampText(records.data() + at, clientName);
    return true;
}

void read(_frameStatJob& job, const FilePlan& plan, int fileIndex) {
    static const FuzzFile file("framestats");
    const QByteArray bytes = fileOf(plan, fileIndex);
    if (!file.write(bytes.constData(), size_t(bytes.size()))) return;
    QByteArray expected;
    const bool sound = expectedRecords(bytes, expected);
    const bool loaded = job.loadFromFile(file.qPath());
    if (loaded != sound || job.valid != loaded || job.errorText.isEmpty() != loaded) std::abort();
    if (!loaded) {
        _frameStat none;
        std::memset(static_cast<void*>(&none), 0, sizeof none);
        const _frameStat shown = job.frame(0);
        if (job.count != 0) std::abort();
        requireSameBytes(&shown, &none, recordSize, "framestats: the record of a refused file", 0);
        return;
    }
    const int count = int(size_t(expected.size()) / recordSize);
    if (job.count != count) std::abort();
    for (int i = -1; i <= count; ++i) {
        const _frameStat shown = job.frame(i);
        const int held = std::clamp(i, 0, count - 1);
        requireSameBytes(&shown, expected.constData() + size_t(held) * recordSize, recordSize,
                         "framestats: record (index asked for)", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _frameStatJob job;
    FuzzInput input(data, size);
    for (int files = 0; files < maxFiles && (files == 0 || input.left() > 0); ++files)
        read(job, input.next<FilePlan>(), files);
    return 0;
}
