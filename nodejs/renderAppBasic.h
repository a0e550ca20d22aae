#pragma once
// RenderAppBasic: the render-application record of a job as scripts see it, always a view
// into the job record of the object it was read from (the `renderApp` property).

#include "recordObject.h"

#include "records/kqRenderApp.h"

namespace kqjs {

struct RenderAppBasic : RecordObject {
    using Record = kqJ::_RenderAppBasic;
    static constexpr ClassId classId = ClassId::renderAppBasic;
    static constexpr napi_type_tag tag = {0x5f5f'7265'6e64'6572ULL, 0x6170'705f'5f6b'7172ULL};
    static constexpr const char* noRecordText = "this RenderAppBasic has no render-application record";
    static constexpr const char* staleText =
        "this RenderAppBasic is stale: the job list was fetched again since; take it anew";

    static void Init(Napi::Env env);
};

}  // namespace kqjs
