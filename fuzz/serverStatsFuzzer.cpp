// The server statistics reader over blocks of arbitrary entries: the input's thirds
// become the first day, month and year entries, the rest of the block is zero, and the
// file carries the block's correct CRC-32, so that the input reaches the repair. After
// it, no entry holds an old counter and no month or year entry a shifted figure. An input
// one byte longer than its thirds carries a wrong CRC-32, and the file is refused.

#include "fuzzFile.h"
#include "kqServerStats.h"

#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool repaired(const _kqsStatsType* entries, bool shiftedJobBuffer) {
    for (int i = 0; i < _kqsStatsSaveData::entryCount; ++i) {
        const _kqsStatsType& entry = entries[i];
        if (entry.oldCounters[0] != 0 || entry.oldCounters[1] != 0 || entry.oldCounters[2] != 0) return false;
        if (shiftedJobBuffer && entry.jobBufferMemUsageJobs > 3072) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("serverstats");
    static auto image = std::make_unique<unsigned char[]>(_kqsStatsSaveDataLS::fileSize);
    unsigned char* block = image.get() + 4;
    std::memset(image.get(), 0, _kqsStatsSaveDataLS::fileSize);
    const size_t third = std::min<size_t>(size / 3, sizeof _kqsStatsSaveData::days);
    std::memcpy(block + offsetof(_kqsStatsSaveData, days), data, third);
    std::memcpy(block + offsetof(_kqsStatsSaveData, months), data + third, third);
    std::memcpy(block + offsetof(_kqsStatsSaveData, years), data + 2 * third, third);
    const bool wrongCrc = size % 3 == 1;
    const uint32_t crc = uint32_t(crc32(0, block, uInt(sizeof(_kqsStatsSaveData)))) ^ (wrongCrc ? 1 : 0);
    std::memcpy(image.get(), &crc, sizeof crc);
    if (!file.write(image.get(), _kqsStatsSaveDataLS::fileSize)) return 0;

    const auto stats = std::make_unique<_kqsStatsSaveDataLS>();
    const bool loaded = stats->loadFromFile(file.qPath());
    if (wrongCrc) {
        if (loaded || stats->errorText.isEmpty()) std::abort();
        return 0;
    }
    if (!loaded || !stats->errorText.isEmpty() || stats->loadMark != 0 ||
        !repaired(stats->days, false) || !repaired(stats->months, true) || !repaired(stats->years, true))
        std::abort();
    return 0;
}
