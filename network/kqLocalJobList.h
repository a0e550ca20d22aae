#pragma once
// _JobList: the connection's copy of the farm's job queue. A job-list answer brings the
// min info of every job and, for the jobs changed since the list's request time, their
// basics or full records; jobListReturn merges it: the min-info array is replaced, job
// nodes are added or updated, nodes of jobs that left the queue are deleted, and the
// list is filtered again. The filter (user, project, render application, status flags,
// contains text) decides which jobs scripts see, in queue order.
//
// An answer is read twice out of the receive buffer, which holds it compressed: first it is
// checked whole through one scratch record (sizes, counts, check value, where its stream
// ends), keeping nothing but job IDs, so a broken answer costs no record and leaves the list
// as it was; then it is taken: a listed job's record is rewritten in place, a new job gets a
// record (one a job that left frees, when there is one), and the records of jobs no longer
// listed go back to the system. Lookups by job ID go through indexes (ID -> min-info
// position, ID -> node), so an update costs O(jobs). Records handed out stay owned by the
// list and valid until the next answer taken; generation() tells a view whether that
// happened.

#include "kqDataBuffer.h"
#include "kqString.h"
#include "kqTime.h"
#include "records/kqJobList.h"
#include "records/kqJobSend.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class _JobListStream;

class _JobList {
public:
    // What the list holds of a job (getJobDataType).
    enum DataKind { dkNotHeld = 0, dkMinInfo = 1, dkBasics = 2, dkSend = 4 };
    // What an answer carries per changed job.
    enum AnswerClass : uint8_t { jlMinInfo = 0, jlBasic = 1, jlNoClientData = 2, jlSend = 3 };

    _JobList();
    ~_JobList();
    _JobList(const _JobList&) = delete;
    _JobList& operator=(const _JobList&) = delete;

    // Stores the filter (texts lower-cased) and filters the list again.
    void setFilter(const QString& user, const QString& project, const QString& renderApp, const QString& contains,
                   uint8_t statusFlags);

    // Merges the job-list answer held in the buffer (one zlib stream as it came), whose
    // header announced announcedSize bytes inflated, and writes the newest connection
    // record's function text. On failure errorText says why and the list stays as it was.
    bool jobListReturn(_KQ_DataBuffer& buffer, uint32_t announcedSize, _kqString<50>& functionText,
                       QString& errorText);

    // Rebuilds the filtered order; with newAnswer the request time becomes the answer's
    // server time, otherwise it moves back to the oldest update time of a listed job.
    void refilter(bool newAnswer);

    bool findJob(quint64 id) const { return positions.count(id) != 0; }
    bool isListed(quint64 id) const { return findJob(id); }

    // Bytes, the estimate scripts see: min-info capacity (with the answer being read) x 296
    // + filtered capacity x 2 + nodes x 77,500 (a basics node takes 29,184 of them).
    unsigned memoryUsed() const;

    // ---- What scripts read

    int getMaxJobs() const { return int(minInfos.size()); }
    int getMaxJobsFiltered() const { return int(filtered.size()); }
    // Null outside the list.
    const kqJ::_JobMinInfo* getJobMinInfo_queue(int position) const;
    const kqJ::_JobMinInfo* getJobMinInfo_filterQueue(int position) const;
    // The job's entry; for a job not listed the spare entry, zeroed.
    kqJ::_JobMinInfo* getJobMinInfo(quint64 id);
    // The job's basics when the list holds them (or its full record) / its full record;
    // otherwise those of the spare record, reset to a cleared default job.
    kqJ::_JobBasics* getJobBasic(quint64 id);
    kqJ::_JobSend* getJobSend(quint64 id);
    // The server time of the answer that last touched the job's node; 0 without one.
    _kqTime getJobUpdatedTime(quint64 id) const;
    int getJobDataType(quint64 id) const;

    // ---- The filter and the times, for the job-list request

    QString filterUser() const { return user; }
    QString filterProject() const { return project; }
    QString filterRenderApp() const { return renderApp; }
    QString filterContains() const { return contains; }
    uint8_t filterFlags() const { return statusFlags; }
    _kqTime serverTime() const { return answerServerTime; }
    _kqTime serverTimeCopy() const { return answerServerTimeCopy; }
    _kqTime requestTime() const { return nextRequestTime; }
    _kqTime localTime() const { return answerLocalTime; }

