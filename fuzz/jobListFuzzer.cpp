// Feeds bytes to the local job list as the content of a job-list answer. The input gives
// the head of the answer's first block (16 bytes), its tail (job count and data class,
// 4 bytes), its first eight entries (2,368 bytes) and then the job records that follow
// the block; the rest of the 15 MB block is zero. The list lives across inputs, so that
// answers update what earlier ones left. An answer refused leaves everything the list
// shows as it was; an answer taken shows what was sent, worked out here on its own
// (expectedAfter): its entries, and for each listed job its last record in the answer, or
// what the list held of it before. What it shows is kept by job, not by entry: the zero
// entries of a list whose job 0 has a record would otherwise copy that record thousands of
// times for one input. So an input costs about what inflating the 15 MB block twice costs.
//
// Deflating 15 MB for every input would be slow: the zero middle of the block is
// compressed once, as raw deflate blocks that end on a full flush, and spliced between
// the input's own pieces; the zlib trailer's Adler-32 is combined from the pieces'.

#include "fuzzInput.h"
#include "kqLocalJobList.h"
#include "kqRecord.h"
#include "kqStringQt.h"
#include "records/kqJobBasics.h"
#include "records/kqJobList.h"
#include "records/kqJobSend.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t leadSize = offsetof(_JobListAnswer, entries);
constexpr size_t givenEntries = 8;
constexpr size_t entriesSize = givenEntries * sizeof(kqJ::_JobMinInfo);
constexpr size_t tailAt = offsetof(_JobListAnswer, jobCount);
constexpr size_t tailSize = sizeof(_JobListAnswer) - tailAt;
constexpr size_t zeroSize = tailAt - leadSize - entriesSize;

struct Piece {
    std::vector<char> deflated;
    uLong adler = adler32(0, nullptr, 0);
    size_t length = 0;
};

