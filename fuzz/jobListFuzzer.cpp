// Hands a new local job list up to three job-list answers, each built here from a compact
// plan in the input (AnswerPlan): the head, the first eight entries (the rest of the 15 MB
// block is zero), the tail's job count and data class, the records behind the block made
// from a new job's record, a few patches over any of these bytes, and the faults of the
// zlib stream and of the size its header announces. An answer may relist: its given entries
// name first every job the input's earlier answers named, then its own, so that a job an
// answer between dropped comes back, whatever the answers before held of it. So every field
// and every check the list makes is a few mutations away from a seed, and an input tells all
// the list went through: a failing input fails alone. Every other input changes one choice of
// one answer alone (mutatePlans): a fault of its stream, the size its header announces, its
// data class, its records or relisting; so an answer refused after the list held what earlier
// answers brought is common among the few inputs a second that 15 MB answers allow.
//
// An answer is taken exactly when it is sound (wellFormed: the version, counts that are
// not negative, a size that the counts make and the header announces, the check value
// right, the stream neither cut nor followed by a byte); a refused one leaves everything
// the list shows as it was, its times included; a taken one shows what was sent, worked out
// here on its own (expectedAfter): its server time and the time it came, its entries, and
// for each listed job its last record in the answer, or what the list held of it before.
// What it shows is kept by job, not by entry: the zero entries of a list whose job 0 has a
// record would otherwise copy that record thousands of times for one input.
//
// Deflating 15 MB for every answer would be slow: the zero middle of the block is
// compressed once, as raw deflate blocks that end on a full flush, and spliced between
// the answer's own pieces; the zlib trailer's Adler-32 is combined from the pieces'.

#include "fuzzInput.h"
#include "kqLocalJobList.h"
#include "kqRecord.h"
#include "kqStringQt.h"
#include "records/kqJobBasics.h"
#include "records/kqJobList.h"
#include "records/kqJobSend.h"

#include <QByteArray>

#include <algorithm>
#include <array>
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
constexpr int maxRecords = 4;
constexpr int maxAnswers = 3;

#pragma pack(push, 1)
// One answer, as the input describes it.
struct AnswerPlan {
    // What the stream gets wrong; with streamCut, the high four bits plus one are the bytes cut.
    enum Fault : uint8_t { wrongCheckValue = 1, streamCut = 2, byteAfterStream = 4, faultBits = 7 };

    uint8_t faults;
    int8_t sizeOff;  // the size the header announces minus the size sent
    qint16 count;    // entries listed: the given ones, then zeros
    qint16 jobCount;
    uint8_t dataClass;
    uint8_t recordsSent;  // records behind the block: recordsSent % (maxRecords + 1)
    uint8_t entryJobs[givenEntries];    // each given entry's job ID
    uint8_t entryStatus[givenEntries];  // and status flags
    uint8_t recordJobs[maxRecords];     // each record's job ID
    // Over the block's head, its given entries, its tail or the records.
    FuzzPatch patches[4];
    uint8_t relist;  // with bit 0, the given entries name the jobs the earlier answers named first

    int records() const { return recordsSent % (maxRecords + 1); }
    size_t bytesCut() const { return faults & streamCut ? 1 + (faults >> 4) : 0; }
    // The given entries listed.
    size_t listed() const { return size_t(std::clamp<int>(count, 0, givenEntries)); }
};
#pragma pack(pop)
static_assert(sizeof(AnswerPlan) == 65);

// The jobs the input's answers named in their listed given entries so far, each once, in the
// order they first came.
using Named = std::vector<uint8_t>;

// The job each given entry of the answer names: the plan's, or with relist the jobs named
// before and then the plan's.
std::array<uint8_t, givenEntries> entryJobsOf(const AnswerPlan& plan, const Named& named) {
    std::array<uint8_t, givenEntries> jobs;
    std::copy(std::begin(plan.entryJobs), std::end(plan.entryJobs), jobs.begin());
    if (!(plan.relist & 1)) return jobs;
    Named first = named;
    first.insert(first.end(), std::begin(plan.entryJobs), std::end(plan.entryJobs));
    std::copy_n(first.begin(), givenEntries, jobs.begin());
    return jobs;
}

