// Taking over a full client-list answer and a full job-list answer, each against a
// memcpy of the same bytes. Prints the time ratio of each pair after the runs.
#include "records/kqClientList.h"
#include "records/kqJobList.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// A full ClientMulti answer: every client and connector in use, in a shuffled order.
std::vector<char> fullClientAnswer(unsigned seed) {
    auto answer = _ClientMultiAnswer::create();
    answer->entryCount = _ClientMultiAnswer::entryCapacity;
    answer->clientCount = _ClientMultiAnswer::clientCapacity;
    answer->connectorCount = _ClientMultiAnswer::connectorCapacity;
    std::vector<quint16> order;
    for (int i = 0; i < _ClientMultiAnswer::clientCapacity; ++i) order.push_back(quint16(i));
    for (int i = 0; i < _ClientMultiAnswer::connectorCapacity; ++i)
        order.push_back(quint16(_ClientMultiAnswer::connectorBase + i));
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::copy(order.begin(), order.end(), answer->order);
    for (auto& client : answer->clients) client.basic.name = "render-node-0001";
    for (auto& connector : answer->connectors) connector.basic.name = "cloud";
    std::vector<char> bytes(sizeof *answer);
    std::memcpy(bytes.data(), static_cast<const void*>(answer.get()), bytes.size());
    return bytes;
}

// A full job-list answer: as many entries as the count can say.
std::vector<char> fullJobAnswer() {
    auto answer = _JobListAnswer::create();
    answer->count = std::numeric_limits<qint16>::max();
    for (int i = 0; i < answer->count; ++i) {
        answer->entries[i].ID = quint64(i) << 24;
        answer->entries[i].userName = "artist";
        answer->entries[i].companyProjectName = "project";
    }
    std::vector<char> bytes(sizeof *answer);
    std::memcpy(bytes.data(), static_cast<const void*>(answer.get()), bytes.size());
    return bytes;
}

void memcpyOf(benchmark::State& state, const std::vector<char>& source) {
    std::vector<char> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

// Two answers whose orders differ, taken in turn, so that every take-over also
// rebuilds the entry table.
void clientListTakeOver(benchmark::State& state) {
    const std::vector<char> answers[] = {fullClientAnswer(1), fullClientAnswer(2)};
    _ClientList list;
    QString error;
    int turn = 0;
    for (auto _ : state) {
        const std::vector<char>& answer = answers[turn ^= 1];
        if (list.copyFromAnswer(answer.data(), qint64(answer.size()), true, error) == _ClientList::Update::rejected)
            state.SkipWithError(error.toStdString().c_str());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answers[0].size()));
}

void clientListMemcpy(benchmark::State& state) { memcpyOf(state, fullClientAnswer(1)); }

void jobListTakeOver(benchmark::State& state) {
    const std::vector<char> bytes = fullJobAnswer();
    auto answer = _JobListAnswer::create();
    QString error;
    for (auto _ : state) {
        kqCopyRecordFromBytes(*answer, bytes.data(), int64_t(bytes.size()));
        if (!answer->acceptFromWire(error)) state.SkipWithError(error.toStdString().c_str());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void jobListMemcpy(benchmark::State& state) { memcpyOf(state, fullJobAnswer()); }

// Keeps each run's time so that the pairs can be compared once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, const char*> pairs[] = {{"clientList/takeOver", "clientList/memcpy"},
                                                         {"jobList/takeOver", "jobList/memcpy"}};
    benchmark::RegisterBenchmark(pairs[0].first, clientListTakeOver)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(pairs[0].second, clientListMemcpy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(pairs[1].first, jobListTakeOver)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(pairs[1].second, jobListMemcpy)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, reference] : pairs)
        if (reporter.times.count(ours) && reporter.times.count(reference))
            std::printf("ratio %s / %s: %.2f\n", ours, reference, reporter.times[ours] / reporter.times[reference]);
    benchmark::Shutdown();
    return 0;
}
