// PackBits, as Photoshop codes each row: a count byte n below 128 and n + 1 literal bytes,
// above 128 one byte repeated 257 - n times; 128 is a no-op (ImageMagick pads rows with it).

#include "psd.h"

#include <algorithm>
#include <cstring>

int64_t expandPackBits(const uint8_t* coded, int64_t size, uint8_t* row, int64_t rowSize) {
    int64_t filled = 0;
    int64_t i = 0;
    while (filled < rowSize && i < size) {
        const uint8_t count = coded[i++];
        if (count < 128) {
            const int64_t literal = count + 1;
            const int64_t stored = std::min({literal, rowSize - filled, size - i});
            std::memcpy(row + filled, coded + i, size_t(stored));
            filled += stored;
            i += literal;
        } else if (count > 128) {
            if (i >= size) break;
            const int64_t run = std::min<int64_t>(257 - count, rowSize - filled);
            std::memset(row + filled, coded[i++], size_t(run));
            filled += run;
        }
    }
    return filled;
}
