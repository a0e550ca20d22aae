// What kqImageHdr64 exports and reports about itself.

#include "hdrTesting.h"
#include "pluginReturn.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

TEST(HdrPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    // Checks that the library exports the plug-in's entry points and no other symbols.
    expectOnlyEntryPointsExported(KQ_HDR_PLUGIN);
}

TEST(HdrPlugin, ReportsItselfAsTheRadianceReaderWithItsQtVersion) {
    ImageHostSession session(hdrPlugin());
    ASSERT_EQ(session.infoResult(), rSuccessful);
    const _PluginInfo& info = session.info();
    EXPECT_EQ(utf8Text(info.name), "Hdr");
    EXPECT_EQ(utf8Text(info.fileFilter), "*.hdr;");
    EXPECT_EQ(info.stateSize, hdrStateSize);
    // The capability bits are compared as one value, so adding or dropping any capability fails
    // this test.
    EXPECT_EQ(info.capabilities, 0x22);
    EXPECT_EQ(utf8Text(info.qtVersion), qVersion());
}

TEST(HdrPlugin, DecodesEightBitsAndFloatsOnly) {
    const ImagePluginApi& api = hdrPlugin();
    // A zeroed call record is used. Each entry point for 16-bit decode and for encoding must
    // return rUnsupportedFormat with it.
    _ImageCall call{};
    for (auto entry : {api.decode16, api.encode8, api.encode16, api.encodeFloat})
        EXPECT_EQ(entry(&call), rUnsupportedFormat);
}

}  // namespace
