// What kqImageRla64 exports and reports about itself.

#include "rlaTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(RlaPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    expectOnlyEntryPointsExported(KQ_RLA_PLUGIN);
}

TEST(RlaPlugin, ReportsItself) {
    expectPluginIdentity(KQ_RLA_PLUGIN, {"Rla", "*.rla;*.rpf;", rlaStateSize});
}

TEST(RlaPlugin, OnlyReadsEightBitPixels) {
    expectOnlyEightBitDecode(KQ_RLA_PLUGIN);
}

}  // namespace
