// DPX and Cineon files this plug-in does not decode are refused by the loader with their
// code and error text, and again by the decoder.

#include "dpxTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Files of real encoders in variants this plug-in does not read, and cut copies.
const RefusedFile refusedFiles[] = {
    {&dpxUnderTest, "refuse_im_8.dpx", rUnsupportedFormat, "dpx DPX RGB ERR: wrong bit-depth or packing! 8-0"},
    {&dpxUnderTest, "refuse_oiio_8a.dpx", rUnsupportedFormat, "dpx DPX RGBA ERR: wrong bit-depth or packing! 8-1"},
    {&dpxUnderTest, "refuse_oiio_10_packed.dpx", rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 10-0"},
    {&dpxUnderTest, "refuse_oiio_12_packed.dpx", rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 12-0"},
    {&dpxUnderTest, "refuse_oiio_16_method_b.dpx", rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 16-2"},
    {&dpxUnderTest, "refuse_oiio_red.dpx", rUnsupportedFormat, "dpx DPX ERR: Unsupported descriptor!"},
    {&dpxUnderTest, "refuse_im_cin_8.cin", rUnsupportedFormat, "dpx CIN RGB ERR: wrong bit-depth or packing! 8-5"},
    {&dpxUnderTest, "refuse_truncated.dpx", rWrongFileSize, "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {&dpxUnderTest, "refuse_short_header.dpx", rWrongFileSize, "dpx DPX ERR: File too short!"},
    {&dpxUnderTest, "refuse_short_header.cin", rWrongFileSize, "dpx CIN ERR: File too short!"},
};

// Appends "_cin" to Cineon file names, since refuse_short_header exists as both .dpx and .cin.
INSTANTIATE_TEST_SUITE_P(Dpx, RefusedFixture, testing::ValuesIn(refusedFiles),
                         [](const testing::TestParamInfo<RefusedFile>& info) {
                             const std::string name = info.param.name;
                             return baseName(name) + (name.ends_with(".cin") ? "_cin" : "");
                         });

// `apply` edits a copy of the fixture in place. `code` is expected from both `load` and `decode`,
// and `description` is the header text `load` leaves.
struct Damage {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>&)> apply;
    int code;
    const char* description;
};

// Byte-order flag for `putU16` and `putU32`, matching each file's own order.
constexpr bool big = true, little = false;

// Header fields of real files (5 x 3 pixels) changed in memory. oiio_10_le.dpx is
// little-endian, im_10.dpx big-endian, im_cin_10.cin a big-endian Cineon file.
const Damage damages[] = {
    {"encryption key", "oiio_10_le.dpx", [](auto& b) { putU32(b, 660, 0x12345678, little); }, rUnsupportedFormat,
     "dpx DPX ERR: Wrong Encryption!"},
    {"descriptor 52 (ABGR)", "im_10.dpx", [](auto& b) { b[800] = 52; }, rUnsupportedFormat,
     "dpx DPX ERR: Unsupported descriptor!"},
    {"run-length encoding", "im_10.dpx", [](auto& b) { putU16(b, 806, 1, big); }, rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong Encoding! 1"},
    {"bit size 8 with packing 1", "im_10.dpx", [](auto& b) { b[803] = 8; }, rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 8-1"},
    {"packing 2", "oiio_10_le.dpx", [](auto& b) { putU16(b, 804, 2, little); }, rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 10-2"},
    {"12 bits packed", "im_12.dpx", [](auto& b) { putU16(b, 804, 0, big); }, rUnsupportedFormat,
     "dpx DPX RGB ERR: wrong bit-depth or packing! 12-0"},
    {"unknown magic", "im_10.dpx", [](auto& b) { b[0] = 'X'; }, rUnsupportedFormat,
     "dpx  ERR: Unsupported Magic Number!"},
    {"no magic at all", "im_10.dpx", [](auto& b) { b.resize(3); }, rUnsupportedFormat,
     "dpx  ERR: Unsupported Magic Number!"},
    {"width 0", "oiio_10_le.dpx", [](auto& b) { putU32(b, 772, 0, little); }, rUnsupportedFormat,
     "dpx DPX RGB ERR: Unsupported image size!"},
    {"negative height", "im_10.dpx", [](auto& b) { putU32(b, 776, 0xFFFFFFFD, big); }, rUnsupportedFormat,
     "dpx DPX RGB ERR: Unsupported image size!"},
    {"largest width", "im_10.dpx", [](auto& b) { putU32(b, 772, 0x7FFFFFFF, big); }, rWrongFileSize,
     "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {"largest size", "im_16.dpx",
     [](auto& b) {
         // Width and height both at the largest positive 32-bit value; the file is still expected
         // to be refused as too short for its pixel data.
         putU32(b, 772, 0x7FFFFFFF, big);
         putU32(b, 776, 0x7FFFFFFF, big);
     },
     rWrongFileSize, "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {"one row too many", "oiio_10_le.dpx", [](auto& b) { putU32(b, 776, 4, little); }, rWrongFileSize,
     "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {"data offset one word late", "im_10.dpx", [](auto& b) { putU32(b, 4, 8196, big); }, rWrongFileSize,
     "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {"data offset at the last 32-bit value", "oiio_10_le.dpx", [](auto& b) { putU32(b, 4, 0xFFFFFFFF, little); },
     rWrongFileSize, "dpx DPX RGB ERR: Pixel data exceeds the file!"},
    {"Cineon version 4.4", "im_cin_10.cin", [](auto& b) { std::memcpy(&b[24], "V4.4", 4); }, rUnsupportedFormat,
     "dpx CIN ERR: Unsupported version!"},
    {"Cineon one channel", "im_cin_10.cin", [](auto& b) { b[193] = 1; }, rUnsupportedFormat,
     "dpx CIN RGBA+ ERR: Unsupported number of channels!"},
    {"Cineon signed data", "im_cin_10.cin", [](auto& b) { b[682] = 1; }, rUnsupportedFormat,
     "dpx CIN RGB ERR: Signed Data not supported!"},
    {"Cineon packing 0", "im_cin_10.cin", [](auto& b) { b[681] = 0; }, rUnsupportedFormat,
     "dpx CIN RGB ERR: wrong packing!"},
    {"Cineon interleaved by line", "im_cin_10.cin", [](auto& b) { b[680] = 1; }, rUnsupportedFormat,
     "dpx CIN RGB ERR: Interleave mode not supported!"},
    {"Cineon 14 bits", "im_cin_10.cin", [](auto& b) { b[198] = 14; }, rUnsupportedFormat,
     "dpx CIN RGB ERR: wrong bit-depth or packing! 14-5"},
    {"Cineon height 0", "im_cin_10.cin", [](auto& b) { putU32(b, 204, 0, big); }, rUnsupportedFormat,
     "dpx CIN RGB ERR: Unsupported image size!"},
    {"Cineon pixels cut", "im_cin_10.cin", [](auto& b) { b.resize(b.size() - 1); }, rWrongFileSize,
     "dpx CIN RGB ERR: Pixel data exceeds the file!"},
};

TEST(DpxRefusal, DamagedFieldsAreRefusedBeforeAnyPixelIsRead) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = dpxFixtures().bytes(damage.file);
        damage.apply(bytes);
        DpxCalls calls(bytes);
        // Preset to a marker, as in the next test.
        calls.header.hasAlpha = 0x5A;
        EXPECT_EQ(calls.load(), damage.code);
        EXPECT_EQ(utf8Text(calls.header.description), damage.description);
        // Decoding after a refused load returns the same code and must write no pixel.
        EXPECT_EQ(calls.decode(5, 3, false), damage.code);
        EXPECT_TRUE(calls.pixelsUntouched());
    }
}

TEST(DpxRefusal, TheFieldsReadBeforeARefusalStayInTheHeader) {
    std::vector<uint8_t> bytes = dpxFixtures().bytes("im_10.dpx");
    // Descriptor 52 is refused after width, height, bit depth and data offset have been read.
    bytes[800] = 52;
    DpxCalls calls(bytes);
    calls.header.hasAlpha = 0x5A;
    ASSERT_EQ(calls.load(), rUnsupportedFormat);
    EXPECT_EQ(calls.header.hasAlpha, 0x5A);  // set only for a known descriptor
    EXPECT_EQ(calls.header.width, 5);
    EXPECT_EQ(calls.header.height, 3);
    EXPECT_EQ(calls.header.bitsPerChannel, 10);
    EXPECT_EQ(calls.header.dataOffset, 8192);
}

TEST(DpxRefusal, TheTwoUnencryptedKeysAreAccepted) {
    for (const uint32_t key : {0u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bytes = dpxFixtures().bytes("im_10.dpx");
        // The encryption key sits at byte 660; the damage table shows another key value being
        // refused.
        putU32(bytes, 660, key, big);
        EXPECT_EQ(DpxCalls(bytes).load(), rSuccessful) << key;
    }
}

TEST(DpxRefusal, AnyCineonVersionStartingWith4Point5IsAccepted) {
    std::vector<uint8_t> bytes = dpxFixtures().bytes("im_cin_10.cin");
    // Only the text "V4.5" at the start of the version field is checked; the trailing "beta" is
    // ignored.
    std::memcpy(&bytes[24], "V4.5beta", 8);
    EXPECT_EQ(DpxCalls(bytes).load(), rSuccessful);
}

TEST(DpxRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    // Checks header records smaller than 528 bytes using the shared helper.
    expectSmallHeaderRecordsRefused(dpxUnderTest, "im_10.dpx");
}

TEST(DpxRefusal, EveryCutOfAFileIsRefusedThroughTheHost) {
    // Every shortened copy of the Cineon sample must be refused when called through the host
    // interface.
    expectEveryCutRefused(KQ_DPX_PLUGIN, dpxFixtures().bytes("im_cin_10.cin"));
}

TEST(DpxRefusal, TheDecoderReadsNoRowBeyondTheData) {
    // A host whose image record is larger than the header said.
    DpxCalls calls(dpxFixtures().bytes("im_10.dpx"));
    ASSERT_EQ(calls.load(), rSuccessful);
    // One row taller, then one pixel wider, than the header; both are refused with no pixel
    // written.
    EXPECT_EQ(calls.decode(5, 4, false), rWrongFileSize);
    EXPECT_EQ(calls.decode(6, 3, false), rWrongFileSize);
    EXPECT_TRUE(calls.pixelsUntouched());
    // The refusals leave the loaded state usable, so the header's own size still decodes.
    EXPECT_EQ(calls.decode(5, 3, false), rSuccessful);
}

}  // namespace
