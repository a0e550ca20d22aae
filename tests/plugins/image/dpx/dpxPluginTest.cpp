// What kqImageDpx64 exports and reports about itself.

#include "dpxTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(DpxPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    // Checks the exported symbols of the built library.
    expectOnlyEntryPointsExported(KQ_DPX_PLUGIN);
}

TEST(DpxPlugin, ReportsItselfAsTheDpxAndCineonReader) {
    // Checks the name "Dpx", the file filter and the state size.
    expectPluginIdentity(KQ_DPX_PLUGIN, {"Dpx", "*.cin;*.dpx;", dpxStateSize});
}

TEST(DpxPlugin, OnlyReadsEightBitPixels) {
    expectOnlyEightBitDecode(KQ_DPX_PLUGIN);
}

}  // namespace
