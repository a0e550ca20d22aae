// The client statistics reader over a file of arbitrary bytes (gzip or plain): an
// accepted image carries a known structure id; a refused one leaves the image cleared,
// never part of an earlier one; the error text stays inside its field.

#include "fuzzFile.h"
#include "kqClientStats.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isCleared(const _kqClientStats_data& stats) {
    if (stats.StructureID != _kqClientStats_data::structureID) return false;
    for (const _ClientStatsDay& day : stats.days) {
        if (day.daySet != 0 || day.day != 0) return false;
        for (const _ClientStatsDayData& sample : day.samples)
            if (sample.cpuTotal != 0 || sample.jobThreads[0].status != -1 || sample.jobThreads[7].jobIDShort != 0)
                return false;
        for (const _ClientStatsDayDataHourly& hour : day.hourly)
            if (hour.jobThreads[0].jobSuccessful != -1 || hour.jobThreads[7].framesDone != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("clientstats");
    if (!file.write(data, size)) return 0;
    static const auto stats = _kqClientStats_data::create();
    const bool loaded = stats->loadFromFile(file.qPath());
    if (stats->errorText.length > 250 || loaded != stats->errorText.isEmpty()) std::abort();
    if (loaded ? stats->StructureID != _kqClientStats_data::structureID &&
                     stats->StructureID != _kqClientStats_data::olderStructureID
               : !isCleared(*stats))
        std::abort();
    return 0;
}
