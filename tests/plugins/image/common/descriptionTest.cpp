#include "byteFields.h"
#include "imageDescription.h"
#include "imageRecords.h"

#include "asText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ImageDescription, PiecesFollowTheTag) {
    _ImageHeader header{};
    header.description = "dpx ";
    appendText(header.description, "DPX");
    appendError(header.description, "wrong bit-depth or packing! ");
    appendNumber(header.description, 8);
    appendText(header.description, "-");
    appendNumber(header.description, 1);
    EXPECT_EQ(asText(header.description), "dpx DPX ERR: wrong bit-depth or packing! 8-1");
}

TEST(ImageDescription, NumbersAreDecimal) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {-42, "-42"}, {2147483647, "2147483647"}, {INT64_MIN, "-9223372036854775808"}};
    for (const auto& [number, expected] : cases) {
        ImageDescription description;
        appendNumber(description, number);
        EXPECT_EQ(asText(description), expected);
    }
}

TEST(ImageDescription, TakesNoTextPastTwoHundredFiftyCharacters) {
    ImageDescription description;
    description = std::string(248, 'x').c_str();
    appendText(description, "abcd");
    EXPECT_EQ(description.length, 250);
    EXPECT_EQ(asText(description), std::string(248, 'x') + "ab");
    EXPECT_EQ(description.units[250], 0);

    appendText(description, "z");
    appendNumber(description, 7);
    appendError(description, "late");
    EXPECT_EQ(description.length, 250);
    EXPECT_EQ(description.units[249], u'b');
    EXPECT_EQ(description.units[250], 0);

    description.setLength(248);
    appendNumber(description, -123);
    EXPECT_EQ(asText(description), std::string(248, 'x') + "-1");
    description.setLength(247);
    appendError(description, "cut");
    EXPECT_EQ(asText(description), std::string(247, 'x') + " ER");
}

TEST(ByteFields, ReadBothByteOrders) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(littleEndianU16(bytes), 0x3412);
    EXPECT_EQ(littleEndianU32(bytes), 0x78563412u);
    EXPECT_EQ(bigEndianU16(bytes), 0x1234);
    EXPECT_EQ(bigEndianU32(bytes), 0x12345678u);
    const uint8_t high[] = {0xFF, 0xFE, 0xFD, 0xFC};
    EXPECT_EQ(littleEndianU32(high), 0xFCFDFEFFu);
    EXPECT_EQ(bigEndianU32(high), 0xFFFEFDFCu);
}

}  // namespace
