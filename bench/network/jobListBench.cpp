// The local job list taking a job-list answer, against zlib inflating the same stream into
// one buffer of its whole size (the floor: nothing can hold the answer faster than it can
// be inflated into memory):
// - a full update of 30,000 jobs with their basics into an empty list, warm: the list's
//   nodes from memory the allocator kept, the buffer made and touched once;
// - the same with fresh memory: the allocator gives its free memory back before each run,
//   so every node comes fresh from the system, and the buffer is mapped anew each run;
// - an incremental update of 10 changed jobs in a list of 30,000.
// Both sides run in this process, timed as its CPU time (page faults included). Beside
// the times: the memory the full list holds, as the allocator counts it.

#include "kqBenchTiming.h"
#include "kqDataBuffer.h"
#include "kqLocalJobList.h"
#include "kqStringQt.h"
#include "records/kqJobBasics.h"
#include "records/kqJobList.h"
#include "records/kqJobSend.h"

#include <QString>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <sys/mman.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int jobCount = 30000;
constexpr int changedJobs = 10;
constexpr int runs = 5;

quint64 jobID(int i) { return 0x0001000000000000ull + quint64(i) * 977; }

// A compressed job-list answer built piece by piece, so that the 900 MB it inflates to
// never sit in memory at once.
class AnswerStream {
public:
    AnswerStream() {
        deflateInit(&stream, 3);
        chunk.resize(1 << 20);
    }
    ~AnswerStream() { deflateEnd(&stream); }

    void add(const void* bytes, size_t n, bool last = false) {
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
        stream.avail_in = uInt(n);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && stream.avail_in > 0));
    }

    std::vector<char> compressed;

private:
    z_stream stream{};
    std::vector<char> chunk;
};

// Basics as a submission leaves them: names and paths filled, the rest zero.
void fillBasics(kqJ::_JobBasics& basics, int i) {
    basics.kqClearBasics();
    basics.ID = jobID(i);
    const QString n = QString::number(i);
    basics.sceneName = _kqString<500>(QStringLiteral("\\\\fileserver\\projects\\forest\\scenes\\shot") + n + ".mb");
    basics.imageDir = _kqString<500>(QStringLiteral("\\\\fileserver\\projects\\forest\\images\\shot") + n);
    basics.imageFileName = _kqString<250>(QStringLiteral("shot") + n + "_beauty.####");
    basics.imageExtension = _kqString<25>(QStringLiteral(".exr"));
    basics.camera = _kqString<150>(QStringLiteral("renderCam"));
    basics.imageWidth = 1920;
    basics.imageHeight = 1080;
}

// The answer of a queue of 30,000 jobs with the basics of `changed` jobs.
std::vector<char> jobListAnswer(const std::vector<int>& changed) {
    auto head = _JobListAnswer::create();
    head->serverTime.setCurrentTime();
    head->count = jobCount;
    for (int i = 0; i < jobCount; ++i) {
        kqJ::_JobMinInfo& entry = head->entries[i];
        entry.ID = jobID(i);
        entry.statusFlags = kqJ::_JobMinInfo::isRendering;
        entry.userName = _kqString<25>(QStringLiteral("artist%1").arg(i % 40));
        entry.companyProjectName = _kqString<50>(QStringLiteral("forest"));
        entry.rendererName = _kqString<25>(QStringLiteral("Maya"));
    }
    head->jobCount = qint16(changed.size());
    head->dataClass = _JobList::jlBasic;
    AnswerStream stream;
    stream.add(head.get(), sizeof *head, changed.empty());
    const auto basics = kqJ::_JobBasics::create();
    for (size_t k = 0; k < changed.size(); ++k) {
        fillBasics(*basics, changed[k]);
        stream.add(basics.get(), sizeof *basics, k + 1 == changed.size());
    }
    return std::move(stream.compressed);
}

void load(_KQ_DataBuffer& buffer, const std::vector<char>& answer) {
    buffer.allocate(int(answer.size()));
    std::memcpy(buffer.data(), answer.data(), answer.size());
    buffer.dataSize = int(answer.size());
}

// zlib's inflate of the whole stream into `out`, which holds all of it.
void inflateInto(const std::vector<char>& answer, Bytef* out, size_t size) {
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(answer.data()));
    stream.avail_in = uInt(answer.size());
    stream.next_out = out;
    stream.avail_out = uInt(size);
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        std::fprintf(stderr, "inflate failed: %d\n", result);
        std::exit(1);
    }
}

