#pragma once
// JobList: a script's window on a connection's job list (the TCP property `jobs`): counts,
// entries by queue position and by filtered position, and a job's data by its ID, all
// read without a request. Every object it hands out is a view into the list that follows
// the list's generation: once a job-list answer has replaced what it shows, it refuses
// every access.

#include "scriptClass.h"

#include "kqLocalJobList.h"

namespace kqjs {

// The owner of the list is a TCP, kept alive by this object and its views.
struct JobList : ViewOf<_JobList> {
    static constexpr ClassId classId = ClassId::jobList;
    static constexpr napi_type_tag tag = {0x5f5f'6a6f'626c'6973ULL, 0x745f'5f6b'716a'6c73ULL};
    static constexpr const char* nothingShownText = "this JobList has no job list";

    static void Init(Napi::Env env);
};

}  // namespace kqjs
