// The connection's job requests: the job list and its filter, job commands and job changes.

#include "kqTcpClient.h"

#include "kqDataType.h"
#include "kqStringQt.h"
#include "records/kqJobChange.h"

#include <memory>

namespace {

// The largest job-list answer: the min-info block and 32,767 full records. It stays in
// the receive buffer as it came, so its size is never allocated at once.
constexpr uint64_t largestJobListAnswer = sizeof(_JobListAnswer) + 32767ull * sizeof(kqJ::_JobSend);
static_assert(largestJobListAnswer <= UINT32_MAX);

// A job-change record holding the IDs; null, with the reason in error, for more than
// one request holds: no part of the selection is ever sent.
template <class Record>
std::unique_ptr<Record> recordFor(std::span<const quint64> jobIDs, const QString& request, QString& error) {
    auto record = Record::create();
    QString refusal;
    if (record->setJobIDs(jobIDs, refusal)) return record;
    error = request + QStringLiteral(": ") + refusal;
    return nullptr;
}

}  // namespace

void _KQN_TcpClient::jobSetFilter(const QString& user, const QString& project, const QString& renderApp,
                                  const QString& contains, const uint8_t& filterFlags) {
    clearError();
    jobs.setFilter(user, project, renderApp, contains, filterFlags);
}

bool _KQN_TcpClient::jobGetInfoSend(const quint64& jobID) { return requestJobList(jobID, _JobListRequest::dcSend); }

bool _KQN_TcpClient::jobGetInfoBasic(const quint64& jobID) { return requestJobList(jobID, _JobListRequest::dcBasics); }

bool _KQN_TcpClient::requestJobList(const quint64& jobID, uint8_t dataClass) {
    clearError();
    _JobListRequest request;
    request.lastUpdate = jobs.requestTime();
    request.contains = _kqString<75>(jobs.filterContains());
    request.project = _kqString<50>(jobs.filterProject());
    request.user = _kqString<25>(jobs.filterUser());
    request.renderApp = _kqString<25>(jobs.filterRenderApp());
    request.filter = jobs.filterFlags();
    request.dataClass = dataClass;
    request.jobID = jobID;
    unsigned answerSize = 0;
    if (!sendAndReceive(dtJobListRequest, &request, sizeof request, dtJobList, nullptr, &answerSize, plain, intoBuffer,
                        uint32_t(largestJobListAnswer)))
        return false;
    const bool taken = jobs.jobListReturn(receiveBuffer, answerSizeRaw, ring.newest().functionText, lastError);
    refreshMemoryValues();
    return taken || answerRefused();
}

bool _KQN_TcpClient::jobSendCommand(std::span<const quint64> jobIDs, uint8_t command, const quint64& parameter) {
    clearError();
    const auto record = recordFor<_JobCommandSend>(jobIDs, QStringLiteral("jobSendCommand"), lastError);
    if (!record) return false;
    record->command = command;
    record->parameter = parameter;
    if (!sendAndReceive(dtJobCommandSend, record.get(), sizeof *record, dtStatusID, nullptr, nullptr, scrambled,
                        intoBlock))
        return false;
    setFunctionText(QStringLiteral("jobSendCommand"));
    return true;
}

bool _KQN_TcpClient::jobModify(std::span<const quint64> jobIDs, const kqJ::_JobSettings& newValues,
                               const kqJ::_JobSettings& changeFlags) {
    clearError();
    const auto record = recordFor<_JobSettingSend>(jobIDs, QStringLiteral("jobModify"), lastError);
    if (!record) return false;
    record->newValues = newValues;
    record->changeFlags = changeFlags;
    if (!sendAndReceive(dtJobSettingSend, record.get(), sizeof *record, dtStatusID, nullptr, nullptr, scrambled,
                        intoBlock))
        return false;
    // A job the list holds no full record of gets the change on the spare record, which
    // every such lookup resets: applying it once, for the last of them, leaves the same.
    const quint64* lastNotHeld = nullptr;
    for (const quint64& id : jobIDs) {
        if (jobs.getJobDataType(id) == _JobList::dkSend)
            jobs.getJobSend(id)->applyModifiedSettings(newValues, changeFlags);
        else
            lastNotHeld = &id;
    }
    if (lastNotHeld) jobs.getJobSend(*lastNotHeld)->applyModifiedSettings(newValues, changeFlags);
    setFunctionText(QStringLiteral("jobModify %1 jobs").arg(jobIDs.size()));
    return true;
}
