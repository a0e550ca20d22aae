#pragma once
// kqJob: the job vocabulary of the farm for scripts (job log entry types, options,
// parameters, status values) and the factories of free-standing job records. Registering
// it registers the six classes over job records first.

#include "scriptClass.h"

namespace kqjs {

struct KqJob : Wrapped {
    static constexpr ClassId classId = ClassId::kqJob;
    static constexpr napi_type_tag tag = {0x6b71'4a6f'625f'5f6bULL, 0x714a'6f62'5f63'6c73ULL};

    // RenderAppBasic, JobMinInfo, JobBasics, SettingsOnly, JobList, JobSend, then kqJob.
    static void Init(Napi::Env env);
};

}  // namespace kqjs
