// The local job list taking a job-list answer: a full update of 30,000 jobs with their
// basics into an empty list, and an incremental update of 10 changed jobs in a list of
// 30,000, each against zlib's inflate of the same stream (the floor: nothing can take the
// answer faster than it can be inflated). Beside the times: the memory the full list
// holds, as the allocator counts it.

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

// zlib's inflate of the whole stream into a small window that is overwritten again and again.
void inflateOnly(const std::vector<char>& answer) {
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
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        std::fprintf(stderr, "inflate failed: %d\n", result);
        std::exit(1);
    }
}

// Touching as much memory as the nodes of a full list take, fresh from the system: what
// the first full update pays on top of the later ones.
double freshMemorySeconds() {
    const size_t size = size_t(jobCount) * sizeof(kqJ::_JobBasics);
    return secondsOf([size] {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return;
        std::memset(block, 1, size);
        munmap(block, size);
    });
}

// Bytes the allocator has handed out and not taken back, small blocks and mapped ones.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool take(_JobList& list, _KQ_DataBuffer& buffer) {
    _kqString<50> text;
    QString error;
    if (list.jobListReturn(buffer, text, error)) return true;
    std::fprintf(stderr, "jobListReturn failed: %s\n", qPrintable(error));
    return false;
}

}  // namespace

int main() {
    std::vector<int> all(jobCount);
    for (int i = 0; i < jobCount; ++i) all[size_t(i)] = i;
    std::vector<int> some;
    for (int k = 0; k < changedJobs; ++k) some.push_back(k * (jobCount / changedJobs) + 7);
    const std::vector<char> full = jobListAnswer(all);
    const std::vector<char> incremental = jobListAnswer(some);
    std::printf("answers: full %.1f MB, incremental %.1f MB compressed\n", full.size() / 1e6, incremental.size() / 1e6);

    RunTimes freshMemory;
    freshMemory.add(freshMemorySeconds());
    _KQ_DataBuffer buffer;
    load(buffer, full);
    // Into an empty list: every job gets its node (30,000 x 29 KB). Freeing the list is not
    // timed. The first run takes its memory fresh from the system, the later ones get
    // what the allocator kept; where first touches of memory are slow (virtual machines)
    // the first run shows it.
    Comparison fullUpdate;
    size_t listBytes = 0;
    unsigned listEstimate = 0;
    for (int run = 0; run < runs; ++run) {
        auto empty = std::make_unique<_JobList>();
        const size_t before = heapInUse();
        fullUpdate.ours.add(secondsOf([&] {
            if (!take(*empty, buffer)) std::exit(1);
        }));
        listBytes = heapInUse() - before;
        listEstimate = empty->memoryUsed();
        fullUpdate.reference.add(secondsOf([&] { inflateOnly(full); }));
    }
    printBench("full update, 30,000 jobs", fullUpdate, "zlib inflate of the same stream");
    std::printf("memory of the list after the full update: %.1f MB (at most 1,000 MB; the estimate scripts see: "
                "%.1f MB)\n",
                listBytes / 1e6, listEstimate / 1e6);
    RunTimes firstRun;
    firstRun.add(fullUpdate.ours.first());
    printBench("  the same, first run", firstRun, "touching the nodes' new memory", freshMemory);

    _JobList list;
    if (!take(list, buffer)) return 1;
    load(buffer, incremental);
    const Comparison incrementalUpdate = alternate(
        runs * 3,
        [&] {
            if (!take(list, buffer)) std::exit(1);
        },
        [&] { inflateOnly(incremental); });
    printBench("incremental update, 10 of 30,000", incrementalUpdate, "zlib inflate of the same stream");
    return 0;
}
