// Bitmaps this plug-in does not decode are refused with their code and error text, by
// the loader and again by the decoder.

#include "bmpTestFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Files of real encoders (and two cut copies): the compressed, palette and OS/2 forms
// and damaged files.
const RefusedFile refusedFiles[] = {
    {"refuse_rle8.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported compression!"},
    {"refuse_bitfields.bmp", rUnsupportedFormat, "bmp  RGBA ERR: Unsupported compression!"},
    {"refuse_os2.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported header size!"},
    {"refuse_palette8.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {"refuse_pil_1bit.bmp", rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {"refuse_wrong_size.bmp", rWrongFileSize, "bmp  RGBA ERR: Wrong file size!"},
    {"refuse_truncated.bmp", rWrongFileSize, "bmp  RGB ERR: Wrong file size!"},
    {"refuse_short.bmp", rWrongFileSize, "bmp  ERR: File too short!"},
};

// Loads the file into records of its own, then decodes the same state into a 2 x 2 buffer.
struct DirectCalls {
    std::vector<uint8_t> bytes;
    _ImageMemReader reader{};
    _ImageHeader header{};
    std::vector<uint8_t> state = std::vector<uint8_t>(30054);
    uint32_t pixels[4] = {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};

    explicit DirectCalls(std::vector<uint8_t> file) : bytes(std::move(file)) {
        reader.data = bytes.data();
        reader.dataSize = reader.fileSize = int64_t(bytes.size());
        header.structSize = 528;
    }

    int load() {
        _ImageCall call{&reader, &header, state.data()};
        return bmpPlugin().loadHeader(&call);
    }

    int decode() {
        _ImageBuffer image{};
        image.width = image.height = 2;
        image.pixelCount = 4;
        image.pixels = pixels;
        _ImageCall call{&reader, &image, state.data()};
        return bmpPlugin().decode8(&call);
    }

    bool pixelsUntouched() const {
        for (const uint32_t pixel : pixels)
            if (pixel != 0xEEEEEEEE) return false;
        return true;
    }
};

class BmpRefusal : public testing::TestWithParam<RefusedFile> {};

TEST_P(BmpRefusal, LoaderAndDecoderRefuseWithTheCodeAndText) {
    const RefusedFile& refusal = GetParam();
    DirectCalls calls(fixtureBytes(refusal.name));
    EXPECT_EQ(calls.load(), refusal.code);
    EXPECT_EQ(utf8Text(calls.header.description), refusal.description);
    EXPECT_EQ(calls.header.miscFlag, 0);
    if (std::string(refusal.name) == "refuse_short.bmp") return;  // no header in the state to decode
    EXPECT_EQ(calls.decode(), refusal.code);
    EXPECT_TRUE(calls.pixelsUntouched());
}

INSTANTIATE_TEST_SUITE_P(FilesOfOtherPrograms, BmpRefusal, testing::ValuesIn(refusedFiles),
                         [](const testing::TestParamInfo<RefusedFile>& info) {
                             std::string name = info.param.name;
                             name.resize(name.size() - 4);
                             return name;
                         });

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
         setU32(b, sizeField, 999);
         setU32(b, compressionField, 1);
     },
     rWrongFileSize,
     "bmp  RGB ERR: Wrong file size!"},
    {"16 bits per pixel", [](auto& b) { b[bitsField] = 16; }, rUnsupportedFormat, "bmp  ERR: Unsupported bit depth!"},
    {"width 0", [](auto& b) { setU32(b, widthField, 0); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"negative width", [](auto& b) { setU32(b, widthField, uint32_t(-9)); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"height 0", [](auto& b) { setU32(b, heightField, 0); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"lowest height", [](auto& b) { setU32(b, heightField, 0x80000000); }, rUnsupportedFormat,
     "bmp  RGB ERR: Unsupported image size!"},
    {"largest width", [](auto& b) { setU32(b, widthField, 0x7FFFFFFF); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"largest height", [](auto& b) { setU32(b, heightField, 0x7FFFFFFF); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"most rows top-down", [](auto& b) { setU32(b, heightField, 0x80000001); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"one row too many", [](auto& b) { setU32(b, heightField, 5); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"pixels beyond the data", [](auto& b) { setU32(b, offsetField, 167); }, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"pixel offset at the last 32-bit value", [](auto& b) { setU32(b, offsetField, 0xFFFFFFFF); },
     rWrongFileSize, "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"file cut with a matching size field",
     [](auto& b) {
         b.resize(120);
         setU32(b, sizeField, 120);
     },
     rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!"},
    {"host hands over less than the whole file", [](auto&) {}, rWrongFileSize,
     "bmp  RGB ERR: Pixel data exceeds the file!", 4},
    {"the header alone declaring 32767 x 32767",
     [](auto& b) {
         b.resize(54);
         setU32(b, sizeField, 54);
         setU32(b, widthField, 32767);
         setU32(b, heightField, 32767);
     },
     rWrongFileSize, "bmp  RGB ERR: Pixel data exceeds the file!"},
};

TEST(BmpRefusal, DamagedFieldsAreRefusedBeforeAnyPixelIsRead) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = fixtureBytes("pil_24.bmp");
        damage.apply(bytes);
        DirectCalls calls(bytes);
        calls.reader.dataSize -= damage.withheldBytes;
        EXPECT_EQ(calls.load(), damage.code);
        EXPECT_EQ(utf8Text(calls.header.description), damage.description);
        EXPECT_EQ(calls.decode(), damage.code);
        EXPECT_TRUE(calls.pixelsUntouched());
    }
}

TEST(BmpRefusal, TheLastRowNeedsNoPadding) {
    std::vector<uint8_t> bytes = fixtureBytes("im_bmp3_24_w3.bmp");  // 3 x 2: 9 pixel bytes, 3 padding
    bytes.resize(bytes.size() - 3);
    setU32(bytes, sizeField, uint32_t(bytes.size()));
    DirectCalls calls(bytes);
    EXPECT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.decode(), rSuccessful);
    bytes.pop_back();
    setU32(bytes, sizeField, uint32_t(bytes.size()));
    EXPECT_EQ(DirectCalls(bytes).load(), rWrongFileSize);
}

TEST(BmpRefusal, HeaderRecordsOfAnotherSizeAreRefusedUntouched) {
    for (const uint16_t structSize : {uint16_t(527), uint16_t(529), uint16_t(0)}) {
        DirectCalls calls(fixtureBytes("pil_24.bmp"));
        calls.header.structSize = structSize;
        calls.header.description = "host text";
        const _ImageHeader before = calls.header;
        EXPECT_EQ(calls.load(), rKQDataVersionConflict) << structSize;
        EXPECT_EQ(std::memcmp(&before, &calls.header, sizeof before), 0) << structSize;
    }
}

}  // namespace
