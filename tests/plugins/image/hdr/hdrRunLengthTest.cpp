// Run-length coded scanlines: counts up to 128 announce literal bytes, counts above 128
// runs; a count of 0, a group passing the row's end, or data ending early is a data error.

#include "hdrTesting.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes run(int length, uint8_t value) {
    return {uint8_t(128 + length), value};
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes literal(const Bytes& values) {
    return joined({Bytes{uint8_t(values.size())}, values});
}

// A coded scanline: its start, then the red, green, blue and exponent planes.
Bytes scanline(int width, const Bytes& red, const Bytes& green, const Bytes& blue, const Bytes& exponent) {
    return joined({{2, 2, uint8_t(width >> 8), uint8_t(width)}, red, green, blue, exponent});
}

Bytes image(int width, int height, const Bytes& scanlines) {
    return hdrFile("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                       std::to_string(width) + "\n",
                   scanlines);
}

// Values 0, 1, 2, ... as literal bytes.
Bytes counting(int count) {
    Bytes values;
    for (int i = 0; i < count; ++i) values.push_back(uint8_t(i));
    return values;
}

// Under exponent 128 a channel is its mantissa / 256.
constexpr uint8_t fractionExponent = 128;

TEST(HdrRunLength, ALiteralGroupOf128IsRead) {
    const int width = 130;
    const Bytes red = joined({literal(counting(128)), run(2, 7)});
    const Bytes plane = joined({run(127, 9), run(3, 9)});
    HdrCalls calls(image(width, 1, scanline(width, red, plane, plane, joined({run(127, 129), run(3, 129)}))));
    ASSERT_EQ(calls.loadAndDecode(PixelKind::rgbaFloat), rSuccessful);
    EXPECT_EQ(calls.channel(0, 0), 0.0f);
    EXPECT_EQ(calls.channel(127, 0), 127.0f / 128.0f);  // (127 / 256) · 2
    EXPECT_EQ(calls.channel(128, 0), 7.0f / 128.0f);
    EXPECT_EQ(calls.channel(129, 1), 9.0f / 128.0f);
}

TEST(HdrRunLength, BadCountsAreDataErrors) {
    const int width = 8;
    const Bytes good = run(8, 100);
    struct Case {
        const char* what;
        Bytes red;
    };
    const Case cases[] = {
        {"count 0", joined({Bytes{0}, good})},
        {"run past the row's end", run(9, 1)},
        {"literal group past the row's end", literal(counting(9))},
        {"run after the row's first pixels past its end", joined({run(4, 1), run(5, 1)})},
    };
    for (const Case& c : cases) {
        // Alone, and with bytes after it: there the fast expansion takes the groups.
        for (const size_t trailing : {0, 300}) {
            SCOPED_TRACE(std::string(c.what) + ", trailing bytes " + std::to_string(trailing));
            const Bytes row = joined({scanline(width, c.red, good, good, run(8, fractionExponent)), Bytes(trailing, 1)});
            HdrCalls calls(image(width, 1, row));
            EXPECT_EQ(calls.loadAndDecode(), rDataError);
            EXPECT_TRUE(calls.pixelsUntouched());
        }
    }
}

TEST(HdrRunLength, RowsDecodedBeforeAnErrorStay) {
    const int width = 8;
    const Bytes plane = run(8, 100), exponent = run(8, fractionExponent);
    const Bytes first = scanline(width, plane, plane, plane, exponent);
    // The second row's start is not checked again; its data ends inside the blue plane.
    const Bytes second = joined({{9, 9, 9, 9}, plane, plane, literal({100, 100, 100, 100})});
    HdrCalls calls(image(width, 2, joined({first, second})));
    ASSERT_EQ(calls.loadAndDecode(), rDataError);
    EXPECT_EQ(calls.word(7), rgbaWord(99, 99, 99, 255));  // 100 / 256 · 255, truncated
    EXPECT_EQ(calls.word(8), 0xEEEEEEEE);

    HdrCalls real(hdrFixtures().bytes("refuse_cut_pixels.hdr"));
    EXPECT_EQ(real.loadAndDecode(PixelKind::rgbaFloat), rDataError);
    EXPECT_FALSE(real.pixelsUntouched());
}

