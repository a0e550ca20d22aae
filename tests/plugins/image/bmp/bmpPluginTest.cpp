// What kqImageBmp64 exports and reports about itself.

#include "bmpTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(BmpPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    expectOnlyEntryPointsExported(KQ_BMP_PLUGIN);
}

TEST(BmpPlugin, ReportsItselfAsTheBitmapReader) {
    expectPluginIdentity(KQ_BMP_PLUGIN, {"Bmp", "*.bmp;", bmpStateSize});
}

TEST(BmpPlugin, OnlyReadsEightBitPixels) {
    expectOnlyEightBitDecode(KQ_BMP_PLUGIN);
}

}  // namespace
