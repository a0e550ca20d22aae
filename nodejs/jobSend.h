#pragma once
// JobSend: one job's full record as a connection's job list holds it (getJobSend of
// JobList): the basics, the whole settings, the submission part and the run-time
// information, with the frame-numbering, preview and client-assignment methods.

#include "recordObject.h"

#include "records/kqJobSend.h"

namespace kqjs {

struct JobSend : RecordObject {
    using Record = kqJ::_JobSend;
    static constexpr ClassId classId = ClassId::jobSend;
    static constexpr napi_type_tag tag = {0x5f5f'6a6f'6273'656eULL, 0x645f'5f6b'716a'7365ULL};
    static constexpr const char* noRecordText = "this JobSend has no job record";
    static constexpr const char* staleText =
        "this JobSend is stale: the job list was fetched again since; take it anew";
    static constexpr size_t settingsAt = kqJ::kqJobSettingsAt;

    static void Init(Napi::Env env);
};

}  // namespace kqjs
