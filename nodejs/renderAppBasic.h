#pragma once
// RenderAppBasic: the render-application record of a job as scripts see it, always a view
// into the job record of the object it was read from (the `renderApp` property).

#include "recordObject.h"

namespace kqjs {

struct RenderAppBasic : RecordObject {
    static constexpr ClassId classId = ClassId::renderAppBasic;
    static constexpr napi_type_tag tag = {0x5f5f'7265'6e64'6572ULL, 0x6170'705f'5f6b'7172ULL};
    static constexpr const char* noRecordText = "this RenderAppBasic has no render-application record";
    static constexpr const char* staleText =
        "this RenderAppBasic is stale: the job list was fetched again since; take it anew";

    static void Init(Napi::Env env);
    // A new object showing the record at `record`, a part of what `holder` shows; it keeps
    // `holder` alive and follows the same list generation.
    static Napi::Object NewView(Napi::Env env, std::byte* record, Napi::Object holder, const ListStamp& stamp);
};

}  // namespace kqjs
