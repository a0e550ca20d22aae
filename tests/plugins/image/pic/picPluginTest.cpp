// What kqImagePic64 exports and reports about itself.

#include "picTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(PicPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    expectOnlyEntryPointsExported(KQ_PIC_PLUGIN);
}

TEST(PicPlugin, ReportsItself) {
    expectPluginIdentity(KQ_PIC_PLUGIN, {"Pic", "*.pic;", picStateSize});
}

TEST(PicPlugin, OnlyReadsEightBitPixels) {
    expectOnlyEightBitDecode(KQ_PIC_PLUGIN);
}

}  // namespace
