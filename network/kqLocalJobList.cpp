#include "kqLocalJobList.h"

#include "kqRecord.h"
#include "kqStringQt.h"

#include <QStringView>
#include <algorithm>
#include <new>

namespace {

constexpr unsigned nodeMemoryEstimate = 77500;

const QString uncompressError = QStringLiteral("jobListReturn: Error uncompressing data");

QString classText(uint8_t dataClass) {
    switch (dataClass) {
    case _JobList::jlMinInfo: return QStringLiteral("minInfoClass:");
    case _JobList::jlBasic: return QStringLiteral("basicClass:");
    case _JobList::jlNoClientData: return QStringLiteral("noClientClass:");
    case _JobList::jlSend: return QStringLiteral("sendClass:");
    default: return QString();
    }
}

template <int N>
QStringView view(const _kqString<N>& text) {
    return QStringView(text.units, text.length);
}

// Equal without regard to case; an empty filter lets every text pass.
template <int N>
bool matchesFilter(const QString& filter, const _kqString<N>& text) {
    return filter.isEmpty() || view(text).compare(filter, Qt::CaseInsensitive) == 0;
}

// Ends the stream on every path.
struct StreamGuard {
    _KQ_DataBuffer& buffer;
    z_stream& stream;
    ~StreamGuard() { buffer.inflateFinish(stream); }
};

}  // namespace

_JobList::_JobList() : spareSend(kqJ::_JobSend::create()) {}

_JobList::~_JobList() = default;

void _JobList::setFilter(const QString& user, const QString& project, const QString& renderApp, const QString& contains,
                         uint8_t statusFlags) {
    this->user = user.toLower();
    this->project = project.toLower();
    this->renderApp = renderApp.toLower();
    this->contains = contains.toLower();
    this->statusFlags = statusFlags;
    refilter(false);
}

bool _JobList::inflatePiece(_KQ_DataBuffer& buffer, z_stream& stream, void* target, unsigned n) {
    return n == 0 || (buffer.inflateNext(stream, target, n) && stream.avail_out == 0);
}

bool _JobList::skipPiece(_KQ_DataBuffer& buffer, z_stream& stream, int64_t n) {
    skipWindow.resize(skipWindowSize);
    for (; n > 0; n -= skipWindowSize)
        if (!inflatePiece(buffer, stream, skipWindow.data(), unsigned(std::min<int64_t>(n, skipWindowSize))))
            return false;
    return true;
}

// The first block of the answer (15 MB, mostly unused entries) is read piece by piece:
// its head, the counted entries straight into the staging array, the rest through a
// small window, its tail. The checks come after the whole block arrived.
bool _JobList::readAnswerHead(_KQ_DataBuffer& buffer, z_stream& stream, AnswerHead& head, QString& errorText) {
    constexpr int64_t entriesAt = offsetof(_JobListAnswer, entries);
    constexpr int64_t tailAt = offsetof(_JobListAnswer, jobCount);
    char lead[entriesAt];
    char tail[sizeof(_JobListAnswer) - tailAt];
    bool complete = inflatePiece(buffer, stream, lead, sizeof lead);
    const int count = complete ? kqFieldAt<qint16>(lead, offsetof(_JobListAnswer, count)) : 0;
    const int held = std::clamp(count, 0, _JobListAnswer::entryCapacity);
    try {
        staging.resize(size_t(held));
    } catch (const std::bad_alloc&) {
        staging.clear();
        complete = false;
    }
    complete = complete && inflatePiece(buffer, stream, staging.data(), unsigned(held * sizeof(kqJ::_JobMinInfo))) &&
               skipPiece(buffer, stream, tailAt - entriesAt - held * int64_t(sizeof(kqJ::_JobMinInfo))) &&
               inflatePiece(buffer, stream, tail, sizeof tail);
    if (!complete) {
        errorText = uncompressError;
        return false;
    }
    if (!_JobListAnswer::acceptHead(kqFieldAt<quint16>(lead, offsetof(_JobListAnswer, version)), count, errorText))
        return false;
    head.serverTime = kqFieldAt<_kqTime>(lead, offsetof(_JobListAnswer, serverTime));
    head.jobCount = kqFieldAt<qint16>(tail, 0);
    head.dataClass = kqFieldAt<quint8>(tail, offsetof(_JobListAnswer, dataClass) - tailAt);
    if (head.jobCount < 0) {
        errorText =
            QStringLiteral("jobListReturn: kqServer sent a job list with an invalid job count (%1)").arg(head.jobCount);
        return false;
    }
    for (kqJ::_JobMinInfo& entry : staging) entry.clampLengths();
    return true;
}

