/*
 * Checks that `fillPluginInfo` copies a `PluginIdentity` into a host's `_PluginInfo` and how it
 * answers the record's version word. With 0xA004, every field is filled and the call succeeds.
 * With any other word, it sets the word to 0xA004, fills only names and versions, and returns a
 * version conflict so the host calls again. The Qt version text comes from a callback: it is cut
 * to 25 characters, and the host's text stays when the callback returns null.
 */
#include "pluginInfo.h"
#include "pluginReturn.h"

#include "asText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Longer than the 25 characters the record keeps.
const char* longQtVersion() { return "6.4.2-this-text-runs-past-25-characters"; }
const char* noQtVersion() { return nullptr; }

// The null Qt callback is what leaves `qtVersion` as "0" in the first test.
const PluginIdentity plainPlugin{"Sample", "Someone", "*.smp;*.sam;", 1234, canDecode8, nullptr};

// A record as a host might hand it over: the version word and garbage everywhere else.
_PluginInfo hostRecord(uint16_t structId) {
    _PluginInfo info{};
    info.structId = structId;
    info.stateSize = 0xEEEEEEEE;
    info.capabilities = 0xEEEE;
    info.infoFlag = 0xEE;
    info.fileFilter = "host text";
    info.qtVersion = "host qt";
    return info;
}

TEST(ImgInfo, FillsEveryFieldForTheImageVersionWord) {
    _PluginInfo info = hostRecord(0xA004);
    EXPECT_EQ(fillPluginInfo(&info, plainPlugin), rSuccessful);
    EXPECT_EQ(info.structId, 0xA004);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(asText(info.name), "Sample");
    EXPECT_EQ(asText(info.author), "Someone");
    EXPECT_EQ(asText(info.pluginVersion), "1.0");
    EXPECT_EQ(asText(info.productVersion), " 8.3.03");
    EXPECT_EQ(asText(info.qtVersion), "0");
    EXPECT_EQ(info.infoFlag, 0);
    EXPECT_EQ(asText(info.fileFilter), "*.smp;*.sam;");
    EXPECT_EQ(info.stateSize, 1234u);
    EXPECT_EQ(info.capabilities, canDecode8);
}

TEST(ImgInfo, AnotherVersionWordGetsNamesAndVersionsOnlyUntilTheHostRetries) {
    _PluginInfo info = hostRecord(0);
    EXPECT_EQ(fillPluginInfo(&info, plainPlugin), rKQDataVersionConflict);
    EXPECT_EQ(info.structId, 0xA004);
    EXPECT_EQ(asText(info.name), "Sample");
    EXPECT_EQ(asText(info.pluginVersion), "1.0");
    EXPECT_EQ(asText(info.qtVersion), "0");
    EXPECT_EQ(asText(info.fileFilter), "host text");
    EXPECT_EQ(info.stateSize, 0xEEEEEEEEu);
    EXPECT_EQ(info.capabilities, 0xEEEE);
    EXPECT_EQ(info.infoFlag, 0xEE);

    // The retry succeeds because the first call rewrote `structId` to 0xA004.
    EXPECT_EQ(fillPluginInfo(&info, plainPlugin), rSuccessful);
    EXPECT_EQ(asText(info.fileFilter), "*.smp;*.sam;");
    EXPECT_EQ(info.stateSize, 1234u);

    // A different wrong word gets the same conflict answer.
    info = hostRecord(0xB005);
    EXPECT_EQ(fillPluginInfo(&info, plainPlugin), rKQDataVersionConflict);
}

TEST(ImgInfo, QtVersionIsCutAtTwentyFiveOrLeftWhenTheLibraryReportsNone) {
    PluginIdentity withQt = plainPlugin;
    withQt.qtVersion = longQtVersion;
    _PluginInfo info = hostRecord(0xA004);
    fillPluginInfo(&info, withQt);
    EXPECT_EQ(asText(info.qtVersion), std::string(longQtVersion()).substr(0, 25));

    withQt.qtVersion = noQtVersion;
    info = hostRecord(0xA004);
    fillPluginInfo(&info, withQt);
    // A null from the callback leaves the host's own text in place.
    EXPECT_EQ(asText(info.qtVersion), "host qt");
}

TEST(ImgInfo, NoRecordIsAFailedCall) {
    EXPECT_EQ(fillPluginInfo(nullptr, plainPlugin), rCError);
}

}  // namespace