TEST(HdrRunLength, CodedLookingDataIsReadFlatWhereTheCodingDoesNotApply) {
    struct Case {
        const char* what;
        int width;
        uint8_t widthHigh;
    };
    // Too narrow for the coding; a first scanline whose width byte is 128 or more.
    const Case cases[] = {{"width 7", 7, 0}, {"start 2, 2, 128", 8, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pixels{2, 2, c.widthHigh, uint8_t(c.width)};
        for (int i = 1; i < c.width; ++i) pixels.insert(pixels.end(), {128, 64, 0, 129});
        HdrCalls calls(image(c.width, 1, pixels));
        ASSERT_EQ(calls.loadAndDecode(PixelKind::rgbaFloat), rSuccessful);
        EXPECT_EQ(calls.channel(0, 0), 2.0f * std::ldexp(1.0f, c.width - 136));  // the start read as a pixel
        EXPECT_EQ(calls.channel(1, 0), 1.0f);
        EXPECT_EQ(calls.channel(1, 1), 0.5f);
    }
}

TEST(HdrRunLength, EveryMantissaUnderEveryExponentBecomesItsByteAndItsFloat) {
    // Row y holds exponent y + 1 under the mantissas x (red), 255 - x (green) and 7x (blue);
    // the last rows change the exponent from pixel to pixel, black pixels among them.
    const int width = 256, height = 259;
    const auto exponentOf = [](int x, int y) { return y < 255 ? y + 1 : (x * 37 + y * 5) % 256; };
    const auto mantissaOf = [](int x, int c) { return c == 0 ? x : c == 1 ? 255 - x : x * 7 % 256; };
    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        Bytes planes[4];
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) planes[c].push_back(uint8_t(mantissaOf(x, c)));
            planes[3].push_back(uint8_t(exponentOf(x, y)));
        }
        const auto halves = [](const Bytes& plane) {
            return joined({literal(Bytes(plane.begin(), plane.begin() + 128)), literal(Bytes(plane.begin() + 128, plane.end()))});
        };
        scanlines = joined({scanlines, scanline(width, halves(planes[0]), halves(planes[1]), halves(planes[2]),
                                                halves(planes[3]))});
    }
    HdrCalls calls(image(width, height, scanlines));
    ASSERT_EQ(calls.loadAndDecode(PixelKind::rgba8), rSuccessful);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int exponent = exponentOf(x, y);
            uint32_t expected = 0;  // exponent 0: all four bytes 0
            if (exponent != 0) {
                expected = 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    // (m / 256) · 2^(e − 128) · 255, exact in double, truncated, at most 255.
                    const double scaled = std::ldexp(mantissaOf(x, c) * 255.0, exponent - 136);
                    expected |= uint32_t(std::min(255.0, std::floor(scaled))) << (8 * c);
                }
            }
            ASSERT_EQ(calls.pixel(x, y), expected) << "pixel " << x << "," << y << ", exponent " << exponent;
        }
    }

    // The float decode: m · 2^(e − 136) (exact in single precision, subnormals included),
    // then 1.0; four zeros for exponent 0.
    HdrCalls floatCalls(image(width, height, scanlines));
    ASSERT_EQ(floatCalls.loadAndDecode(PixelKind::rgbaFloat), rSuccessful);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int exponent = exponentOf(x, y);
            const size_t pixel = size_t(y) * width + size_t(x);
            for (int c = 0; c < 4; ++c) {
                const double expected = exponent == 0 ? 0.0
                                        : c == 3      ? 1.0
                                                      : std::ldexp(double(mantissaOf(x, c)), exponent - 136);
                ASSERT_EQ(floatCalls.channel(pixel, c), float(expected))
                    << "pixel " << x << "," << y << " channel " << c << ", exponent " << exponent;
            }
        }
    }
}

TEST(HdrRunLength, AnImageLargeEnoughToStreamGetsEveryPixel) {
    // Over 16 MiB of pixel words, streamed into the buffer; an odd width starts the rows at
    // every alignment. Run i of row y holds the mantissas i + y (red), i · 3 (green) and y
    // (blue) under exponent 120 + (i + y) % 20, 0 in every seventh row.
    const int width = 2051, height = 2049, runLength = 127;
    const auto mantissaOf = [](int run, int y, int c) { return (c == 0 ? run + y : c == 1 ? run * 3 : y) % 256; };
    const auto exponentOf = [](int run, int y) { return y % 7 == 0 ? 0 : 120 + (run + y) % 20; };
    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        Bytes planes[4];
        for (int x = 0, i = 0; x < width; x += runLength, ++i) {
            const int length = std::min(runLength, width - x);
            for (int c = 0; c < 3; ++c) planes[c] = joined({planes[c], run(length, uint8_t(mantissaOf(i, y, c)))});
            planes[3] = joined({planes[3], run(length, uint8_t(exponentOf(i, y)))});
        }
        scanlines = joined({scanlines, scanline(width, planes[0], planes[1], planes[2], planes[3])});
    }
    HdrCalls calls(image(width, height, scanlines));
    ASSERT_EQ(calls.loadAndDecode(PixelKind::rgba8), rSuccessful);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int exponent = exponentOf(x / runLength, y);
            uint32_t expected = 0;
            if (exponent != 0) {
                expected = 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    const double scaled = std::ldexp(mantissaOf(x / runLength, y, c) * 255.0, exponent - 136);
                    expected |= uint32_t(std::min(255.0, std::floor(scaled))) << (8 * c);
                }
            }
            ASSERT_EQ(calls.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(HdrRunLength, TheLoaderRefusesMoreRowsThanTheDataCanCode) {
    // Every row needs at least its start and one run of up to 127 pixels a plane: a row of
    // 32767 pixels 4 + 4 x 259 x 2 bytes.
    const Bytes row = scanline(8, run(8, 1), run(8, 1), run(8, 1), run(8, fractionExponent));
    const Bytes widest = scanline(32767, {}, {}, {}, {});
    const Bytes widestRuns(4 * 259 * 2);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"a row more than the data holds", image(8, 3, joined({row, row}))},
        {"the largest coded image in the start of a row", image(32767, 65535, widest)},
        {"a row of the widest coding short of a byte",
         image(32767, 1, joined({widest, Bytes(widestRuns.begin() + 1, widestRuns.end())}))},
        {"a width read flat in the start of a coded row", image(65535, 65535, widest)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HdrCalls calls(c.file);
        EXPECT_EQ(calls.load(), rWrongFileSize);
        EXPECT_EQ(utf8Text(calls.header.description), "Hdr  ERR: Pixel data exceeds the file!");
    }
    EXPECT_EQ(HdrCalls(image(8, 2, joined({row, row}))).loadAndDecode(), rSuccessful);
    EXPECT_EQ(HdrCalls(image(32767, 1, joined({widest, widestRuns}))).load(), rSuccessful);
}

}  // namespace