bool _JobList::jobListReturn(_KQ_DataBuffer& buffer, _kqString<50>& functionText, QString& errorText) {
    z_stream stream{};
    if (!buffer.inflateBegin(stream)) {
        errorText = uncompressError;
        return false;
    }
    const StreamGuard guard{buffer, stream};
    AnswerHead head;
    if (!readAnswerHead(buffer, stream, head, errorText)) return false;

    answerServerTime = head.serverTime;
    answerServerTimeCopy = head.serverTime;
    answerLocalTime.setCurrentTime(-1);
    ++listGeneration;
    takeMinInfos();
    if (!takeRecords(buffer, stream, head.jobCount, head.dataClass, errorText)) {
        // The min-info array is the new one already: the filtered positions must follow it.
        refilter(false);
        return false;
    }
    functionText = _kqString<50>(QStringLiteral("joblist Mininfo:%1  ").arg(minInfos.size()) +
                                 classText(head.dataClass) + QString::number(head.jobCount));
    dropUnlistedNodes();
    refilter(true);
    return true;
}

void _JobList::takeMinInfos() {
    minInfos.swap(staging);
    positions.clear();
    positions.reserve(minInfos.size());
    for (int i = 0; i < int(minInfos.size()); ++i) positions.try_emplace(minInfos[size_t(i)].ID, i);
}

