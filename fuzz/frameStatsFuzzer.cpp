// The frame statistics reader over a file of arbitrary bytes: an accepted file is a whole
// number of current or older records, and every record's client name fits its field.

#include "fuzzFile.h"
#include "kqFrameStats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("framestats");
    if (!file.write(data, size)) return 0;
    _frameStatJob job;
    const bool loaded = job.loadFromFile(file.qPath());
    if (loaded != job.valid || loaded != job.errorText.isEmpty()) std::abort();
    if (!loaded) {
        if (job.count != 0) std::abort();
        return 0;
    }
    const size_t records = size % 120 == 0 ? size / 120 : size / 100;
    if (size == 0 || size_t(job.count) != records || (size % 120 != 0 && size % 100 != 0)) std::abort();
    for (int i = -1; i <= job.count; ++i) {
        const _frameStat record = job.frame(i);
        if (record.client.length > 47 || record.client.c_str()[record.client.length] != 0) std::abort();
    }
    return 0;
}
