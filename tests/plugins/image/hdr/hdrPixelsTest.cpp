// The 8-bit conversion at gamma 1, each path the processor may take called directly.

#include "hdrPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(HdrPixels, EveryPathGivesEveryMantissaUnderEveryExponentItsByte) {
    // Pixel i holds exponent i / 256 under the mantissas m (red), 255 - m (green) and 7m
    // (blue), m = i % 256: every pair, and neighbours of different exponents.
    const size_t count = 256 * 256;
    std::vector<uint8_t> planes[4];
    for (size_t i = 0; i < count; ++i) {
        const int m = int(i % 256);
        planes[0].push_back(uint8_t(m));
        planes[1].push_back(uint8_t(255 - m));
        planes[2].push_back(uint8_t(m * 7 % 256));
        planes[3].push_back(uint8_t((i / 256 + i % 3) % 256));
    }
    for (const VectorPath<HdrGammaOneRow>& path : hdrGammaOneRowPaths) {
        SCOPED_TRACE(path.name);
        if (!path.available()) continue;  // this processor lacks it
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(stream ? "streamed" : "stored");
            std::vector<uint32_t> words(count + 4);
            // Streamed stores start aligned: at the first 16-byte boundary in the words.
            const size_t skip = size_t(-reinterpret_cast<uintptr_t>(words.data()) & 15) / 4;
            {
                PixelStores out(reinterpret_cast<uint8_t*>(words.data() + skip), stream);
                // In two calls, the second from a later first pixel.
                path.run(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), out, 0, 16);
                path.run(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), out, 16, count - 16);
            }
            for (size_t i = 0; i < count; ++i) {
                const int exponent = planes[3][i];
                uint32_t expected = 0;  // exponent 0: all four bytes 0
                if (exponent != 0) {
                    expected = 0xFF000000u;
                    for (int c = 0; c < 3; ++c) {
                        // (m / 256) · 2^(e − 128) · 255, exact in double, truncated, at most 255.
                        const double scaled = std::ldexp(planes[c][i] * 255.0, exponent - 136);
                        expected |= uint32_t(std::min(255.0, std::floor(scaled))) << (8 * c);
                    }
                }
                ASSERT_EQ(words[skip + i], expected) << "pixel " << i << ", exponent " << exponent;
            }
        }
    }
}

}  // namespace
