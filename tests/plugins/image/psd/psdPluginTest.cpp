// What kqImagePsd64 exports and reports about itself.

#include "psdTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(PsdPlugin, ReportsItselfAndOnlyDecodesEightBitPixels) {
    expectImagePlugin(KQ_PSD_PLUGIN, {"Photoshop", "*.psd;", psdStateSize});
}

}  // namespace
