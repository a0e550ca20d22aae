#pragma once
// A render client's statistics file (180 days) from scripts: ClientStatsData holds the
// file image, ClientStatsDay one day, ClientStatsDayData one 30-second sample with its
// job threads (ClientStatsDayDataJobthread), ClientStatsDayDataHourly one hour with its
// job threads (ClientStatsDayDataHourlyJobThread).
//
// A day is a snapshot of the image at the call. The image (about 38 MB) is shared between
// its ClientStatsData and the days taken from it, and copied only when the ClientStatsData
// loads again while days still show it: no day ever sees a later load, and walking the
// days copies nothing. Samples, hours and job threads show their part of their day's
// bytes, which never change: snapshots too. The day classes are script code over those
// bytes (clientStatsDays.js), so that a walk over every sample makes no native object.

#include "recordCopy.h"

#include "kqClientStats.h"

#include <memory>

namespace kqjs {

// One file image, with its size made known to the engine for as long as it lives.
class ClientStatsImage {
public:
    // A zeroed image; an Error when its memory cannot be had.
    static std::shared_ptr<ClientStatsImage> create(Napi::Env env);
    // A new image holding the same bytes.
    std::shared_ptr<ClientStatsImage> copy(Napi::Env env) const;

    ClientStatsImage(napi_env env, std::unique_ptr<_kqClientStats_data> data);
    ClientStatsImage(const ClientStatsImage&) = delete;
    ClientStatsImage& operator=(const ClientStatsImage&) = delete;

    _kqClientStats_data& data() { return *image; }
    const _kqClientStats_data& data() const { return *image; }

private:
    std::unique_ptr<_kqClientStats_data> image;
    ReportedMemory memory;
};

struct ClientStatsData : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatsData;
    static constexpr napi_type_tag tag = {0xdaca'd9c7'b81f'8538ULL, 0xc8c7'f5e5'9d1e'9205ULL};
    static constexpr const char* noRecordText = "this ClientStatsData holds no statistics image";
    static constexpr const char* staleText = noRecordText;

    // Every object, however made, gets a zeroed image of its own.
    static void onConstruct(Napi::Env env, RecordObject& object);
    static void Init(Napi::Env env);

    // The image to load into: a copy first when days still show the current one.
    _kqClientStats_data& writableImage(Napi::Env env);

    std::shared_ptr<ClientStatsImage> image;
};

// The day, sample, hour and job-thread classes: script code over a day record of an image
// (clientStatsDays.js), registered together.
struct ClientStatsDay {
    static constexpr ClassId classId = ClassId::clientStatsDay;

    // Registers ClientStatsDay, ClientStatsDayData, ClientStatsDayDataHourly,
    // ClientStatsDayDataJobthread and ClientStatsDayDataHourlyJobThread.
    static void Init(Napi::Env env);
    // A new object showing day `index` (clamped) of the image, which it keeps alive.
    static Napi::Value NewInstance(Napi::Env env, std::shared_ptr<const ClientStatsImage> image, int index);
};

}  // namespace kqjs
