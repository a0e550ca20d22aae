#pragma once
// JobBasics: the basics of one job (identity, scene, output images, sequence) as scripts
// see them; either a record of its own (getClass_JobBasics of kqJob) or a view of a job in a
// connection's job list (getJobBasic of JobList).

#include "recordObject.h"

#include "records/kqJobBasics.h"

namespace kqjs {

struct JobBasics : RecordObject {
    using Record = kqJ::_JobBasics;
    static constexpr ClassId classId = ClassId::jobBasics;
    static constexpr napi_type_tag tag = {0x5f5f'6a6f'6262'6173ULL, 0x6963'5f5f'6b71'6a62ULL};
    static constexpr const char* noRecordText = "this JobBasics has no job record";
    static constexpr const char* staleText =
        "this JobBasics is stale: the job list was fetched again since; take it anew";
    static constexpr size_t settingsAt = kqJ::kqJobSettingsAt;

    static void Init(Napi::Env env);
    // getClass_JobBasics of kqJob: a new object (made with the call's first argument) that
    // owns a new, cleared job-basics record; without memory for it, an object without one.
    static Napi::Value Factory(const Napi::CallbackInfo& info);
};

}  // namespace kqjs
