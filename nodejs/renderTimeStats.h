#pragma once
// The render-time statistics file from scripts: StatsRenderTime holds the file's model
// (load, change the project count, save), StatsRenderTimeProject one project with its
// layers, StatsRenderTimeLayer one layer with its frame times. Projects and layers are
// copies taken at the call.

#include "recordCopy.h"

#include "kqRenderTimeStats.h"

namespace kqjs {

struct StatsRenderTimeLayer : RecordCopy<_StatsRenderTimeLayer> {
    static constexpr ClassId classId = ClassId::statsRenderTimeLayer;
    static constexpr napi_type_tag tag = {0xfad9'fb2f'3440'b3c3ULL, 0xf655'bc53'bc49'f99fULL};
    static void Init(Napi::Env env);
};

struct StatsRenderTimeProject : RecordCopy<_StatsRenderTimeProject> {
    static constexpr ClassId classId = ClassId::statsRenderTimeProject;
    static constexpr napi_type_tag tag = {0xa935'fe5d'2b83'726dULL, 0xff50'9234'8191'a999ULL};
    static void Init(Napi::Env env);
};

struct StatsRenderTime : RecordCopy<_StatsRenderTime> {
    static constexpr ClassId classId = ClassId::statsRenderTime;
    static constexpr napi_type_tag tag = {0x3f35'7e3f'b442'9d6eULL, 0xa9df'31e1'bfa3'8662ULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