bool _JobList::takeRecords(_KQ_DataBuffer& buffer, z_stream& stream, int jobCount, uint8_t dataClass,
                           QString& errorText) {
    if (dataClass != jlBasic && dataClass != jlSend) return true;
    const bool basics = dataClass == jlBasic;
    try {
        for (int i = 0; i < jobCount; ++i) {
            bool taken = false;
            if (basics) {
                if (!workBasics) workBasics = kqJ::_JobBasics::create();
                taken = inflatePiece(buffer, stream, workBasics.get(), sizeof(kqJ::_JobBasics));
                if (taken) takeBasics(workBasics);
            } else {
                if (!workSend) workSend = kqJ::_JobSend::create();
                taken = inflatePiece(buffer, stream, workSend.get(), sizeof(kqJ::_JobSend));
                if (taken) takeSend(workSend);
            }
            if (!taken) {
                errorText = uncompressError + (basics ? QStringLiteral(" (2)") : QStringLiteral(" (3)"));
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        errorText = QStringLiteral("jobListReturn: No memory left for the records of %1 jobs").arg(jobCount);
        return false;
    }
    return true;
}

// The job's basics, with the defaults of a job's other parts applied, become its node's
// record; a full record the node held is freed.
void _JobList::takeBasics(std::unique_ptr<kqJ::_JobBasics>& work) {
    work->clampLengths();
    kqJ::_JobSend::setBasicsDefaults(*work);
    kqJ::_JobSend::clearBasicsInfo(*work);
    const quint64 id = work->ID;  // a copy: the record packs it unaligned
    JobNode& node = nodes[id];
    node.kind = dkBasics;
    node.updateTime = answerServerTime;
    node.send.reset();
    std::swap(node.basics, work);
}

void _JobList::takeSend(std::unique_ptr<kqJ::_JobSend>& work) {
    work->clampLengths();
    const quint64 id = work->basics.ID;
    JobNode& node = nodes[id];
    node.kind = dkSend;
    node.updateTime = answerServerTime;
    node.basics.reset();
    std::swap(node.send, work);
}

void _JobList::dropUnlistedNodes() {
    std::erase_if(nodes, [this](const auto& entry) { return !isListed(entry.first); });
}

const _JobList::JobNode* _JobList::node(quint64 id) const {
    const auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

bool _JobList::passesFilter(const kqJ::_JobMinInfo& job, const JobNode* node, const kqJ::_ContainsTerms& terms,
                            const _kqString<50>& term) const {
    if (!matchesFilter(user.left(25), job.userName) || !matchesFilter(project.left(50), job.companyProjectName) ||
        !matchesFilter(renderApp.left(25), job.rendererName))
        return false;
    if ((job.statusFlags & statusFlags) == 0) return false;
    if (term.isEmpty() || job.IDstr().toUpper().contains(view(term))) return true;
    return node && node->matchesContains(terms);
}

bool _JobList::JobNode::matchesContains(const kqJ::_ContainsTerms& terms) const {
    static const kqJ::_ContainsTerms noTerms;
    if (send) return send->matchesContainsFilter(noTerms, terms);
    return kqJ::_JobSend::matchesContainsFilter(*basics, kqJ::_JobSend::defaultSubmit(), noTerms, terms);
}

void _JobList::refilter(bool newAnswer) {
    filtered.clear();
    try {
        filtered.reserve(minInfos.size());
    } catch (const std::bad_alloc&) {
        filtered.shrink_to_fit();
        return;
    }
    if (newAnswer) nextRequestTime = answerServerTime;

    kqJ::_ContainsTerms terms;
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
        if (newAnswer)
            jobNode->updateTime = answerServerTime;
        else if (jobNode->updateTime < nextRequestTime)
            nextRequestTime = jobNode->updateTime;
    }
}

unsigned _JobList::memoryUsed() const {
    return unsigned((minInfos.capacity() + staging.capacity()) * sizeof(kqJ::_JobMinInfo) + filtered.capacity() * 2 +
                    nodes.size() * nodeMemoryEstimate);
}

const kqJ::_JobMinInfo* _JobList::getJobMinInfo_queue(int position) const {
    return position >= 0 && position < getMaxJobs() ? &minInfos[size_t(position)] : nullptr;
}

const kqJ::_JobMinInfo* _JobList::getJobMinInfo_filterQueue(int position) const {
    return position >= 0 && position < getMaxJobsFiltered() ? &minInfos[size_t(filtered[size_t(position)])] : nullptr;
}

kqJ::_JobMinInfo* _JobList::getJobMinInfo(quint64 id) {
    const auto found = positions.find(id);
    if (found != positions.end()) return &minInfos[size_t(found->second)];
    spareMinInfo = kqJ::_JobMinInfo();
    return &spareMinInfo;
}

kqJ::_JobSend* _JobList::resetSpare() {
    spareSend->basics.kqClearBasics();
    spareSend->setDefaults();
    spareSend->clearInfo();
    spareSend->resetFrameCounters();
    return spareSend.get();
}

kqJ::_JobBasics* _JobList::getJobBasic(quint64 id) {
    const JobNode* held = node(id);
    return held && held->kind >= dkBasics ? &held->jobBasics() : &resetSpare()->basics;
}

kqJ::_JobSend* _JobList::getJobSend(quint64 id) {
    const JobNode* held = node(id);
    return held && held->kind == dkSend ? held->send.get() : resetSpare();
}

_kqTime _JobList::getJobUpdatedTime(quint64 id) const {
    const JobNode* held = node(id);
    return held ? held->updateTime : _kqTime();
}

int _JobList::getJobDataType(quint64 id) const {
    if (!findJob(id)) return dkNotHeld;
    const JobNode* held = node(id);
    return held ? held->kind : dkMinInfo;
}