// The whole size a stream inflates to.
size_t inflatedSize(const std::vector<char>& answer) {
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(answer.data()));
    stream.avail_in = uInt(answer.size());
    static std::array<Bytef, 1 << 16> window;
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = window.data();
        stream.avail_out = uInt(window.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const size_t size = stream.total_out;
    inflateEnd(&stream);
    return size;
}

// A buffer of fresh pages from the system, given back when it goes.
class FreshBuffer {
public:
    explicit FreshBuffer(size_t size) : size_(size) {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %zu bytes\n", size);
            std::exit(1);
        }
        bytes_ = static_cast<Bytef*>(block);
    }
    ~FreshBuffer() { munmap(bytes_, size_); }
    FreshBuffer(const FreshBuffer&) = delete;
    FreshBuffer& operator=(const FreshBuffer&) = delete;

    Bytef* bytes() const { return bytes_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    Bytef* bytes_;
};

// Bytes the allocator has handed out and not taken back, small blocks and mapped ones.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The answer in the buffer, announced with its whole inflated size.
bool take(_JobList& list, _KQ_DataBuffer& buffer, size_t inflated) {
    _kqString<50> text;
    QString error;
    if (list.jobListReturn(buffer, uint32_t(inflated), text, error)) return true;
    std::fprintf(stderr, "jobListReturn failed: %s\n", qPrintable(error));
    return false;
}

}  // namespace

int main() {
    // The allocator keeps what the list frees (its nodes and tables) for the next list, as a
    // long-running script's process does, unless told to give it back (malloc_trim).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);

    std::vector<int> all(jobCount);
    for (int i = 0; i < jobCount; ++i) all[size_t(i)] = i;
    std::vector<int> some;
    for (int k = 0; k < changedJobs; ++k) some.push_back(k * (jobCount / changedJobs) + 7);
    const std::vector<char> full = jobListAnswer(all);
    const std::vector<char> incremental = jobListAnswer(some);
    const size_t fullSize = inflatedSize(full), incrementalSize = inflatedSize(incremental);
    std::printf("answers: full %.1f MB (%.1f MB inflated), incremental %.1f MB compressed\n", full.size() / 1e6,
                fullSize / 1e6, incremental.size() / 1e6);

    _KQ_DataBuffer buffer;
    load(buffer, full);
    const auto fullUpdate = [&](size_t* listBytes = nullptr, unsigned* listEstimate = nullptr) {
        auto empty = std::make_unique<_JobList>();
        const size_t before = heapInUse();
        const double seconds = cpuSecondsOf([&] {
            if (!take(*empty, buffer, fullSize)) std::exit(1);
        });
        if (listBytes) *listBytes = heapInUse() - before;
        if (listEstimate) *listEstimate = empty->memoryUsed();
        return seconds;  // freeing the list is not timed
    };

    // Warm: one untimed run of each side first.
    FreshBuffer warmBuffer(fullSize);
    fullUpdate();
    inflateInto(full, warmBuffer.bytes(), warmBuffer.size());
    Comparison warm;
    size_t listBytes = 0;
    unsigned listEstimate = 0;
    for (int run = 0; run < runs; ++run) {
        warm.ours.add(fullUpdate(&listBytes, &listEstimate));
        warm.reference.add(cpuSecondsOf([&] { inflateInto(full, warmBuffer.bytes(), warmBuffer.size()); }));
    }
    printBench("full update, 30,000 jobs, warm", warm, "zlib inflate of the same stream into one buffer");
    std::printf("memory of the list after the full update: %.1f MB (at most 1,000 MB; the estimate scripts see: "
                "%.1f MB)\n",
                listBytes / 1e6, listEstimate / 1e6);

    Comparison fresh;
    for (int run = 0; run < runs; ++run) {
        malloc_trim(0);
        fresh.ours.add(fullUpdate());
        const FreshBuffer freshBuffer(fullSize);
        fresh.reference.add(cpuSecondsOf([&] { inflateInto(full, freshBuffer.bytes(), freshBuffer.size()); }));
    }
    printBench("full update, 30,000 jobs, fresh memory", fresh, "the same into freshly mapped memory");

    _JobList list;
    if (!take(list, buffer, fullSize)) return 1;
    load(buffer, incremental);
    std::vector<Bytef> incrementalBuffer(incrementalSize);
    const Comparison incrementalUpdate = alternate(
        runs * 3,
        [&] {
            if (!take(list, buffer, incrementalSize)) std::exit(1);
        },
        [&] { inflateInto(incremental, incrementalBuffer.data(), incrementalBuffer.size()); });
    printBench("incremental update, 10 of 30,000", incrementalUpdate, "zlib inflate of the same stream into one buffer");
    return 0;
}
