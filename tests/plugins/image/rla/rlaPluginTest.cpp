// What kqImageRla64 exports and reports about itself.

#include "rlaTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(RlaPlugin, ReportsItselfAndOnlyDecodesEightBitPixels) {
    expectImagePlugin(KQ_RLA_PLUGIN, {"Rla", "*.rla;*.rpf;", rlaStateSize});
}

}  // namespace
