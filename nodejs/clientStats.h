#pragma once
// A render client's statistics file (180 days) from scripts: ClientStatsData holds the
// file image, ClientStatsDay one day, ClientStatsDayData one 30-second sample with its
// job threads (ClientStatsDayDataJobthread), ClientStatsDayDataHourly one hour with its
// job threads (ClientStatsDayDataHourlyJobThread).
//
// A day is a snapshot of the image at the call. The image (about 38 MB) is shared between
// its ClientStatsData and the days taken from it, and copied only when the ClientStatsData
// loads again after days were taken from it: no day ever sees a later load, and walking the
// days copies nothing. Samples, hours and job threads show their part of their day's
// bytes, which never change: snapshots too. The day classes are script code over those
// bytes (clientStatsDays.js), so that a walk over every sample makes no native object.

#include "recordCopy.h"

#include "kqClientStats.h"


namespace kqjs {

// The image lies in an ArrayBuffer that the ClientStatsData object holds (holdInScript), and
// each day taken from it holds the same buffer: the engine frees it with the last of them,
// as soon as it collects them.
struct ClientStatsData : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatsData;
    static constexpr napi_type_tag tag = {0xdaca'd9c7'b81f'8538ULL, 0xc8c7'f5e5'9d1e'9205ULL};
    static constexpr const char* noRecordText = "this ClientStatsData holds no statistics image";
    static constexpr const char* staleText = noRecordText;

    // Every object, however made, gets a zeroed image of its own.
    static void onConstruct(Napi::Env env, Napi::Object self, RecordObject& object);
    static void Init(Napi::Env env);

    _kqClientStats_data& image() { return *reinterpret_cast<_kqClientStats_data*>(record); }
    // The image to load into: a copy in a new buffer first when days show the current one.
    _kqClientStats_data& writableImage(Napi::Env env, Napi::Object self);
    // Gives `self` a new image; the bytes of the current one are copied into it when asked.
    void newImage(Napi::Env env, Napi::Object self, bool copyCurrent);

    bool daysShown = false;  // days were taken from the current image since it was made
};

// The day, sample, hour and job-thread classes: script code over a day record of an image
// (clientStatsDays.js), registered together.
struct ClientStatsDay {
    static constexpr ClassId classId = ClassId::clientStatsDay;

    // Registers ClientStatsDay, ClientStatsDayData, ClientStatsDayDataHourly,
    // ClientStatsDayDataJobthread and ClientStatsDayDataHourlyJobThread.
    static void Init(Napi::Env env);
    // A new object showing day `index` (clamped) of the image of `stats`, whose buffer it holds.
    static Napi::Value NewInstance(Napi::Env env, Napi::Object stats, int index);
};

}  // namespace kqjs
