/*
 * Implements the JobList methods, each reading the list the receiver shows: counts and the data
 * type come back as Numbers, the update time as a Date, and entries as new view objects. Every
 * view is made with newView, which gives it the receiver's owner and the ListStamp of the list
 * taken at the call; that stamp is what later marks it stale. Job IDs arrive as script objects and
 * are read by KqUint64::argumentValue.
 */
#include "jobList.h"

#include "jobBasics.h"
#include "jobMinInfo.h"
#include "jobSend.h"
#include "kqUint64.h"
#include "recordObject.h"
#include "scriptValues.h"

namespace kqjs {
namespace {

// The receiver, with the list it shows.
JobList& self(const Napi::CallbackInfo& info) { return viewReceiver<JobList>(info); }

// The job ID of the methods that take one; further arguments are ignored.
quint64 jobIdOf(const Napi::CallbackInfo& info, const char* expectsObject) {
    return KqUint64::argumentValue(info.Env(), info[0], expectsObject);
}

// The refusal text shared by getJobDataType, getJobMinInfo, getJobBasic and getJobUpdatedTime.
constexpr const char* jobIdRefusal = "getJobBasic expects Object (jobId)";

napi_value getMaxJobs(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), self(info).shown->getMaxJobs());
}

napi_value getJobDataType(const Napi::CallbackInfo& info) {
    _JobList& list = *self(info).shown;
    return Napi::Number::New(info.Env(), list.getJobDataType(jobIdOf(info, jobIdRefusal)));
}

napi_value getJobMinInfo(const Napi::CallbackInfo& info) {
    JobList& object = self(info);
    const quint64 id = jobIdOf(info, jobIdRefusal);
    // The view shares the receiver's owner, which keeps the connection alive, and carries the
    // stamp of the list as it is now, so it turns stale once a new job-list answer replaces the
    // list.
    return newView<JobMinInfo>(info.Env(), *object.shown->getJobMinInfo(id), receiverOwner(info),
                               ListStamp::of(*object.shown));
}

napi_value getJobBasic(const Napi::CallbackInfo& info) {
    JobList& object = self(info);
    const quint64 id = jobIdOf(info, jobIdRefusal);
    return newView<JobBasics>(info.Env(), *object.shown->getJobBasic(id), receiverOwner(info),
                              ListStamp::of(*object.shown));
}

napi_value getJobSend(const Napi::CallbackInfo& info) {
    JobList& object = self(info);
    const quint64 id = jobIdOf(info, "getJobSend expects Object (jobId)");
    return newView<JobSend>(info.Env(), *object.shown->getJobSend(id), receiverOwner(info),
                            ListStamp::of(*object.shown));
}

napi_value getJobUpdatedTime(const Napi::CallbackInfo& info) {
    _JobList& list = *self(info).shown;
    // dateOf turns the list's update time for that job into a script Date.
    return dateOf(info.Env(), list.getJobUpdatedTime(jobIdOf(info, jobIdRefusal)));
}

// A min-info view of the entry at a position; undefined outside the list.
template <const kqJ::_JobMinInfo* (_JobList::*At)(int) const>
napi_value minInfoAt(const Napi::CallbackInfo& info, const char* refusal) {
    JobList& object = self(info);
    require(info, isInt32(info[0]), refusal);
    // At is a member pointer that selects the lookup, queue order or filtered order, so
    // getJobMinInfo_queue and getJobMinInfo_filterQueue share this body.
    const kqJ::_JobMinInfo* entry = (object.shown->*At)(int32Of(info[0]));
    if (!entry) return nullptr;
    // The lookup returns a const entry but a view takes a mutable record, hence the const_cast;
    // property writes through the view change the entry in the list itself.
    return newView<JobMinInfo>(info.Env(), const_cast<kqJ::_JobMinInfo&>(*entry), receiverOwner(info),
                               ListStamp::of(*object.shown));
}

napi_value getJobMinInfo_queue(const Napi::CallbackInfo& info) {
    return minInfoAt<&_JobList::getJobMinInfo_queue>(info, "getJobMinInfo_queue expects Int32 (queueID)");
}

napi_value getMaxJobsFiltered(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), self(info).shown->getMaxJobsFiltered());
}

napi_value getJobMinInfo_filterQueue(const Napi::CallbackInfo& info) {
    return minInfoAt<&_JobList::getJobMinInfo_filterQueue>(info, "getJobMinInfo_filterQueue expects Int32 (queueID)");
}

}  // namespace

void JobList::Init(Napi::Env env) {
    // The constructor is the plain wrapper construction, and the property list is empty, so
    // scripts reach everything here through methods.
    defineClass(env, {
        classId, "JobList", callback<constructWrapper<JobList>>, &tag,
        {{"getMaxJobs", callback<getMaxJobs>},
         {"getJobDataType", callback<getJobDataType>},
         {"getJobMinInfo", callback<getJobMinInfo>},
         {"getJobBasic", callback<getJobBasic>},
         {"getJobSend", callback<getJobSend>},
         {"getJobUpdatedTime", callback<getJobUpdatedTime>},
         {"getJobMinInfo_queue", callback<getJobMinInfo_queue>},
         {"getMaxJobsFiltered", callback<getMaxJobsFiltered>},
         {"getJobMinInfo_filterQueue", callback<getJobMinInfo_filterQueue>}},
        {},
    });
}

}  // namespace kqjs