void noteNamed(Named& named, const AnswerPlan& plan, const std::array<uint8_t, givenEntries>& jobs) {
    for (size_t i = 0; i < plan.listed(); ++i)
        if (std::find(named.begin(), named.end(), jobs[i]) == named.end()) named.push_back(jobs[i]);
}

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

template <class Record>
QByteArray bytesOf(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// Bytes of one record of a data class; classes without records have none.
size_t blockSize(uint8_t dataClass) {
    switch (dataClass) {
    case _JobList::jlBasic: return sizeof(kqJ::_JobBasics);
    case _JobList::jlSend: return sizeof(kqJ::_JobSend);
    default: return 0;
    }
}

// ---- The answer's bytes

constexpr qint64 serverSeconds = 1765000000;

_kqTime timeAt(qint64 seconds) {
    _kqTime time;
    time.setSeconds(seconds);
    return time;
}

kqJ::_JobMinInfo entryOf(uint8_t job, uint8_t status, int position) {
    kqJ::_JobMinInfo entry;
    entry.ID = job;
    entry.carriedTime = timeAt(serverSeconds - job);
    entry.queueIDAtServer = position;
    entry.statusFlags = status;
    entry.userName = _kqString<25>(QStringLiteral("user%1").arg(job % 3));
    entry.companyProjectName = _kqString<50>(QStringLiteral("project%1").arg(job % 2));
    entry.rendererName = _kqString<25>(QStringLiteral("renderer"));
    return entry;
}

// A new job's record of the data class (its basics for the classes without records), as a
// server sends it: the defaults, the job's ID and its scene and images. The scene's version
// is the answer's place in the input, so that each answer brings a job's record changed.
QByteArray recordOf(uint8_t job, uint8_t dataClass, int answer) {
    const auto send = kqJ::_JobSend::create();
    send->basics.ID = job;
    send->basics.sceneName =
        _kqString<500>(QStringLiteral("scenes/shot%1_v%2.lws").arg(job).arg(answer + 1));
    send->basics.imageDir = _kqString<500>(QStringLiteral("images/shot%1").arg(job));
    send->basics.imageFileName = _kqString<250>(QStringLiteral("shot%1_").arg(job));
    return dataClass == _JobList::jlSend ? bytesOf(*send) : bytesOf(send->basics);
}

// The block's bytes before its zero middle (head and given entries) and after it (tail and
// records), as the plan makes them.
struct AnswerBytes {
    QByteArray front, back;

    std::span<char> lead() { return {front.data(), leadSize}; }
    std::span<char> entries() { return {front.data() + leadSize, entriesSize}; }
    std::span<char> tail() { return {back.data(), tailSize}; }
    std::span<char> records() { return {back.data() + tailSize, size_t(back.size()) - tailSize}; }
    uint8_t dataClass() const { return uint8_t(back[offsetof(_JobListAnswer, dataClass) - tailAt]); }
};

template <class Field>
void put(QByteArray& bytes, size_t offset, const Field& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

AnswerBytes answerOf(const AnswerPlan& plan, const std::array<uint8_t, givenEntries>& jobs, int answer) {
    AnswerBytes bytes;
    bytes.front = QByteArray(qsizetype(leadSize + entriesSize), '\0');
    put(bytes.front, offsetof(_JobListAnswer, version), _JobListAnswer::versionWord);
    // Each answer of the input a server time of its own, so that a time kept shows.
    put(bytes.front, offsetof(_JobListAnswer, serverTime), timeAt(serverSeconds + answer));
    put(bytes.front, offsetof(_JobListAnswer, count), plan.count);
    for (size_t i = 0; i < givenEntries; ++i) {
        const kqJ::_JobMinInfo entry = entryOf(jobs[i], plan.entryStatus[i], int(i));
        put(bytes.front, leadSize + i * sizeof entry, entry);
    }
    bytes.back = QByteArray(qsizetype(tailSize), '\0');
    put(bytes.back, 0, plan.jobCount);
    put(bytes.back, offsetof(_JobListAnswer, dataClass) - tailAt, plan.dataClass);
    for (int i = 0; i < plan.records(); ++i) bytes.back += recordOf(plan.recordJobs[i], plan.dataClass, answer);
    for (const FuzzPatch& patch : plan.patches)
        patch.applyTo({bytes.lead(), bytes.entries(), bytes.tail(), bytes.records()});
    return bytes;
}

// The zlib stream of the answer, with the faults the plan asks for.
void streamOf(const AnswerBytes& bytes, const AnswerPlan& plan, _KQ_DataBuffer& buffer) {
    const Piece first = rawDeflate(bytes.front.constData(), size_t(bytes.front.size()), false);
    const Piece& middle = zeroMiddle();
    const Piece last = rawDeflate(bytes.back.constData(), size_t(bytes.back.size()), true);
    uLong adler = adler32_combine(first.adler, middle.adler, z_off_t(middle.length));
    adler = adler32_combine(adler, last.adler, z_off_t(last.length));
    if (plan.faults & AnswerPlan::wrongCheckValue) adler ^= 1;

    QByteArray stream("\x78\x01", 2);
    for (const Piece* piece : {&first, &middle, &last})
        stream.append(piece->deflated.data(), qsizetype(piece->deflated.size()));
    for (const int shift : {24, 16, 8, 0}) stream.append(char(adler >> shift));
    stream.chop(qsizetype(plan.bytesCut()));
    if (plan.faults & AnswerPlan::byteAfterStream) stream.append('\0');
    buffer.append(stream.constData(), int(stream.size()));
}

// The size of the block and records sent, which a sound header announces.
uint32_t sizeSent(const AnswerBytes& bytes) { return uint32_t(tailAt + size_t(bytes.back.size())); }

// Whether the list must take the answer: read from the bytes sent, its version is the
// list's, its counts are not negative and make the size sent, which the header announces,
// and its stream is whole and right.
bool wellFormed(const AnswerBytes& bytes, const AnswerPlan& plan) {
    const char* const front = bytes.front.constData();
    const qint16 count = kqFieldAt<qint16>(front, offsetof(_JobListAnswer, count));
    const qint16 jobCount = kqFieldAt<qint16>(bytes.back.constData(), 0);
    if (kqFieldAt<quint16>(front, offsetof(_JobListAnswer, version)) != _JobListAnswer::versionWord || count < 0 ||
        jobCount < 0)
        return false;
    const size_t counted = sizeof(_JobListAnswer) + size_t(jobCount) * blockSize(bytes.dataClass());
    return counted == sizeSent(bytes) && plan.sizeOff == 0 && (plan.faults & AnswerPlan::faultBits) == 0;
}

// ---- What the list shows

// What the list holds of a job beyond its entry: its kind, the bytes of its record and the
// server time of the answer that last touched it.
struct Held {
    int kind = _JobList::dkNotHeld;
    QByteArray record;
    qint64 updated = 0;
    bool operator==(const Held&) const = default;
};

Held heldOf(_JobList& list, quint64 id) {
    const int kind = list.getJobDataType(id);
    const qint64 updated = list.getJobUpdatedTime(id).seconds;
    if (kind == _JobList::dkBasics) return {kind, bytesOf(*list.getJobBasic(id)), updated};
    if (kind == _JobList::dkSend) return {kind, bytesOf(*list.getJobSend(id)), updated};
    return {kind, {}, updated};
}

// Everything a script can read of the list: its generation, the server time of its last
// answer (as the request takes it and as scripts read it) and the local time it came, its
// entries in queue order (by their check value: up to 9.7 MB, copied for every answer, would cost more
// than the answer), the positions its filter shows, and what it holds of each listed job.
struct Shown {
    uint64_t generation = 0;
    qint64 serverTime = 0;
    qint64 serverTimeCopy = 0;
    qint64 localTime = 0;
    uLong entries = crc32(0, nullptr, 0);
    std::vector<int> filtered;
    std::map<quint64, Held> held;
    bool operator==(const Shown&) const = default;
};

Shown shownOf(_JobList& list) {
    Shown shown;
    shown.generation = list.generation();
    shown.serverTime = list.serverTime().seconds;
    shown.serverTimeCopy = list.serverTimeCopy().seconds;
    shown.localTime = list.localTime().seconds;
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
QByteArray settled(const char* bytes, uint8_t dataClass) {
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

// What a script must read after the list took the sound answer at localTime, from what was
// sent and what it showed before: the entries sent (the given ones, then zeros), texts
// clamped; the server time sent; the entries whose status has a bit of the filter's (all of
// them, no texts); and for each listed job the last record the answer brought of it, else
// what it held before, touched by the answer when it brought a record or the filter shows it.
Shown expectedAfter(const Shown& before, AnswerBytes& bytes, qint64 localTime) {
    const char* const front = bytes.front.constData();
    const uint8_t dataClass = bytes.dataClass();
    const size_t block = blockSize(dataClass);
    Shown expected;
    expected.generation = before.generation + 1;
    expected.serverTime = kqFieldAt<_kqTime>(front, offsetof(_JobListAnswer, serverTime)).seconds;
    expected.serverTimeCopy = expected.serverTime;
    expected.localTime = localTime;
    std::map<quint64, const char*> lastRecords;
    const std::span<char> records = bytes.records();
    for (size_t at = 0; block && at + block <= records.size(); at += block)
        lastRecords[kqFieldAt<quint64>(records.data() + at, offsetof(kqJ::_JobBasics, ID))] = records.data() + at;
    const int count = kqFieldAt<qint16>(front, offsetof(_JobListAnswer, count));
    for (int i = 0; i < count; ++i) {
        kqJ::_JobMinInfo entry;
        if (size_t(i) < givenEntries)
            std::memcpy(static_cast<void*>(&entry), front + leadSize + size_t(i) * sizeof entry, sizeof entry);
        entry.clampLengths();
        expected.entries = crc32(expected.entries, reinterpret_cast<const Bytef*>(&entry), sizeof entry);
        if (entry.statusFlags != 0) expected.filtered.push_back(i);
        if (!expected.held.contains(entry.ID)) {
            const auto record = lastRecords.find(entry.ID);
            const auto previous = before.held.find(entry.ID);
            if (record != lastRecords.end())
                expected.held.emplace(entry.ID,
                                      Held{dataClass == _JobList::jlSend ? _JobList::dkSend : _JobList::dkBasics,
                                           settled(record->second, dataClass), expected.serverTime});
            else
                expected.held.emplace(entry.ID, previous != before.held.end() ? previous->second
                                                                              : Held{_JobList::dkMinInfo, {}, 0});
        }
        Held& held = expected.held[entry.ID];
        if (entry.statusFlags != 0 && held.kind != _JobList::dkMinInfo) held.updated = expected.serverTime;
    }
    return expected;
}

// Offers the planned answer, the input's answer-th, to the list and checks what it shows after.
void offer(_JobList& list, const AnswerPlan& plan, int answer, Named& named) {
    const std::array<uint8_t, givenEntries> jobs = entryJobsOf(plan, named);
    noteNamed(named, plan, jobs);
    AnswerBytes bytes = answerOf(plan, jobs, answer);
    _KQ_DataBuffer buffer;
    streamOf(bytes, plan, buffer);

    _kqString<50> text;
    QString error;
    const Shown before = shownOf(list);
    _kqTime start, end;
    start.setCurrentTime();
    const bool taken = list.jobListReturn(buffer, sizeSent(bytes) + uint32_t(int32_t(plan.sizeOff)), text, error);
    end.setCurrentTime();
    if (taken != wellFormed(bytes, plan)) std::abort();
    const Shown after = shownOf(list);
    if (!taken) {
        if (!(after == before) || error.isEmpty()) std::abort();
        return;
    }
    // The local time of an answer is the time it was taken less a second.
    if (after.localTime < start.seconds - 1 || after.localTime > end.seconds - 1) std::abort();
    if (!(after == expectedAfter(before, bytes, after.localTime))) std::abort();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    static constexpr PlanField fields[] = {
        {offsetof(AnswerPlan, faults), 1, PlanField::oneOf, AnswerPlan::faultBits, 3},
        {offsetof(AnswerPlan, sizeOff), 1},
        {offsetof(AnswerPlan, dataClass), 1, PlanField::flip, 0x03},
        {offsetof(AnswerPlan, recordsSent), 1, PlanField::flip, 0x07},
        {offsetof(AnswerPlan, relist), 1, PlanField::flip, 0x01},
    };
    return mutatePlans(data, size, maxSize, seed, {0, sizeof(AnswerPlan), maxAnswers}, sizeof(AnswerPlan), fields);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _JobList list;
    FuzzInput input(data, size);
    Named named;
    for (int answers = 0; answers < maxAnswers && (answers == 0 || input.left() > 0); ++answers)
        offer(list, input.next<AnswerPlan>(), answers, named);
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
