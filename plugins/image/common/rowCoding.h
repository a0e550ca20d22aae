#pragma once
// The arithmetic of the loaders' size checks: the fewest bytes a run-length coding takes,
// and whether the data holds rows of a size. A loader refuses a header whose rows the data
// cannot hold even in their shortest coding, before the host allocates the pixels.

#include "imageRecords.h"

#include <cstdint>

// The fewest bytes that code `values` values when one run codes at most `longestRun` of
// them in `runBytes` bytes.
constexpr int64_t leastRunCodedBytes(int64_t values, int64_t longestRun, int64_t runBytes) {
    return (values + longestRun - 1) / longestRun * runBytes;
}

// Does the data from `offset` on hold `rows` rows of `rowBytes` bytes each (rowBytes > 0)?
inline bool dataHoldsRows(const _ImageMemReader& reader, int64_t offset, int64_t rows, int64_t rowBytes) {
    return offset >= 0 && offset <= reader.dataSize && rows <= (reader.dataSize - offset) / rowBytes;
}