    // Changes whenever an answer changed the min-info array or the nodes: records and
    // entries handed out before may be gone.
    uint64_t generation() const { return listGeneration; }

private:
    // A job held beyond its min info: its full record (kind 4), or its basics alone (kind
    // 2), since nothing reads past the basics of such a job (getJobSend gives the spare).
    // The basics then hold what a full record reset by setDefaults and clearInfo would. A
    // node made for a job's first record has no kind until the record is placed in it.
    struct JobNode {
        int kind = dkNotHeld;
        _kqTime updateTime;
        std::unique_ptr<kqJ::_JobSend> send;
        std::unique_ptr<kqJ::_JobBasics> basics;

        kqJ::_JobBasics& jobBasics() const { return send ? send->basics : *basics; }
        bool matchesContains(const kqJ::_ContainsTerms& terms) const;
    };

    // What the check of an answer keeps of it: its head and the job IDs.
    struct Answer {
        _kqTime serverTime;
        int jobCount = 0;
        uint8_t dataClass = 0;
        std::vector<quint64> listed;    // of the entries, in queue order
        std::vector<quint64> recorded;  // of the records, in the answer's order
    };

    // What taking a checked answer allocates, made before the list changes, so that taking
    // it cannot fail half-way: the nodes of listed jobs that get their first record, and the
    // records that the nodes of jobs no longer listed cannot give (of the answer's kind).
    struct Intake {
        std::unordered_map<quint64, JobNode> newNodes;
        std::vector<std::unique_ptr<kqJ::_JobBasics>> basicsPool;
        std::vector<std::unique_ptr<kqJ::_JobSend>> sendPool;
    };

    // Checking an answer (kqJobListAnswer.cpp); each false leaves its reason in errorText.
    bool checkAnswer(_JobListStream& stream, uint32_t announcedSize, Answer& answer, QString& errorText);
    bool checkHead(_JobListStream& stream, Answer& answer, QString& errorText);
    bool checkRecords(_JobListStream& stream, Answer& answer, QString& errorText);

    // Taking a checked answer (kqJobListTake.cpp); prepareIntake throws std::bad_alloc.
    void prepareIntake(const Answer& answer, Intake& intake);
    template <class Record>
    void prepareRecords(const Answer& answer, Intake& intake, std::vector<std::unique_ptr<Record>>& pool);
    void takeAnswer(_JobListStream& stream, const Answer& answer, Intake& intake);
    template <class Record>
    void takeRecords(_JobListStream& stream, const Answer& answer, Intake& intake,
                     std::vector<std::unique_ptr<Record>>& pool);

    const JobNode* node(quint64 id) const;
    kqJ::_JobSend* resetSpare();
    bool passesFilter(const kqJ::_JobMinInfo& job, const JobNode* node, const kqJ::_ContainsTerms& terms,
                      const _kqString<50>& term) const;

    QString user;
    QString project;
    QString renderApp;
    QString contains;
    uint8_t statusFlags = 255;
    _kqTime answerServerTime;
    _kqTime answerServerTimeCopy;
    _kqTime nextRequestTime;
    _kqTime answerLocalTime;
    std::vector<kqJ::_JobMinInfo> minInfos;
    std::vector<int> filtered;                   // positions in minInfos, in queue order
    std::unordered_map<quint64, int> positions;  // job ID -> its first min-info position
    std::unordered_map<quint64, JobNode> nodes;
    // The entries of the answer being taken and their index; swapped with minInfos and
    // positions when it is taken, so that a list of steady size allocates neither anew for
    // every answer (a list that shrinks to less than half lets the bigger array go).
    std::vector<kqJ::_JobMinInfo> staging;
    std::unordered_map<quint64, int> stagingPositions;
    // The scratch records an answer's records are checked through, and that records of jobs
    // the answer does not list are read past into.
    std::unique_ptr<kqJ::_JobBasics> workBasics;
    std::unique_ptr<kqJ::_JobSend> workSend;
    std::unique_ptr<kqJ::_JobSend> spareSend;
    kqJ::_JobMinInfo spareMinInfo;
    uint64_t listGeneration = 0;
};
