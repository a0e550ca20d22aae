/*
 * Merges job-list answers into the list and serves its filter and lookups. jobListReturn runs the
 * check, then allocates everything the intake needs, and only then takes the answer. A broken
 * answer or an allocation failure therefore leaves minInfos and nodes untouched. refilter rebuilds
 * the filtered positions and moves nextRequestTime, which the next job-list request sends as its
 * last update. ID lookups go through positions and nodes. A job with no entry or node is served
 * from the spare min info or the spare full record, and each such lookup resets that spare.
 */
#include "kqLocalJobList.h"

#include "kqJobListStream.h"
#include "kqPlatformMemory.h"
#include "kqStringQt.h"

#include <QStringView>
#include <algorithm>
#include <new>

namespace {

// Bytes counted per node by memoryUsed, whatever the node's kind; a flat figure, not measured.
constexpr unsigned nodeMemoryEstimate = 77500;

// Label for the function text; an unknown class gives an empty label, so the text runs straight
// from the min-info count to the job count.
QString classText(uint8_t dataClass) {
    switch (dataClass) {
    case _JobList::jlMinInfo: return QStringLiteral("minInfoClass:");
    case _JobList::jlBasic: return QStringLiteral("basicClass:");
    case _JobList::jlNoClientData: return QStringLiteral("noClientClass:");
    case _JobList::jlSend: return QStringLiteral("sendClass:");
    default: return QString();
    }
}

// Only the first length units of the stored text take part in a comparison; units beyond them in
// the array are never read.
template <int N>
QStringView view(const _kqString<N>& text) {
    return QStringView(text.units, text.length);
}

// Equal without regard to case; an empty filter lets every text pass.
template <int N>
bool matchesFilter(const QString& filter, const _kqString<N>& text) {
    return filter.isEmpty() || view(text).compare(filter, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The spare full record exists from construction on, so getJobSend and getJobBasic can always hand
// out a non-null pointer.
_JobList::_JobList() : spareSend(kqJ::_JobSend::create()) {}

// A list that held records gives their memory back to the system when it goes.
_JobList::~_JobList() {
    if (nodes.empty()) return;
    // The nodes are cleared first, so their records are freed before returnFreedMemory runs and
    // their memory can go back with it.
    nodes.clear();
    kqPlatform::returnFreedMemory();
}

void _JobList::setFilter(const QString& user, const QString& project, const QString& renderApp, const QString& contains,
                         uint8_t statusFlags) {
    // Stored lower-cased; passesFilter compares without regard to case, and this lower-cased form
    // is what the filter getters hand to the next job-list request.
    this->user = user.toLower();
    this->project = project.toLower();
    this->renderApp = renderApp.toLower();
    this->contains = contains.toLower();
    this->statusFlags = statusFlags;
    // false: the request time is not set to the answer's time but may move back to an older update
    // time of a job the new filter now shows, so the next request asks again for what changed
    // since then.
    refilter(false);
}

bool _JobList::jobListReturn(_KQ_DataBuffer& buffer, uint32_t announcedSize, _kqString<50>& functionText,
                             QString& errorText) {
    _JobListStream stream(buffer);
    Answer answer;
    {
        Intake intake;
        // The try covers only the check and the preparation; takeAnswer runs outside it because
        // everything it needs is already allocated, so a bad_alloc can only come before the list
        // changes.
        try {
            if (!checkAnswer(stream, announcedSize, answer, errorText)) return false;
            prepareIntake(answer, intake);
        } catch (const std::bad_alloc&) {
            // jobCount is whatever the check had read when memory ran out, 0 if it had read no
            // head yet.
            errorText =
                QStringLiteral("jobListReturn: No memory left for the records of %1 jobs").arg(answer.jobCount);
            return false;
        }
        takeAnswer(stream, answer, intake);
    }  // records that no job took go with the intake
    kqPlatform::returnFreedMemory();
    // Example: 1,200 entries after taking a basics answer with a job count of 35 give "joblist
    // Mininfo:1200  basicClass:35".
    functionText = _kqString<50>(QStringLiteral("joblist Mininfo:%1  ").arg(minInfos.size()) +
                                 classText(answer.dataClass) + QString::number(answer.jobCount));
    return true;
}

// Null when the list holds nothing of the job beyond its min info.
const _JobList::JobNode* _JobList::node(quint64 id) const {
    const auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

bool _JobList::passesFilter(const kqJ::_JobMinInfo& job, const JobNode* node, const kqJ::_ContainsTerms& terms,
                            const _kqString<50>& term) const {
    // The filters are cut to the widths of the job's fields (25, 50, 25), the widths
    // requestJobList sends, so a longer filter still equals a job text that holds its first units.
    if (!matchesFilter(user.left(25), job.userName) || !matchesFilter(project.left(50), job.companyProjectName) ||
        !matchesFilter(renderApp.left(25), job.rendererName))
        return false;
    // A job passes only when one of its status bits is in the filter's flags; with the default 255
    // any job with a bit set passes, and a job with no bit set never does.
    if ((job.statusFlags & statusFlags) == 0) return false;
    // The term is first looked for in the job's upper-cased ID text; only when that fails is the
    // held record searched, so a job held as min info alone can pass on its ID only.
    if (term.isEmpty() || job.IDstr().toUpper().contains(view(term))) return true;
    return node && node->matchesContains(terms);
}

bool _JobList::JobNode::matchesContains(const kqJ::_ContainsTerms& terms) const {
    static const kqJ::_ContainsTerms noTerms;
    if (send) return send->matchesContainsFilter(noTerms, terms);
    // A basics-only node is paired with the default submit settings, standing for a full record
    // reset to its defaults; the term set goes in second and an empty set first in both calls.
    return kqJ::_JobSend::matchesContainsFilter(*basics, kqJ::_JobSend::defaultSubmit(), noTerms, terms);
}

void _JobList::refilter(bool newAnswer) {
    filtered.clear();
    try {
        filtered.reserve(minInfos.size());
    } catch (const std::bad_alloc&) {
        // When the positions cannot be reserved, the filtered list stays empty with its memory
        // released and the request time is left as it was, so scripts see no jobs until the next
        // refilter.
        filtered.shrink_to_fit();
        return;
    }
    // With a new answer the request time starts from the answer's server time and every shown node
    // is stamped with it; without one the loop can only lower the request time.
    if (newAnswer) nextRequestTime = answerServerTime;

    kqJ::_ContainsTerms terms;
    // Upper-cased, then cut to the 75 units a request carries and then to the length the term
    // search takes.
    const QString term = contains.toUpper().left(75).left(kqJ::_ContainsTerms::termLength);
    terms.add(term);
    const _kqString<50> wideTerm(term);
    for (int i = 0; i < int(minInfos.size()); ++i) {
        const kqJ::_JobMinInfo& job = minInfos[size_t(i)];
        const auto found = nodes.find(job.ID);
        JobNode* jobNode = found == nodes.end() ? nullptr : &found->second;
        if (!passesFilter(job, jobNode, terms, wideTerm)) continue;
        filtered.push_back(i);
        if (!jobNode) continue;
        // Example: with a request time of 1000 and a newly shown node updated at 940, the request
        // time moves back to 940.
        if (newAnswer)
            jobNode->updateTime = answerServerTime;
        else if (jobNode->updateTime < nextRequestTime)
            nextRequestTime = jobNode->updateTime;
    }
}

unsigned _JobList::memoryUsed() const {
    // Example: 1,000 entries in minInfos and 1,000 in staging at 296 bytes each, 1,000 filtered
    // and 10 nodes give 592,000 + 2,000 + 775,000 = 1,369,000.
    return unsigned((minInfos.capacity() + staging.capacity()) * sizeof(kqJ::_JobMinInfo) + filtered.capacity() * 2 +
                    nodes.size() * nodeMemoryEstimate);
}

const kqJ::_JobMinInfo* _JobList::getJobMinInfo_queue(int position) const {
    return position >= 0 && position < getMaxJobs() ? &minInfos[size_t(position)] : nullptr;
}

const kqJ::_JobMinInfo* _JobList::getJobMinInfo_filterQueue(int position) const {
    // A filtered position maps through filtered to the job's place in minInfos; it is bounded by
    // the filtered count, not by the list's.
    return position >= 0 && position < getMaxJobsFiltered() ? &minInfos[size_t(filtered[size_t(position)])] : nullptr;
}

kqJ::_JobMinInfo* _JobList::getJobMinInfo(quint64 id) {
    const auto found = positions.find(id);
    if (found != positions.end()) return &minInfos[size_t(found->second)];
    // The spare is zeroed on every miss, so an entry handed out for one missing job is overwritten
    // by the next miss, and whatever a caller wrote into it is lost.
    spareMinInfo = kqJ::_JobMinInfo();
    return &spareMinInfo;
}

// Every call resets basics, defaults, info and frame counters, so a change one caller made to the
// spare never shows to the next; jobModify relies on this by changing the spare only once.
kqJ::_JobSend* _JobList::resetSpare() {
    spareSend->basics.kqClearBasics();
    spareSend->setDefaults();
    spareSend->clearInfo();
    spareSend->resetFrameCounters();
    return spareSend.get();
}

kqJ::_JobBasics* _JobList::getJobBasic(quint64 id) {
    const JobNode* held = node(id);
    // kind >= dkBasics covers basics-only (2) and full (4) nodes; a node still of kind dkNotHeld
    // falls to the spare.
    return held && held->kind >= dkBasics ? &held->jobBasics() : &resetSpare()->basics;
}

kqJ::_JobSend* _JobList::getJobSend(quint64 id) {
    const JobNode* held = node(id);
    // Only a full node gives its own record; a basics-only node gets the reset spare, whose basics
    // then differ from the node's.
    return held && held->kind == dkSend ? held->send.get() : resetSpare();
}

_kqTime _JobList::getJobUpdatedTime(quint64 id) const {
    const JobNode* held = node(id);
    // 0 for a job without a node, even when it is listed.
    return held ? held->updateTime : _kqTime();
}

int _JobList::getJobDataType(quint64 id) const {
    // An ID missing from positions is dkNotHeld even while a node for it is still held; a listed
    // job without a node is dkMinInfo.
    if (!findJob(id)) return dkNotHeld;
    const JobNode* held = node(id);
    return held ? held->kind : dkMinInfo;
}