// Raw deflate blocks of the bytes, ended by a full flush, or as the last block.
Piece rawDeflate(const char* bytes, size_t n, bool last) {
    Piece piece;
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    piece.deflated.resize(deflateBound(&stream, uLong(n)) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    stream.avail_in = uInt(n);
    stream.next_out = reinterpret_cast<Bytef*>(piece.deflated.data());
    stream.avail_out = uInt(piece.deflated.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    piece.deflated.resize(piece.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    piece.adler = adler32(piece.adler, reinterpret_cast<const Bytef*>(bytes), uInt(n));
    piece.length = n;
    return piece;
}

const Piece& zeroMiddle() {
    static const Piece piece = [] {
        const std::vector<char> zeros(zeroSize);
        return rawDeflate(zeros.data(), zeros.size(), false);
    }();
    return piece;
}

// What the list holds of a job beyond its entry: its kind and the bytes of its record.
struct Held {
    int kind = _JobList::dkNotHeld;
    QByteArray record;
    bool operator==(const Held&) const = default;
};

template <class Record>
QByteArray bytesOf(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

Held heldOf(_JobList& list, quint64 id) {
    const int kind = list.getJobDataType(id);
    if (kind == _JobList::dkBasics) return {kind, bytesOf(*list.getJobBasic(id))};
    if (kind == _JobList::dkSend) return {kind, bytesOf(*list.getJobSend(id))};
    return {kind, {}};
}

// Everything a script can read of the list: its generation and server time, its entries in
// queue order (by their check value: up to 9.7 MB, copied for every input, would cost more
// than the answer), the positions its filter shows, and what it holds of each listed job.
struct Shown {
    uint64_t generation = 0;
    qint64 serverTime = 0;
    uLong entries = crc32(0, nullptr, 0);
    std::vector<int> filtered;
    std::map<quint64, Held> held;
    bool operator==(const Shown&) const = default;
};

Shown shownOf(_JobList& list) {
    Shown shown;
    shown.generation = list.generation();
    shown.serverTime = list.serverTime().seconds;
    const int count = list.getMaxJobs();
    if (count > 0) {
        const auto first = reinterpret_cast<const Bytef*>(list.getJobMinInfo_queue(0));
        shown.entries = crc32_z(shown.entries, first, size_t(count) * sizeof(kqJ::_JobMinInfo));
    }
    for (int k = 0; k < list.getMaxJobsFiltered(); ++k)
        shown.filtered.push_back(int(list.getJobMinInfo_filterQueue(k) - list.getJobMinInfo_queue(0)));
    for (int i = 0; i < count; ++i) {
        const quint64 id = list.getJobMinInfo_queue(i)->ID;
        if (!shown.held.contains(id)) shown.held.emplace(id, heldOf(list, id));
    }
    return shown;
}

// A record as the list keeps what an answer brought: texts inside their capacities; basics
// with what a full record reset to a new job's defaults would show beyond them.
QByteArray settled(const uint8_t* bytes, uint8_t dataClass) {
    if (dataClass == _JobList::jlSend) {
        const auto send = kqJ::_JobSend::create();
        std::memcpy(static_cast<void*>(send.get()), bytes, sizeof *send);
        send->clampLengths();
        return bytesOf(*send);
    }
    const auto basics = kqJ::_JobBasics::create();
    std::memcpy(static_cast<void*>(basics.get()), bytes, sizeof *basics);
    basics->clampLengths();
    kqJ::_JobSend::setBasicsDefaults(*basics);
    kqJ::_JobSend::clearBasicsInfo(*basics);
    return bytesOf(*basics);
}

// What a script must read after the list took the answer, from what was sent and what it
// showed before: the entries sent (the given ones, then zeros), texts clamped; the server
// time sent; the entries whose status has a bit of the filter's (all of them, no texts); and
// for each listed job the last record the answer brought of it, else what it held before.
Shown expectedAfter(const Shown& before, std::span<const char> front, qint16 count, uint8_t dataClass,
                    std::span<const uint8_t> records, size_t block) {
    Shown expected;
    expected.generation = before.generation + 1;
    expected.serverTime = kqFieldAt<_kqTime>(front.data(), offsetof(_JobListAnswer, serverTime)).seconds;
    std::map<quint64, const uint8_t*> lastRecords;
    for (size_t at = 0; block && at + block <= records.size(); at += block)
        lastRecords[kqFieldAt<quint64>(records.data() + at, offsetof(kqJ::_JobBasics, ID))] = records.data() + at;
    for (int i = 0; i < count; ++i) {
        kqJ::_JobMinInfo entry;
        std::memset(static_cast<void*>(&entry), 0, sizeof entry);
        if (size_t(i) < givenEntries)
            std::memcpy(static_cast<void*>(&entry), front.data() + leadSize + size_t(i) * sizeof entry, sizeof entry);
        entry.clampLengths();
        expected.entries = crc32(expected.entries, reinterpret_cast<const Bytef*>(&entry), sizeof entry);
        if (entry.statusFlags != 0) expected.filtered.push_back(i);
        if (expected.held.contains(entry.ID)) continue;
        const auto record = lastRecords.find(entry.ID);
        const auto previous = before.held.find(entry.ID);
        if (record != lastRecords.end())
            expected.held.emplace(entry.ID, Held{dataClass == _JobList::jlSend ? _JobList::dkSend : _JobList::dkBasics,
                                                 settled(record->second, dataClass)});
        else
            expected.held.emplace(entry.ID, previous != before.held.end() ? previous->second : Held{_JobList::dkMinInfo, {}});
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static _JobList list;
    // The block's bytes before and after its zero middle.
    std::vector<char> front(leadSize + entriesSize), back(tailSize);
    FuzzInput input(data, size);
    input.fill(front.data(), leadSize);
    input.fill(back.data(), tailSize);
    input.fill(front.data() + leadSize, entriesSize);
    const std::span<const uint8_t> records = input.rest();
    back.insert(back.end(), records.begin(), records.end());

    const Piece first = rawDeflate(front.data(), front.size(), false);
    const Piece& middle = zeroMiddle();
    const Piece last = rawDeflate(back.data(), back.size(), true);
    uLong adler = adler32_combine(first.adler, middle.adler, z_off_t(middle.length));
    adler = adler32_combine(adler, last.adler, z_off_t(last.length));

    _KQ_DataBuffer buffer;
    const unsigned char zlibHeader[2] = {0x78, 0x01};
    buffer.append(zlibHeader, 2);
    for (const Piece* piece : {&first, &middle, &last})
        buffer.append(piece->deflated.data(), int(piece->deflated.size()));
    const unsigned char trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    buffer.append(trailer, 4);

    const qint16 jobCount = kqFieldAt<qint16>(back.data(), 0);
    const uint8_t dataClass = uint8_t(back[offsetof(_JobListAnswer, dataClass) - tailAt]);
    const size_t block = dataClass == _JobList::jlBasic  ? sizeof(kqJ::_JobBasics)
                         : dataClass == _JobList::jlSend ? sizeof(kqJ::_JobSend)
                                                         : 0;
    const auto announced = uint32_t(sizeof(_JobListAnswer) + size_t(std::max<int>(jobCount, 0)) * block);

    _kqString<50> text;
    QString error;
    const Shown before = shownOf(list);
    if (!list.jobListReturn(buffer, announced, text, error)) {
        if (!(shownOf(list) == before) || error.isEmpty()) std::abort();
    } else {
        const qint16 count = kqFieldAt<qint16>(front.data(), offsetof(_JobListAnswer, count));
        if (!(shownOf(list) == expectedAfter(before, front, count, dataClass, records, block))) std::abort();
    }
    // Everything the views would show stays inside the list.
    qsizetype shown = 0;
    for (int i = 0; i < list.getMaxJobsFiltered(); ++i) {
        const kqJ::_JobMinInfo* entry = list.getJobMinInfo_filterQueue(i);
        shown += entry->userName.toQString().size() + list.getJobBasic(entry->ID)->sceneName.toQString().size();
    }
    list.setFilter(QString(), QString(), QString(), QStringLiteral("a"), 255);
    list.setFilter(QString(), QString(), QString(), QString(), 255);
    return shown < 0;
}
