// The local job list taking job-list answers, against zlib inflating the same streams:
// - the first list of 30,000 jobs with their basics into an empty list, its records fresh
//   from the system, against inflating the stream into freshly mapped memory, and into a
//   buffer made and touched once;
// - an incremental update of 10 changed jobs in a list of 30,000;
// - an update that brings the full record of every one of 30,000 jobs into the list that
//   holds them, against the first list of the same jobs: time, and the peak resident set
//   above the process's size before the first list;
// - the refusal of an answer of 32,767 full records whose stream ends at 90 % of its
//   announced size, against inflating the same bytes through a 64 KB window: time, and its
//   peak resident set against the size of the answer as it travelled;
// - a list of 3 jobs after the 30,000 full records: the resident set it leaves.
// Both sides run in this process; times are its CPU time (page faults included), resident
// sets come from /proc/self/status (the peak reset through /proc/self/clear_refs).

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
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int jobCount = 30000;
constexpr int largestJobCount = 32767;
constexpr int changedJobs = 10;
constexpr int runs = 5;

quint64 jobID(int i) { return 0x0001000000000000ull + quint64(i) * 977; }

// A compressed job-list answer built piece by piece, so that the gigabytes it inflates to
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

// A compressed answer and the size it inflates to.
struct Answer {
    std::vector<char> compressed;
    size_t inflated = 0;
};

// The answer of a queue of `listed` jobs with the records of the `changed` jobs, as basics
// (class 1) or full records (class 3).
Answer jobListAnswer(int listed, const std::vector<int>& changed, uint8_t dataClass) {
    auto head = _JobListAnswer::create();
    head->serverTime.setCurrentTime();
    head->count = qint16(listed);
    for (int i = 0; i < listed; ++i) {
        kqJ::_JobMinInfo& entry = head->entries[i];
        entry.ID = jobID(i);
        entry.statusFlags = kqJ::_JobMinInfo::isRendering;
        entry.userName = _kqString<25>(QStringLiteral("artist%1").arg(i % 40));
        entry.companyProjectName = _kqString<50>(QStringLiteral("forest"));
        entry.rendererName = _kqString<25>(QStringLiteral("Maya"));
    }
    head->jobCount = qint16(changed.size());
    head->dataClass = dataClass;
    AnswerStream stream;
    stream.add(head.get(), sizeof *head, changed.empty());
    const auto send = kqJ::_JobSend::create();
    const size_t recordSize = dataClass == _JobList::jlSend ? sizeof(kqJ::_JobSend) : sizeof(kqJ::_JobBasics);
    for (size_t k = 0; k < changed.size(); ++k) {
        fillBasics(send->basics, changed[k]);
        stream.add(send.get(), recordSize, k + 1 == changed.size());
    }
    return {std::move(stream.compressed), sizeof *head + changed.size() * recordSize};
}

std::vector<int> firstJobs(int n) {
    std::vector<int> jobs(size_t(n), 0);
    for (int i = 0; i < n; ++i) jobs[size_t(i)] = i;
    return jobs;
}

// The answer of `listed` jobs with the records of the first `recorded`, named on stdout.
Answer describedAnswer(const char* what, int listed, int recorded, uint8_t dataClass) {
    Answer answer = jobListAnswer(listed, firstJobs(recorded), dataClass);
    std::printf("answer of %s: %.1f MB (%.1f MB inflated)\n", what, answer.compressed.size() / 1e6,
                answer.inflated / 1e6);
    return answer;
}

