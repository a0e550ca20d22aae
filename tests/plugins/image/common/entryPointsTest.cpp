// The shared entry points over a format of this test's own, whose loader and decoder do
// what each test asks of them.

#include "imageDescription.h"
#include "imageFormat.h"
#include "imagePluginEntryPoints.h"
#include "pluginReturn.h"

#include "asText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

std::function<int(_ImageMemReader&, _ImageHeader&, void*)> testLoader;
std::function<int(_ImageMemReader&, _ImageBuffer&, const void*)> testDecoder;

int loadWithTestLoader(_ImageMemReader& reader, _ImageHeader& header, void* state) {
    return testLoader(reader, header, state);
}

int decodeWithTestDecoder(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    return testDecoder(reader, image, state);
}

}  // namespace

const ImageFormat kqImageFormat = {
    .identity = {"Test", imagePluginAuthor, "*.tst;", 64, canDecode8, nullptr},
    .descriptionTag = "tst ",
    .headerSizeCheck = HeaderSizeCheck::atLeast,
    .loadHeader = loadWithTestLoader,
    .decode8 = decodeWithTestDecoder,
    .decodeFloat = nullptr,
};

namespace {

class EntryPoints : public testing::Test {
protected:
    void SetUp() override {
        header.structSize = 528;
        header.description = "text the host left here";
        testLoader = [](_ImageMemReader&, _ImageHeader& h, void*) {
            appendText(h.description, " fine");
            return int(rSuccessful);
        };
        testDecoder = [](_ImageMemReader&, _ImageBuffer& image, const void*) {
            image.setPixelAt(0, 0x01020304);
            return int(rSuccessful);
        };
        image.width = image.height = 1;
        image.pixelCount = 1;
        image.pixels = &pixel;
    }

    _ImageMemReader reader{};
    _ImageHeader header{};
    uint8_t state[64]{};
    _ImageCall loadCall{&reader, &header, state};
    uint32_t pixel = 0;
    _ImageBuffer image{};  // one pixel
    _ImageCall decodeCall{&reader, &image, state};
};

TEST(HeaderSizeCheck, EachRuleAcceptsItsSizes) {
    struct Case {
        HeaderSizeCheck check;
        uint16_t structSize;
        bool accepted;
    };
    const Case cases[] = {
        {HeaderSizeCheck::atLeast, 527, false}, {HeaderSizeCheck::atLeast, 528, true},
        {HeaderSizeCheck::atLeast, 529, true},  {HeaderSizeCheck::exactly, 527, false},
        {HeaderSizeCheck::exactly, 528, true},  {HeaderSizeCheck::exactly, 529, false},
        {HeaderSizeCheck::none, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headerSizeAccepted(c.check, c.structSize), c.accepted) << int(c.check) << " " << c.structSize;
}

TEST_F(EntryPoints, LoadReplacesTheDescriptionWithTheTagBeforeTheLoaderRuns) {
    EXPECT_EQ(imgLoadHeader(&loadCall), rSuccessful);
    EXPECT_EQ(asText(header.description), "tst  fine");
}

TEST_F(EntryPoints, ASmallHeaderRecordIsRefusedUntouched) {
    header.structSize = 527;
    _ImageHeader before = header;
    EXPECT_EQ(imgLoadHeader(&loadCall), rKQDataVersionConflict);
    EXPECT_EQ(std::memcmp(&before, &header, sizeof header), 0);
}

TEST_F(EntryPoints, ExceptionsBecomeCErrorAndKeepWhatWasWritten) {
    testLoader = [](_ImageMemReader&, _ImageHeader& h, void*) -> int {
        appendText(h.description, " half");
        throw std::bad_alloc();
    };
    EXPECT_EQ(imgLoadHeader(&loadCall), rCError);
    EXPECT_EQ(asText(header.description), "tst  half");

    testDecoder = [](_ImageMemReader&, _ImageBuffer& i, const void*) -> int {
        i.setPixelAt(0, 7);
        throw std::runtime_error("decoder failed");
    };
    EXPECT_EQ(imgDecode8(&decodeCall), rCError);
    EXPECT_EQ(pixel, 7u);
}

TEST_F(EntryPoints, MissingRecordsAreAFailedCall) {
    EXPECT_EQ(imgLoadHeader(nullptr), rCError);
    EXPECT_EQ(imgDecode8(nullptr), rCError);
    EXPECT_EQ(imgInfo(nullptr), rCError);
    for (_ImageCall call : {_ImageCall{nullptr, &header, state}, _ImageCall{&reader, nullptr, state},
                            _ImageCall{&reader, &header, nullptr}})
        EXPECT_EQ(imgLoadHeader(&call), rCError);
}

TEST_F(EntryPoints, DecodeRunsTheFormatsDecoder) {
    EXPECT_EQ(imgDecode8(&decodeCall), rSuccessful);
    EXPECT_EQ(pixel, 0x01020304u);
}

TEST_F(EntryPoints, WhatTheFormatLacksAnswersUnsupportedWithoutTouchingTheCall) {
    // A call that would fault if it were read.
    auto* untouchable = reinterpret_cast<_ImageCall*>(alignof(_ImageCall));
    EXPECT_EQ(imgDecodef(untouchable), rUnsupportedFormat);
    EXPECT_EQ(imgDecode16(untouchable), rUnsupportedFormat);
    EXPECT_EQ(imgEncode8(untouchable), rUnsupportedFormat);
    EXPECT_EQ(imgEncode16(untouchable), rUnsupportedFormat);
    EXPECT_EQ(imgEncodef(untouchable), rUnsupportedFormat);
    EXPECT_EQ(imgUnload(), rSuccessful);
}

TEST_F(EntryPoints, InfoReportsTheFormatsTable) {
    _PluginInfo info{};
    info.structId = 0xA004;
    EXPECT_EQ(imgInfo(&info), rSuccessful);
    EXPECT_EQ(info.stateSize, 64u);
    EXPECT_EQ(info.fileFilter.units[0], u'*');
}

}  // namespace
