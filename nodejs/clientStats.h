#pragma once
// A render client's statistics file (180 days) from scripts: ClientStatsData holds the
// file image, ClientStatsDay one day, ClientStatsDayData one 30-second sample with its
// job threads (ClientStatsDayDataJobthread), ClientStatsDayDataHourly one hour with its
// job threads (ClientStatsDayDataHourlyJobThread).
//
// A day is a snapshot of the image at the call. The image (about 38 MB) is shared between
// its ClientStatsData and the days taken from it, and copied only when the ClientStatsData
// loads again while days still show it: no day ever sees a later load, and walking the
// days copies nothing. Samples, hours and job threads are small copies of their own.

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

struct ClientStatsDay : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatsDay;
    static constexpr napi_type_tag tag = {0x2c36'2a3a'71be'888fULL, 0x29bb'b1c1'7c33'e38dULL};
    static constexpr const char* noRecordText = "this ClientStatsDay holds no day";
    static constexpr const char* staleText = noRecordText;

    // An object made by the constructor alone shows an empty day.
    ClientStatsDay();

    static void Init(Napi::Env env);
    // A new object showing day `index` (clamped) of the image.
    static Napi::Object NewInstance(Napi::Env env, std::shared_ptr<const ClientStatsImage> image, int index);

    const _ClientStatsDay& day() const { return *reinterpret_cast<const _ClientStatsDay*>(record); }

    std::shared_ptr<const ClientStatsImage> image;
};

struct ClientStatsDayData : RecordCopy<_ClientStatsDayData> {
    static constexpr ClassId classId = ClassId::clientStatsDayData;
    static constexpr napi_type_tag tag = {0xe32f'32ad'183d'a2b2ULL, 0xda8b'694c'a70a'd426ULL};
    static void Init(Napi::Env env);
};

struct ClientStatsDayDataHourly : RecordCopy<_ClientStatsDayDataHourly> {
    static constexpr ClassId classId = ClassId::clientStatsDayDataHourly;
    static constexpr napi_type_tag tag = {0x4ea2'48ec'fdc2'be84ULL, 0xdbcf'f9a3'3625'ff94ULL};
    static void Init(Napi::Env env);
};

struct ClientStatsDayDataJobthread : RecordCopy<_ClientStatsDayDataJobthread> {
    static constexpr ClassId classId = ClassId::clientStatsDayDataJobthread;
    static constexpr napi_type_tag tag = {0xc36f'31e9'7519'1cbeULL, 0xa053'b57e'a195'441cULL};
    static void Init(Napi::Env env);
};

struct ClientStatsDayDataHourlyJobThread : RecordCopy<_ClientStatsDayDataHourlyJobThread> {
    static constexpr ClassId classId = ClassId::clientStatsDayDataHourlyJobThread;
    static constexpr napi_type_tag tag = {0x096d'c62d'b6f7'94d4ULL, 0xe138'0c4a'd38e'e26cULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
