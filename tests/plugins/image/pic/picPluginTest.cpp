// What kqImagePic64 exports and reports about itself.

#include "picTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(PicPlugin, ReportsItselfAndOnlyDecodesEightBitPixels) {
    expectImagePlugin(KQ_PIC_PLUGIN, {"Pic", "*.pic;", picStateSize});
}

}  // namespace
