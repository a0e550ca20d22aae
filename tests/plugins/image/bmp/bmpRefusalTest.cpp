// Bitmaps this plug-in does not decode are refused with their code and error text, by
// the loader and again by the decoder.

#include "bmpTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Files of real encoders (and two cut copies): the compressed, palette and OS/2 forms
// and damaged files.
const RefusedFile refusedFiles[] = {
    {&bmpUnderTest, "refuse_rle8.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported compression!"},
    {&bmpUnderTest, "refuse_bitfields.bmp", rUnsupportedFormat, "bmp  RGBA ERR: Unsupported compression!"},
    {&bmpUnderTest, "refuse_os2.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported header size!"},
    {&bmpUnderTest, "refuse_palette8.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {&bmpUnderTest, "refuse_pil_1bit.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {&bmpUnderTest, "refuse_wrong_size.bmp", rWrongFileSize, "bmp  RGBA ERR: Wrong file size!"},
    {&bmpUnderTest, "refuse_truncated.bmp", rWrongFileSize, "bmp  RGB ERR: Wrong file size!"},
    {&bmpUnderTest, "refuse_short.bmp", rWrongFileSize, "bmp  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Bmp, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    int code;
    const char* description;
    int64_t withheldBytes = 0;  // the host hands over less than the whole file
};

constexpr size_t sizeField = 2, offsetField = 10, widthField = 18, heightField = 22, bitsField = 28,
                 compressionField = 30;

// Fields of a real 9 x 4 24-bit file (pil_24.bmp, 166 bytes, pixels at 54) changed in memory.
const Damage damages[] = {
    {"size field and compression both wrong: the size answers",
     [](auto& b) {
         putLittleEndian32(b, sizeField, 999);
         putLittleEndian32(b, compressionField, 1);
     },
     rWrongFileSize,
     "bmp  RGB ERR: Wrong file size!"},
    {"16 bits per pixel", [](auto& b) { b[bitsField] = 16; }, rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {"width 0", [](auto& b) { putLittleEndian32(b, widthField, 0); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"negative width", [](auto& b) { putLittleEndian32(b, widthField, uint32_t(-9)); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"height 0", [](auto& b) { putLittleEndian32(b, heightField, 0); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"lowest height", [](auto& b) { putLittleEndian32(b, heightField, 0x80000000); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"largest width", [](auto& b) { putLittleEndian32(b, widthField, 0x7FFFFFFF); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"largest height", [](auto& b) { putLittleEndian32(b, heightField, 0x7FFFFFFF); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"most rows top-down", [](auto& b) { putLittleEndian32(b, heightField, 0x80000001); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"one row too many", [](auto& b) { putLittleEndian32(b, heightField, 5); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"pixels beyond the data", [](auto& b) { putLittleEndian32(b, offsetField, 167); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"pixel offset at the last 32-bit value", [](auto& b) { putLittleEndian32(b, offsetField, 0xFFFFFFFF); },
     rWrongFileSize, "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"file cut with a matching size field",
     [](auto& b) {
         b.resize(120);
         putLittleEndian32(b, sizeField, 120);
     },
     rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"host hands over less than the whole file", [](auto&) {}, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!", 4},
    {"the header alone declaring 32767 x 32767",
     [](auto& b) {
         b.resize(54);
         putLittleEndian32(b, sizeField, 54);
         putLittleEndian32(b, widthField, 32767);
         putLittleEndian32(b, heightField, 32767);
     },
     rWrongFileSize, "bmp  RGB ERR: Pixel data exceeds the file!"},
};

TEST(BmpRefusal, DamagedFieldsAreRefusedBeforeAnyPixelIsRead) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = bmpFixtures().bytes("pil_24.bmp");
        damage.apply(bytes);
        DirectImageCalls calls(bmpPlugin(), bmpStateSize, bytes);
        calls.reader.dataSize -= damage.withheldBytes;
        expectRefused(calls, damage.code, damage.description);
    }
}

TEST(BmpRefusal, TheLastRowNeedsNoPadding) {
    std::vector<uint8_t> bytes = bmpFixtures().bytes("im_bmp3_24_w3.bmp");  // 3 x 2: 9 pixel bytes, 3 padding
    bytes.resize(bytes.size() - 3);
    putLittleEndian32(bytes, sizeField, uint32_t(bytes.size()));
    DirectImageCalls calls(bmpPlugin(), bmpStateSize, bytes);
    calls.expectLoadAndDecode(rSuccessful);
    bytes.pop_back();
    putLittleEndian32(bytes, sizeField, uint32_t(bytes.size()));
    EXPECT_EQ(DirectImageCalls(bmpPlugin(), bmpStateSize, bytes).load(), rWrongFileSize);
}

TEST(BmpRefusal, HeaderRecordsOfAnotherSizeAreRefusedUntouched) {
    for (const uint16_t structSize : {uint16_t(527), uint16_t(529), uint16_t(0)}) {
        DirectImageCalls calls(bmpPlugin(), bmpStateSize, bmpFixtures().bytes("pil_24.bmp"));
        EXPECT_EQ(loadWithRecordSize(calls, structSize), std::make_pair(int(rKQDataVersionConflict), true))
            << structSize;
    }
}

}  // namespace
