#pragma once
// The frame statistics of one job from scripts: FrameStatJob holds the file's records,
// FrameStat one rendered frame, FrameStatPart one of its five render-thread entries.
// Frames and parts are copies taken at the call.

#include "recordCopy.h"

#include "kqFrameStats.h"

namespace kqjs {

struct FrameStat : RecordCopy<_frameStat> {
    static constexpr ClassId classId = ClassId::frameStat;
    static constexpr napi_type_tag tag = {0x8402'96da'27ae'd4d3ULL, 0x4522'8051'891a'9592ULL};
    static void Init(Napi::Env env);
};

struct FrameStatJob : RecordCopy<_frameStatJob> {
    static constexpr ClassId classId = ClassId::frameStatJob;
    static constexpr napi_type_tag tag = {0x5e05'1c64'c008'b25dULL, 0x25ca'7b2a'f329'b958ULL};
    static void Init(Napi::Env env);
};

struct FrameStatPart : RecordCopy<_frameStatPart> {
    static constexpr ClassId classId = ClassId::frameStatPart;
    static constexpr napi_type_tag tag = {0xafe7'3322'5504'541aULL, 0xf3ec'1511'87b8'aa7fULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