void load(_KQ_DataBuffer& buffer, const std::vector<char>& bytes) {
    buffer.allocate(int(bytes.size()));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    buffer.dataSize = int(bytes.size());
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

// zlib's inflate of the stream, as far as its bytes go, through a 64 KB window.
void inflateThroughWindow(const std::vector<char>& bytes) {
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    static std::array<Bytef, 1 << 16> window;
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = window.data();
        stream.avail_out = uInt(window.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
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

// The answer in the buffer, announced with its whole inflated size.
bool take(_JobList& list, _KQ_DataBuffer& buffer, size_t inflated) {
    _kqString<50> text;
    QString error;
    if (list.jobListReturn(buffer, uint32_t(inflated), text, error)) return true;
    std::fprintf(stderr, "jobListReturn failed: %s\n", qPrintable(error));
    return false;
}

// ---- Resident sets

// A field of /proc/self/status in MB ("VmRSS": the resident set; "VmHWM": its peak).
double statusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
    return 0;
}

// The peak starts again from the present resident set.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// ---- The works

void firstListOfBasics() {
    const Answer full = describedAnswer("30,000 jobs with basics", jobCount, jobCount, _JobList::jlBasic);
    _KQ_DataBuffer buffer;
    load(buffer, full.compressed);
    const auto firstList = [&] {
        malloc_trim(0);  // nothing left of the last list: its records come fresh from the system
        auto empty = std::make_unique<_JobList>();
        return cpuSecondsOf([&] {
            if (!take(*empty, buffer, full.inflated)) std::exit(1);
        });  // freeing the list is not timed
    };
    FreshBuffer warmBuffer(full.inflated);
    firstList();
    inflateInto(full.compressed, warmBuffer.bytes(), warmBuffer.size());
    Comparison fresh, warm;
    for (int run = 0; run < runs; ++run) {
        fresh.ours.add(firstList());
        const FreshBuffer freshBuffer(full.inflated);
        fresh.reference.add(cpuSecondsOf([&] { inflateInto(full.compressed, freshBuffer.bytes(), freshBuffer.size()); }));
        warm.ours.add(firstList());
        warm.reference.add(cpuSecondsOf([&] { inflateInto(full.compressed, warmBuffer.bytes(), warmBuffer.size()); }));
    }
    printBench("first list, 30,000 jobs with basics", fresh, "zlib inflate of the same stream into fresh memory");
    printBench("first list, 30,000 jobs with basics", warm, "the same into a buffer touched before");

    std::vector<int> some;
    for (int k = 0; k < changedJobs; ++k) some.push_back(k * (jobCount / changedJobs) + 7);
    const Answer incremental = jobListAnswer(jobCount, some, _JobList::jlBasic);
    _JobList list;
    if (!take(list, buffer, full.inflated)) std::exit(1);
    load(buffer, incremental.compressed);
    std::vector<Bytef> incrementalBuffer(incremental.inflated);
    const Comparison update = alternate(
        runs * 3,
        [&] {
            if (!take(list, buffer, incremental.inflated)) std::exit(1);
        },
        [&] { inflateInto(incremental.compressed, incrementalBuffer.data(), incrementalBuffer.size()); });
    printBench("incremental update, 10 of 30,000", update, "zlib inflate of the same stream into one buffer");
}

void updateOfFullRecords() {
    const Answer full = describedAnswer("30,000 jobs with full records", jobCount, jobCount, _JobList::jlSend);
    _KQ_DataBuffer buffer;
    load(buffer, full.compressed);
    Comparison times;
    RunTimes updatePeak, firstPeak;
    auto list = std::make_unique<_JobList>();
    for (int run = 0; run < runs; ++run) {
        list = std::make_unique<_JobList>();
        malloc_trim(0);  // nothing left of the last list
        const double before = statusMB("VmRSS");
        resetPeak();
        times.reference.add(cpuSecondsOf([&] {
            if (!take(*list, buffer, full.inflated)) std::exit(1);
        }));
        firstPeak.add(statusMB("VmHWM") - before);
        resetPeak();
        times.ours.add(cpuSecondsOf([&] {
            if (!take(*list, buffer, full.inflated)) std::exit(1);
        }));
        updatePeak.add(statusMB("VmHWM") - before);
    }
    printBench("update of 30,000 full records", times, "the first list of the same jobs");
    printMemoryBench("update of 30,000 full records, peak resident set", updatePeak, "the first list's", firstPeak);

    // The list shrinks to 3 jobs: the memory of the others goes back.
    const double held = statusMB("VmRSS");
    const Answer three = jobListAnswer(3, {}, _JobList::jlSend);
    load(buffer, three.compressed);
    const double seconds = cpuSecondsOf([&] {
        if (!take(*list, buffer, three.inflated)) std::exit(1);
    });
    std::printf("a list of 3 jobs after 30,000 full records: resident set %.0f MB, before it %.0f MB; %.0f ms\n",
                statusMB("VmRSS"), held, seconds * 1e3);
}

void refusalOfACutAnswer() {
    const Answer largest =
        describedAnswer("32,767 jobs with full records", largestJobCount, largestJobCount, _JobList::jlSend);
    const std::vector<char> cut(largest.compressed.begin(),
                                largest.compressed.begin() + ptrdiff_t(largest.compressed.size() * 9 / 10));
    // Each run receives the answer anew, as a request does: the peak counts its bytes.
    _KQ_DataBuffer buffer;
    _JobList list;
    Comparison times;
    RunTimes peak, travelled;
    for (int run = 0; run < runs; ++run) {
        buffer.freeData();
        malloc_trim(0);  // the last run's bytes leave the resident set
        const double before = statusMB("VmRSS");
        resetPeak();
        load(buffer, cut);
        _kqString<50> text;
        QString error;
        bool taken = false;
        times.ours.add(cpuSecondsOf([&] { taken = list.jobListReturn(buffer, uint32_t(largest.inflated), text, error); }));
        peak.add(statusMB("VmHWM") - before);
        travelled.add(double(cut.size()) / (1 << 20));
        if (taken || list.getMaxJobs() != 0) {
            std::fprintf(stderr, "the cut answer was taken\n");
            std::exit(1);
        }
        times.reference.add(cpuSecondsOf([&] { inflateThroughWindow(cut); }));
    }
    printBench("refusal of 32,767 full records cut at 90 %", times,
               "zlib inflate of the same bytes through a 64 KB window");
    printMemoryBench("refusal of 32,767 full records cut at 90 %, peak resident set", peak, "the answer as it travelled",
                travelled);
}

}  // namespace

int main() {
    firstListOfBasics();
    updateOfFullRecords();
    refusalOfACutAnswer();
    return 0;
}
