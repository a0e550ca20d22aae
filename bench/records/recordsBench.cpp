// Taking over a full client-list answer and a full job-list answer, each against a
// memcpy of the same bytes.

#include "kqBenchTiming.h"
#include "records/kqClientList.h"
#include "records/kqJobList.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int runs = 15;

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

// A copy of the same bytes into a buffer made once.
class Memcpy {
public:
    explicit Memcpy(const std::vector<char>& source) : source_(source), target_(source.size()) {}
    void operator()() {
        std::memcpy(target_.data(), source_.data(), source_.size());
        asm volatile("" : : "r"(target_.data()) : "memory");
    }

private:
    const std::vector<char>& source_;
    std::vector<char> target_;
};

void compare(const char* work, auto&& takeOver, const std::vector<char>& answer) {
    Memcpy copy(answer);
    const int repeats = repeatsFilling(0.02, copy);
    printBench(work, alternate(runs, takeOver, copy, repeats), "memcpy of the same bytes");
}

}  // namespace

int main() {
    // Two answers whose orders differ, taken in turn, so that every take-over also
    // rebuilds the entry table.
    const std::vector<char> clientAnswers[] = {fullClientAnswer(1), fullClientAnswer(2)};
    _ClientList clients;
    QString error;
    int turn = 0;
    compare("client list, full answer", [&] {
        const std::vector<char>& answer = clientAnswers[turn ^= 1];
        if (clients.copyFromAnswer(answer.data(), qint64(answer.size()), true, error) == _ClientList::Update::rejected)
            std::abort();
    }, clientAnswers[0]);

    const std::vector<char> jobBytes = fullJobAnswer();
    auto jobAnswer = _JobListAnswer::create();
    compare("job list, full answer", [&] {
        kqCopyRecordFromBytes(*jobAnswer, jobBytes.data(), int64_t(jobBytes.size()));
        if (!jobAnswer->acceptFromWire(error)) std::abort();
    }, jobBytes);
    return 0;
}
