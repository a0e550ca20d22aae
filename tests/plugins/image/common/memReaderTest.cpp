#include "imageRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

constexpr std::array<uint8_t, 10> fileBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

_ImageMemReader readerOver(const uint8_t* data, int64_t size, int64_t position = 0, uint8_t byteOrder = 0) {
    _ImageMemReader reader{};
    reader.data = data;
    reader.dataSize = size;
    reader.fileSize = size;
    reader.position = position;
    reader.byteOrder = byteOrder;
    return reader;
}

_ImageMemReader fileReader(int64_t position = 0, uint8_t byteOrder = 0) {
    return readerOver(fileBytes.data(), fileBytes.size(), position, byteOrder);
}

struct RangeCase {
    int64_t offset;
    int64_t count;
    bool readable;
};

TEST(ImageMemReader, ReadsAtAnOffsetOnlyWithinTheData) {
    const RangeCase cases[] = {
        {0, 10, true},      {9, 1, true},        {10, 0, true},         {1, 10, false},   {10, 1, false},
        {11, 0, false},     {-1, 1, false},      {0, -1, false},        {int64Max, 1, false},
        {5, int64Max, false}, {int64Min, 2, false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        const _ImageMemReader reader = fileReader(3);
        std::array<uint8_t, 16> target;
        target.fill(0xEE);
        EXPECT_EQ(reader.readBytesAt(target.data(), c.count, c.offset), c.readable);
        EXPECT_EQ(reader.position, 3);
        const uint8_t expected = c.readable && c.count > 0 ? fileBytes[size_t(c.offset)] : 0xEE;
        EXPECT_EQ(target[0], expected);
    }
}

TEST(ImageMemReader, RefusesEveryReadWithoutDataOrDestination) {
    _ImageMemReader reader = readerOver(nullptr, 10);
    uint8_t byte = 0x5A;
    EXPECT_FALSE(reader.readU8(byte));
    EXPECT_FALSE(reader.readU8At(byte, 0));
    EXPECT_EQ(byte, 0x5A);
    reader = fileReader();
    EXPECT_FALSE(reader.readBytes(nullptr, 1));
    EXPECT_FALSE(reader.readBytesAt(nullptr, 1, 0));
    EXPECT_EQ(reader.position, 0);
}

TEST(ImageMemReader, TypedReadsFollowTheByteOrderFlag) {
    struct Case {
        uint8_t byteOrder;
        uint8_t order;
        uint32_t u32;
        uint16_t u16;
    };
    const Case cases[] = {
        {0, 0, 0x05040302, 0x0302},  // the machine's order
        {1, 0, 0x02030405, 0x0203},  // big-endian values, as the plug-ins ask for them
        {1, 1, 0x05040302, 0x0302},
        {0, 1, 0x02030405, 0x0203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byteOrder " << int(c.byteOrder) << " order " << int(c.order));
        _ImageMemReader reader = fileReader(1, c.byteOrder);
        uint32_t u32 = 0;
        uint16_t u16 = 0;
        EXPECT_TRUE(reader.readU32At(u32, 1, c.order));
        EXPECT_TRUE(reader.readU16At(u16, 1, c.order));
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(u16, c.u16);
        EXPECT_TRUE(reader.readU32(u32, c.order));
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(reader.position, 5);
    }
}

TEST(ImageMemReader, ReadsAtThePositionAdvanceOnlyOnSuccess) {
    _ImageMemReader reader = fileReader(6);
    uint32_t u32 = 0;
    EXPECT_TRUE(reader.readU32(u32, 0));
    EXPECT_EQ(reader.position, 10);

    reader.position = 7;
    u32 = 0xDEADBEEF;
    EXPECT_FALSE(reader.readU32(u32, 0));
    EXPECT_EQ(u32, 0xDEADBEEFu);  // left as it was
    EXPECT_EQ(reader.position, 7);

    reader.position = 9;
    uint16_t u16 = 0xBEEF;
    EXPECT_FALSE(reader.readU16(u16, 0));
    EXPECT_EQ(u16, 0);  // cleared
    EXPECT_EQ(reader.position, 9);

    uint8_t u8 = 0;
    EXPECT_TRUE(reader.readU8(u8));
    EXPECT_EQ(u8, 0x0A);
    u8 = 0x77;
    EXPECT_FALSE(reader.readU8(u8));
    EXPECT_EQ(u8, 0x77);
    EXPECT_EQ(reader.position, 10);

    std::array<uint8_t, 4> bytes{};
    reader.position = 8;
    EXPECT_FALSE(reader.readBytes(bytes.data(), 3));
    EXPECT_EQ(reader.position, 8);
    EXPECT_TRUE(reader.readBytes(bytes.data(), 2));
    EXPECT_EQ(reader.position, 10);
}

TEST(ImageMemReader, ReadsABlockOnlyForAPositiveCount) {
    std::array<uint8_t, 4> bytes{};
    for (const int16_t count : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
        _ImageMemReader reader = fileReader();
        EXPECT_FALSE(reader.readBlock(bytes.data(), count)) << count;
        EXPECT_EQ(reader.position, 0);
    }
    _ImageMemReader reader = fileReader();
    EXPECT_TRUE(reader.readBlock(bytes.data(), 4));
    EXPECT_EQ(bytes[3], 0x04);
    EXPECT_EQ(reader.position, 4);
    EXPECT_FALSE(reader.readBlock(bytes.data(), 7));
    EXPECT_EQ(reader.position, 4);
}

TEST(ImageMemReader, SeeksWithinTheDataAndItsEnd) {
    const std::pair<int64_t, bool> cases[] = {{0, true}, {10, true}, {11, false}, {-1, false}, {int64Min, false}};
    for (const auto& [offset, accepted] : cases) {
        _ImageMemReader reader = fileReader(4);
        EXPECT_EQ(reader.seek(offset), accepted) << offset;
        EXPECT_EQ(reader.position, accepted ? offset : 4) << offset;
    }
}

TEST(ImageMemReader, SkipsForwardToTheEndAndBackToTheStart) {
    struct Case {
        int64_t delta;
        bool result;
        int64_t position;
    };
    const Case cases[] = {
        {0, true, 3},       {-3, true, 0},          {-4, false, 3},        {int64Min, false, 3},
        {6, true, 9},       {7, false, 10},  // exactly what is left: at the end, and false
        {100, false, 10},   {int64Max, false, 10},
    };
    for (const Case& c : cases) {
        _ImageMemReader reader = fileReader(3);
        EXPECT_EQ(reader.skip(c.delta), c.result) << c.delta;
        EXPECT_EQ(reader.position, c.position) << c.delta;
    }
}

TEST(ImageMemReader, ShowsTheBytesFromAnOffsetToTheEnd) {
    const std::pair<int64_t, size_t> cases[] = {{0, 10}, {7, 3}, {10, 0}, {11, 0}, {-1, 0}, {int64Min, 0}};
    for (const auto& [offset, count] : cases) {
        const _ImageMemReader reader = fileReader(4);
        const std::span<const uint8_t> rest = reader.bytesFrom(offset);
        ASSERT_EQ(rest.size(), count) << offset;
        if (count > 0) {
            EXPECT_EQ(rest.data(), fileBytes.data() + offset) << offset;
        }
        EXPECT_EQ(reader.position, 4);
    }
    EXPECT_TRUE(readerOver(nullptr, 10).bytesFrom(0).empty());
    EXPECT_TRUE(readerOver(fileBytes.data(), -5).bytesFrom(0).empty());
}

}  // namespace
