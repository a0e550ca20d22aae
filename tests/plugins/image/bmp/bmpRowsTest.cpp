// Each row conversion of the bitmap plug-in, called directly, against the bytes picked
// one by one: every width from 0 to past three steps, and a long row, each ending at an
// unreadable page, so that a read past the row's bytes crashes the test.

#include "bmpRows.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Conversion {
    VectorPath<BmpRowConversion> path;
    int bytesPerPixel;
};

// Every way of every conversion.
std::vector<Conversion> conversions() {
    std::vector<Conversion> all;
    for (const VectorPath<BmpRowConversion>& path : bmpWordsOf24Paths) all.push_back({path, 3});
    all.push_back({{"Of32", bmpWordsOf32, std::nullopt}, 4});
    return all;
}

// Stored bytes placed so that the last one is the last readable byte before a page that
// cannot be read.
class RowBeforeGuardPage {
public:
    explicit RowBeforeGuardPage(size_t size) : page_(size_t(sysconf(_SC_PAGESIZE))) {
        mapped_ = (size + page_ - 1) / page_ * page_ + page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) throw std::runtime_error("mmap failed");
        mprotect(base_ + mapped_ - page_, page_, PROT_NONE);
        bytes_ = base_ + mapped_ - page_ - size;
    }
    ~RowBeforeGuardPage() { munmap(base_, mapped_); }
    RowBeforeGuardPage(const RowBeforeGuardPage&) = delete;
    RowBeforeGuardPage& operator=(const RowBeforeGuardPage&) = delete;

    uint8_t* bytes() const { return bytes_; }

private:
    size_t page_;
    size_t mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* bytes_ = nullptr;
};

void PrintTo(const Conversion& conversion, std::ostream* out) {
    *out << conversion.path.name;
}

class BmpRows : public testing::TestWithParam<Conversion> {};

TEST_P(BmpRows, GiveRedGreenBlueAndAlphaOfEveryStoredPixel) {
    const Conversion& conversion = GetParam();
    if (!conversion.path.available()) GTEST_SKIP() << "this processor lacks the instructions";
    std::mt19937 random(7);
    std::vector<int64_t> widths;
    for (int64_t width = 0; width <= 50; ++width) widths.push_back(width);
    widths.push_back(4096 + 13);

    for (const int64_t width : widths) {
        const int64_t pixelBytes = conversion.bytesPerPixel;
        const RowBeforeGuardPage row(size_t(width * pixelBytes));
        for (int64_t i = 0; i < width * pixelBytes; ++i) row.bytes()[i] = uint8_t(random());

        std::vector<uint8_t> expected(size_t(4 * width));
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* pixel = row.bytes() + x * pixelBytes;
            expected[size_t(4 * x)] = pixel[2];
            expected[size_t(4 * x + 1)] = pixel[1];
            expected[size_t(4 * x + 2)] = pixel[0];
            expected[size_t(4 * x + 3)] = pixelBytes == 4 ? pixel[3] : 0;
        }
        // Stored and streamed, from each word of a 16-byte line on (streamed vectors start
        // aligned); the words around the row must stay as they were.
        for (const bool stream : {false, true}) {
            for (size_t shift = 0; shift < 4; ++shift) {
                SCOPED_TRACE(testing::Message() << "width " << width << (stream ? ", streamed" : "") << ", shift " << shift);
                std::vector<uint32_t> words(size_t(width) + 8, 0xA5A5A5A5u);
                const size_t first = size_t(-reinterpret_cast<uintptr_t>(words.data()) & 15) / 4 + shift;
                {
                    PixelStores out(reinterpret_cast<uint8_t*>(words.data() + first), stream);
                    conversion.path.run(row.bytes(), out, width);
                }
                const auto* row = reinterpret_cast<const uint8_t*>(words.data() + first);
                const std::vector<uint8_t> got(row, row + 4 * width);
                EXPECT_EQ(got, expected);
                EXPECT_EQ(std::count(words.begin(), words.end(), 0xA5A5A5A5u), ptrdiff_t(words.size()) - width);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpRows, testing::ValuesIn(conversions()),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.path.name); });

}  // namespace
