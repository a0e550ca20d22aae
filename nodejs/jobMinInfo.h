#pragma once
// JobMinInfo: one entry of a connection's job list (ID, status flags, owner, project,
// renderer, queue position), a view into the list.

#include "recordObject.h"

#include "records/kqJobList.h"

namespace kqjs {

struct JobMinInfo : RecordObject {
    using Record = kqJ::_JobMinInfo;
    static constexpr ClassId classId = ClassId::jobMinInfo;
    static constexpr napi_type_tag tag = {0x5f5f'6a6f'626d'696eULL, 0x696e'666f'5f5f'6b71ULL};
    static constexpr const char* noRecordText = "this JobMinInfo has no job-list entry";
    static constexpr const char* staleText =
        "this JobMinInfo is stale: the job list was fetched again since; take it anew";

    static void Init(Napi::Env env);
};

}  // namespace kqjs
