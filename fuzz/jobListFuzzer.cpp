// Feeds bytes to the local job list as the content of a job-list answer. The input gives
// the head of the answer's first block (16 bytes), its tail (job count and data class,
// 4 bytes), its first eight entries (2,368 bytes) and then the job records that follow
// the block; the rest of the 15 MB block is zero. The list lives across inputs, so that
// answers update what earlier ones left. An answer refused leaves every byte the list
// shows as it was; an answer taken leaves each held record under its own job's ID.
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

// Everything a script can read of the list: its generation and, in queue order, each
// entry, what the list holds of its job and the bytes of that record.
QByteArray shownState(_JobList& list) {
    QByteArray state = QByteArray::number(qulonglong(list.generation()));
    for (int i = 0; i < list.getMaxJobs(); ++i) {
        const kqJ::_JobMinInfo* entry = list.getJobMinInfo_queue(i);
        const int kind = list.getJobDataType(entry->ID);
        state.append(reinterpret_cast<const char*>(entry), sizeof *entry).append(char(kind));
        if (kind == _JobList::dkBasics)
            state.append(reinterpret_cast<const char*>(list.getJobBasic(entry->ID)), sizeof(kqJ::_JobBasics));
        if (kind == _JobList::dkSend)
            state.append(reinterpret_cast<const char*>(list.getJobSend(entry->ID)), sizeof(kqJ::_JobSend));
    }
    return state;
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
    const QByteArray before = shownState(list);
    if (!list.jobListReturn(buffer, announced, text, error)) {
        if (shownState(list) != before || error.isEmpty()) std::abort();
    } else {
        for (int i = 0; i < list.getMaxJobs(); ++i) {
            const quint64 id = list.getJobMinInfo_queue(i)->ID;
            if (list.getJobDataType(id) >= _JobList::dkBasics && quint64(list.getJobBasic(id)->ID) != id) std::abort();
        }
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
