// Tidying after a load, on values set in memory (the file tests load the same from files).

#include "configTestSupport.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

namespace {

// convertOldSettings chooses what to move from the stored version, so each case sets both version
// keys on a fully defined configuration.
std::unique_ptr<_globalConfig> configOfVersion(RecordingSink& sink, int major, int minor) {
    auto config = definedConfig(sink);
    config->setInt("ConfigVersionMajor", major);
    config->setInt("ConfigVersionMinor", minor);
    return config;
}

// The table pins the rules: the average-abort keys move only for 4.0 and 6.2, and the project-name
// keys move for every version below 8.0.
TEST(ConfigConversion, versionsDecideWhichKeysMove) {
    const struct {
        int major, minor;
        bool averageMoves, projectNameMoves;
    } cases[] = {
        {4, 0, true, true},   {5, 9, false, true},  {6, 2, true, true},  {6, 3, false, true},
        {7, 0, false, true},  {8, 0, false, false}, {9, 1, false, false},
    };
    for (const auto& entry : cases) {
        // The version is attached to every failure from this case.
        SCOPED_TRACE(std::to_string(entry.major) + "." + std::to_string(entry.minor));
        RecordingSink sink;
        const auto config = configOfVersion(sink, entry.major, entry.minor);
        config->setBool("cAverageAbort", false);
        config->setInt("cAverageAbortHourDelay", 12);
        config->setInt("jGetProjectNameByDirStart", 7);
        config->setInt("jGetProjectNameByDirCount", 3);
        config->convertOldSettings();

        // When the keys move, the old ones are removed and their values land in jAverageAbort and
        // jAverageAbortHourDelay; otherwise the old keys stay and the new ones keep their
        // defaults, true and 6.
        EXPECT_EQ(config->exists("cAverageAbort"), !entry.averageMoves);
        EXPECT_EQ(config->exists("cAverageAbortHourDelay"), !entry.averageMoves);
        EXPECT_EQ(config->getBool("jAverageAbort"), !entry.averageMoves);
        EXPECT_EQ(config->getInt("jAverageAbortHourDelay"), entry.averageMoves ? 12 : 6);
        EXPECT_TRUE(config->exists("cAverageClients") && config->exists("cAverageForUser"));

        EXPECT_EQ(config->exists("jGetProjectNameByDirStart"), !entry.projectNameMoves);
        EXPECT_EQ(config->exists("jGetProjectNameByDirCount"), !entry.projectNameMoves);
        // A moved start value of 7 is copied into all three numbered keys, and a moved count of 3
        // likewise; otherwise they keep their defaults, 4 and 1.
        for (const char* key : {"jGetProjectNameByDirStart1", "jGetProjectNameByDirStart2", "jGetProjectNameByDirStart3"})
            EXPECT_EQ(config->getInt(kqConfigName(key)), entry.projectNameMoves ? 7 : 4) << key;
        for (const char* key : {"jGetProjectNameByDirCount1", "jGetProjectNameByDirCount2", "jGetProjectNameByDirCount3"})
            EXPECT_EQ(config->getInt(kqConfigName(key)), entry.projectNameMoves ? 3 : 1) << key;
        // Conversion writes no log line in any of these cases.
        EXPECT_TRUE(sink.lines.isEmpty()) << sink.texts().join(u'\n').toStdString();
    }
}

TEST(ConfigConversion, averageSettingsGiveThePriorityMode) {
    const struct {
        bool clients, forUser;
        int mode;
    } cases[] = {{false, true, 0}, {false, false, 0}, {true, true, 1}, {true, false, 2}};
    for (const auto& entry : cases) {
        RecordingSink sink;
        const auto config = configOfVersion(sink, 4, 0);
        config->setBool("cAverageClients", entry.clients);
        config->setBool("cAverageForUser", entry.forUser);
        config->convertOldSettings();
        EXPECT_EQ(config->getInt("jPrioLvlAmode"), entry.mode) << entry.clients << entry.forUser;
    }
}

// The keys a conversion removed are gone at the next load; the values it set must stay.
TEST(ConfigConversion, aSecondRunKeepsTheConvertedValues) {
    RecordingSink sink;
    const auto config = configOfVersion(sink, 4, 0);
    config->setBool("cAverageAbort", false);
    config->setInt("cAverageAbortHourDelay", 12);
    config->setBool("cAverageClients", true);
    config->setBool("cAverageForUser", false);
    config->setInt("jGetProjectNameByDirStart", 7);
    config->setString("uUsername", _kqString<200>("render"));
    config->setString("uPass", _kqString<200>("pw"));
    config->convertOldSettings();
    // The second call finds the old keys gone and must leave the converted values as they are,
    // rather than resetting them to defaults.
    config->convertOldSettings();
    EXPECT_FALSE(config->getBool("jAverageAbort"));
    EXPECT_EQ(config->getInt("jAverageAbortHourDelay"), 12);
    EXPECT_EQ(config->getInt("jPrioLvlAmode"), 2);
    EXPECT_EQ(config->getInt("jGetProjectNameByDirStart2"), 7);
    EXPECT_EQ(config->getString("UNCuserB").toQString(), u"render");
    EXPECT_TRUE(sink.lines.isEmpty()) << sink.texts().join(u'\n').toStdString();
}

TEST(ConfigConversion, costMovesToTheFloatKeyWhenSet) {
    RecordingSink sink;
    auto config = definedConfig(sink);
    // The pinned pairs are 0.5 to 1000 and 0.00002 to about 0.2; when cfgCost is never set, it
    // stays and cfgCostF keeps its default of 0.05.
    config->setFloat("cfgCost", 0.5f);
    config->convertOldSettings();
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 1000.0f);
    EXPECT_FALSE(config->exists("cfgCost"));

