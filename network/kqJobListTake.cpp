// Taking a job-list answer that its check found whole: what the take needs is allocated
// first (prepareIntake), then the answer is read a second time, straight into the list. A
// listed job's record is rewritten in place; a job that gets its first record of the
// answer's kind takes one that a job no longer listed gave up, or a new one; records nobody
// takes are freed, and the memory they held goes back to the system. So an update of every
// job needs no second set of records, and a list that shrinks gives its memory back.

#include "kqLocalJobList.h"

#include "kqJobListStream.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr size_t entriesAt = offsetof(_JobListAnswer, entries);

// The node's record of the given kind.
template <class Record, class Node>
auto& recordOf(Node& node) {
    if constexpr (std::is_same_v<Record, kqJ::_JobSend>)
        return node.send;
    else
        return node.basics;
}

template <class Record>
constexpr int kindOf = std::is_same_v<Record, kqJ::_JobSend> ? _JobList::dkSend : _JobList::dkBasics;

// A record as the list keeps it: texts inside their capacities; a job held by its basics
// has the defaults of a new job's other parts in them.
void settle(kqJ::_JobBasics& basics) {
    basics.clampLengths();
    kqJ::_JobSend::setBasicsDefaults(basics);
    kqJ::_JobSend::clearBasicsInfo(basics);
}

void settle(kqJ::_JobSend& send) { send.clampLengths(); }

}  // namespace

void _JobList::prepareIntake(const Answer& answer, Intake& intake) {
    const size_t count = answer.listed.size();
    // An array of more than twice the entries goes, so that the list's memory follows its jobs.
    if (staging.capacity() > 2 * count) std::vector<kqJ::_JobMinInfo>().swap(staging);
    staging.resize(count);
    stagingPositions.clear();
    stagingPositions.reserve(count);
    for (size_t i = 0; i < count; ++i) stagingPositions.try_emplace(answer.listed[i], int(i));
    if (answer.dataClass == jlBasic) prepareRecords(answer, intake, intake.basicsPool);
    if (answer.dataClass == jlSend) prepareRecords(answer, intake, intake.sendPool);
}

// Counts the listed jobs whose records need a record of this kind (a job named by several
// records once), against the records of this kind that jobs no longer listed give up; the
// difference is allocated now.
template <class Record>
void _JobList::prepareRecords(const Answer& answer, Intake& intake, std::vector<std::unique_ptr<Record>>& pool) {
    std::vector<quint64> recorded = answer.recorded;
    std::sort(recorded.begin(), recorded.end());
    recorded.erase(std::unique(recorded.begin(), recorded.end()), recorded.end());
    size_t needed = 0;
    for (const quint64 id : recorded) {
        if (!stagingPositions.contains(id)) continue;
        const auto held = nodes.find(id);
        if (held == nodes.end())
            intake.newNodes.try_emplace(id);
        else if (recordOf<Record>(held->second))
            continue;
        ++needed;
    }
    size_t givenUp = 0;
    for (auto& [id, node] : nodes)
        if (!stagingPositions.contains(id) && recordOf<Record>(node)) ++givenUp;
    pool.reserve(std::max(needed, givenUp));
    while (pool.size() + givenUp < needed) pool.push_back(Record::create());
    nodes.reserve(nodes.size() + intake.newNodes.size());
}

void _JobList::takeAnswer(_JobListStream& stream, const Answer& answer, Intake& intake) {
    // The check read every byte of it whole: read again, the same bytes come alike.
    stream.rewind();
    stream.skip(entriesAt);
    stream.read(staging.data(), unsigned(staging.size() * sizeof(kqJ::_JobMinInfo)));
    stream.skip(int64_t(sizeof(_JobListAnswer) - entriesAt - staging.size() * sizeof(kqJ::_JobMinInfo)));
    for (kqJ::_JobMinInfo& entry : staging) entry.clampLengths();

    answerServerTime = answer.serverTime;
    answerServerTimeCopy = answer.serverTime;
    answerLocalTime.setCurrentTime(-1);
    ++listGeneration;
    minInfos.swap(staging);
    positions.swap(stagingPositions);
    if (staging.capacity() > 2 * minInfos.size()) std::vector<kqJ::_JobMinInfo>().swap(staging);

    if (answer.dataClass == jlBasic)
        takeRecords(stream, answer, intake, intake.basicsPool);
    else if (answer.dataClass == jlSend)
        takeRecords(stream, answer, intake, intake.sendPool);
    else
        std::erase_if(nodes, [this](const auto& entry) { return !isListed(entry.first); });
    refilter(true);
}

template <class Record>
void _JobList::takeRecords(_JobListStream& stream, const Answer& answer, Intake& intake,
                           std::vector<std::unique_ptr<Record>>& pool) {
    // Jobs no longer listed go; their records of this kind serve the jobs that need one.
    for (auto held = nodes.begin(); held != nodes.end();) {
        if (isListed(held->first)) {
            ++held;
            continue;
        }
        if (auto& record = recordOf<Record>(held->second)) pool.push_back(std::move(record));
        held = nodes.erase(held);
    }
    nodes.merge(intake.newNodes);
    Record* scratch = nullptr;  // made by the check for an answer with records
    if constexpr (std::is_same_v<Record, kqJ::_JobSend>)
        scratch = workSend.get();
    else
        scratch = workBasics.get();
    for (const quint64 id : answer.recorded) {
        const auto held = nodes.find(id);
        if (held == nodes.end()) {  // a job the answer does not list
            stream.read(scratch, sizeof(Record));
            continue;
        }
        JobNode& node = held->second;
        auto& record = recordOf<Record>(node);
        if (!record) {
            node.send.reset();
            node.basics.reset();
            record = std::move(pool.back());
            pool.pop_back();
        }
        stream.read(record.get(), sizeof(Record));
        settle(*record);
        node.kind = kindOf<Record>;
        node.updateTime = answer.serverTime;
    }
}
