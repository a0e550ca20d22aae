// What kqImagePsd64 exports and reports about itself.

#include "psdTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(PsdPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    expectOnlyEntryPointsExported(KQ_PSD_PLUGIN);
}

TEST(PsdPlugin, ReportsItself) {
    expectPluginIdentity(KQ_PSD_PLUGIN, {"Photoshop", "*.psd;", psdStateSize});
}

TEST(PsdPlugin, OnlyReadsEightBitPixels) {
    expectOnlyEightBitDecode(KQ_PSD_PLUGIN);
}

}  // namespace