    // Each case starts from a new defined configuration, while the same sink is reused.
    config = definedConfig(sink);
    config->setFloat("cfgCost", 0.00002f);
    config->convertOldSettings();
    EXPECT_NEAR(config->getFloat("cfgCostF"), 0.2f, 1e-5);

    config = definedConfig(sink);
    config->convertOldSettings();
    EXPECT_TRUE(config->exists("cfgCost"));
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 0.05f);
}

TEST(ConfigConversion, networkLoginMovesToTheFirstDriveMap) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // The backslash and the non-ASCII character must survive the move into the first drive map and
    // the UNC keys.
    config->setString("uUsername", _kqString<200>(QString::fromUtf8("dom\\r\u00e9nder")));
    config->setString("uPass", _kqString<200>("s3cret"));
    config->convertOldSettings();
    EXPECT_EQ(config->driveMaps[0].user.toQString(), QString::fromUtf8("dom\\r\u00e9nder"));
    EXPECT_EQ(config->driveMaps[0].password.toQString(), u"s3cret");
    EXPECT_FALSE(config->exists("uUsername"));
    EXPECT_FALSE(config->exists("uPass"));
    EXPECT_EQ(config->getString("UNCuserB").toQString(), QString::fromUtf8("dom\\r\u00e9nder"));
    EXPECT_EQ(config->getString("UNCpassB").toQString(), u"s3cret");
    // Only the first drive map receives the login.
    EXPECT_TRUE(config->driveMaps[1].user.isEmpty());
}

TEST(ConfigConversion, emptyTextsGetTheirDefaultsAsTheyStand) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const char* keys[] = {"sgKQName",        "sgEntityJob",     "sgEntitySubmit",  "sgUrl",          "ftPythonPathWin",
                          "ftPythonPathLx",  "ftPythonPathMac", "sgPythonPathWin", "sgPythonPathLx", "sgPythonPathMac"};
    // The defaults are recorded before the texts are emptied, so the expectation compares against
    // what defineGlobalConfigKeys set.
    QStringList defaults;
    for (const char* key : keys) {
        defaults.append(config->getString(kqConfigName(key)).toQString());
        config->setString(kqConfigName(key), _kqString<200>());
    }
    // A text that is not empty is kept as it is, while the emptied ones get their defaults back.
    config->setString("sgEntityJob", _kqString<200>("Mine"));
    config->convertOldSettings();
    for (int i = 0; i < int(std::size(keys)); ++i)
        EXPECT_EQ(config->getString(kqConfigName(keys[i])).toQString(), i == 1 ? QStringLiteral("Mine") : defaults[i]) << keys[i];
    EXPECT_EQ(config->getString("sgKQName").toQString(), u"korvaqViewer");
    EXPECT_EQ(config->getString("ftPythonPathWin").toQString(), u"<KQ_ROOT>\\plugins\\python_modules\\ftrack_api\\");
}

TEST(ConfigConversion, costDisplayOfTheOldEuroByteBecomesTheEuroSign) {
    const struct {
        QString stored, after;
    } cases[] = {
        {QString(QChar(0x80)), QString(QChar(0x20AC))},
        {QString(QChar(0x80)) + u'x', QString(QChar(0x80)) + u'x'},
        {QStringLiteral("$"), QStringLiteral("$")},
    };
    for (const auto& entry : cases) {
        RecordingSink sink;
        const auto config = definedConfig(sink);
        config->setString("cfgCostDisplay", _kqString<200>(entry.stored));
        config->convertOldSettings();
        EXPECT_EQ(config->getString("cfgCostDisplay").toQString(), entry.after);
    }
}

TEST(ConfigConversion, excludeListComesFromItsKey) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    config->convertOldSettings();
    // Conversion fills excludeList from its key's default, which gives these two names.
    ASSERT_EQ(config->excludeList.count, 2);
    EXPECT_EQ(config->excludeList.names[0].toQString(), u"kqcommand");
    EXPECT_EQ(config->excludeList.names[1].toQString(), u"execute");
}

TEST(ConfigConversion, currentVersionIsEightZero) {
    RecordingSink sink;
    const auto config = configOfVersion(sink, 5, 7);
    // setCurrentVersion writes 8.0 whatever version was stored before.
    config->setCurrentVersion();
    EXPECT_EQ(config->getInt("ConfigVersionMajor"), 8);
    EXPECT_EQ(config->getInt("ConfigVersionMinor"), 0);
}

}  // namespace
