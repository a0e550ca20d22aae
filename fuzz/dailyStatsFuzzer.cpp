// The daily statistics reader over a file of arbitrary bytes (a container or not): the
// lists hold no more records than the file, each in the list of its type, with names
// inside their field; a refused file leaves the lists empty.

#include "fuzzFile.h"
#include "kqDailyStats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("dailystats");
    if (!file.write(data, size)) return 0;
    _dailyStats_data daily;
    const bool loaded = daily.loadFromFile(file.qPath(), true);
    if (loaded != daily.errorText.isEmpty()) std::abort();
    qsizetype records = 0;
    for (int list = 0; list < _dailyStats_data::listCount; ++list) {
        for (const _SingleStatDay& record : daily.singleStats(list))
            if (record.type != list || record.name.length > 50) std::abort();
        records += daily.singleStats(list).size();
    }
    if (!loaded && records != 0) std::abort();
    // A plain file holds at least the tag and header besides the records; gzip
    // compresses them, but never below 1/1032 of their size.
    if (records > 0 && records * qsizetype(sizeof(_SingleStatDay)) > qsizetype(size) * 1032) std::abort();
    return 0;
}
