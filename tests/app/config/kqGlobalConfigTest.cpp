// Lookups, typed getters and setters, clamping, removal and the adders of the table.

#include "configTestSupport.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// A table made without defining keys holds no parameters, is not loaded and has a zero load stamp.
TEST(GlobalConfig, constructionSetsLogLevelsAndEmptyRecords) {
    const auto config = std::make_unique<_globalConfig>();
    EXPECT_EQ(config->count(), 0);
    EXPECT_FALSE(config->isLoaded());
    EXPECT_EQ(config->loadStamp().seconds, 0);
    // File and UI log levels 0 to 4 start on and higher ones off; email levels start on only for 0
    // and 1.
    for (int level = 0; level < _globalConfig::logLevelCount; ++level) {
        EXPECT_EQ(config->logLevelFile[level], level <= 4) << level;
        EXPECT_EQ(config->logLevelUI[level], level <= 4) << level;
    }
    for (int level = 0; level < _globalConfig::emailLogLevelCount; ++level)
        EXPECT_EQ(config->logLevelEmail[level], level <= 1) << level;
    EXPECT_EQ(config->excludeList.count, 0);
    EXPECT_FALSE(config->excludeList.keepCase);
    // Each drive map starts with server connect on, empty credentials, and the letter A in entry
    // 18.
    for (const _driveMap& map : config->driveMaps) {
        EXPECT_TRUE(map.serverConnect);
        EXPECT_TRUE(map.user.isEmpty() && map.password.isEmpty());
        EXPECT_EQ(map.entries[18].driveLetter, 'A');
    }
    // Without a sink the messages are dropped.
    EXPECT_EQ(config->getInt("nKQServerPort"), 0);
}

TEST(GlobalConfig, integersAreClampedToTheirRange) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    EXPECT_EQ(config->getInt("nKQServerPort"), 7773);
    // Each case gives a value and what must be stored: 40000 for nKQServerPort becomes 30000 and 5
    // becomes 10, and the int32 extremes end at 0 for UIcolor and 50000 for jDeleteIfNumber, so
    // clamping does not wrap.
    const struct {
        const char* key;
        qint32 value, stored;
    } cases[] = {
        {"nKQServerPort", 5, 10},          {"nKQServerPort", 40000, 30000},        {"nKQServerPort", 100, 100},
        {"clArmConnectorPort", 65535, 65535}, {"clArmConnectorPort", 70000, 65535}, {"sDailyExecuteTime", 24, 23},
        {"UIcolor", 2, 1},                 {"UIcolor", -2147483647 - 1, 0},       {"jDeleteIfNumber", 2147483647, 50000},
    };
    // setInt returns true for out-of-range values as well; it stores the value pulled to the
    // nearest limit and logs nothing.
    for (const auto& entry : cases) {
        EXPECT_TRUE(config->setInt(kqConfigName(entry.key), entry.value));
        EXPECT_EQ(config->getInt(kqConfigName(entry.key)), entry.stored) << entry.key << " " << entry.value;
    }
    EXPECT_TRUE(sink.lines.isEmpty());
}

TEST(GlobalConfig, floatsAreClampedToTheirRange) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // These cases keep cfgCostF between 0.000001 and 1000; zero, negative and NaN inputs all end
    // at the minimum.
    const struct {
        float value, stored;
    } cases[] = {{0.0f, 0.000001f}, {5000.0f, 1000.0f}, {0.25f, 0.25f}, {-1.0f, 0.000001f}, {NAN, 0.000001f}};
    for (const auto& entry : cases) {
        EXPECT_TRUE(config->setFloat("cfgCostF", entry.value));
        EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), entry.stored) << entry.value;
    }
}

TEST(GlobalConfig, settersStoreTheirType) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // Setters and getters also take the key as a fixed 8-bit string, not only as a literal.
    EXPECT_TRUE(config->setBool(_kqString8_allSize<100>("nUseServerIP"), false));
    EXPECT_FALSE(config->getBool(_kqString8_allSize<100>("nUseServerIP")));
    EXPECT_TRUE(config->setString("fServer", _kqString<200>("ftp.example.com")));
    EXPECT_EQ(config->getString("fServer").toQString(), u"ftp.example.com");
    EXPECT_TRUE(sink.lines.isEmpty());
}

// A getter gives a reference that follows the stored value.
TEST(GlobalConfig, gettersReferToTheStoredValue) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // The reference is bound before the set and reads 8000 afterwards, so it follows the stored
    // parameter rather than a copy.
    const qint32& port = config->getInt("nKQServerPort");
    config->setInt("nKQServerPort", 8000);
    EXPECT_EQ(port, 8000);
    // Each getter returns a const reference, so a caller cannot write the table through it; the
    // key x is never looked up, since decltype does not evaluate its operand.
    static_assert(std::is_const_v<std::remove_reference_t<decltype(config->getInt("x"))>>);
    static_assert(std::is_const_v<std::remove_reference_t<decltype(config->getString("x"))>>);
    static_assert(std::is_const_v<std::remove_reference_t<decltype(config->getFloat("x"))>>);
    static_assert(std::is_const_v<std::remove_reference_t<decltype(config->getBool("x"))>>);
}

TEST(GlobalConfig, wrongTypeLogsAndGivesTheFallback) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // On a type mismatch a getter logs one level-1 line with flags 0 and returns a reference to a
    // zero or empty fallback.
    const qint32& wrong = config->getInt("sgUrl");
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(config->getString("nKQServerPort").length, 0);
    EXPECT_EQ(config->getFloat("fPass"), 0.0f);
    EXPECT_FALSE(config->getBool("nKQServerPort"));
    EXPECT_EQ(sink.texts(), (QStringList{"config param sgUrl is not an integer!", "config param nKQServerPort is not a string!",
                                         "config param fPass is not a float!",
                                         "config param nKQServerPort is not a boolean!"}));
    for (const RecordingSink::Line& line : sink.lines) EXPECT_TRUE(line.level == 1 && line.flags == 0);

    // The fallback is not the parameter: setting the parameter leaves it alone.
    config->setString("sgUrl", _kqString<200>("https://elsewhere.example.com"));
    // The reference still reads 0 after the set, so it never aliased sgUrl.
    EXPECT_EQ(wrong, 0);

    sink.lines.clear();
    // A setter given the wrong type returns false, stores nothing and logs one line, with the same
    // text a getter would log.
    EXPECT_FALSE(config->setInt("sgUrl", 3));
    EXPECT_FALSE(config->setString("nKQServerPort", _kqString<200>("3")));
    EXPECT_FALSE(config->setFloat("nKQServerPort", 3));
    EXPECT_FALSE(config->setBool("nKQServerPort", true));
    EXPECT_EQ(config->getInt("nKQServerPort"), 7773);
    EXPECT_EQ(sink.lines.size(), 4);
    EXPECT_EQ(sink.lines[0].text, u"config param sgUrl is not an integer!");
}

TEST(GlobalConfig, unknownNamesLogOnlyInGetters) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // Lookup is case-sensitive, and the not-found message quotes the name as given.
    EXPECT_EQ(config->getInt(kqConfigName("nkqserverport")), 0);
    EXPECT_EQ(sink.texts(), QStringList{"config param not found: nkqserverport"});
    sink.lines.clear();
    // Setters and exists report an unknown name only by returning false; a null name counts as
    // unknown too.
    EXPECT_FALSE(config->setInt(kqConfigName("nkqserverport"), 5));
    EXPECT_FALSE(config->setString(kqConfigName("noSuchKey"), _kqString<200>("x")));
    EXPECT_FALSE(config->exists(kqConfigName("nkqserverport")));
    EXPECT_TRUE(config->exists("nKQServerPort"));
    EXPECT_FALSE(config->exists(kqConfigName(nullptr)));
    EXPECT_TRUE(sink.lines.isEmpty());
}

TEST(GlobalConfig, removingKeepsTheOrderOfTheOthers) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const int slot = slotOf(*config, "nKQServerPort");
    // The neighbours and the last key are recorded before removal so the check can confirm that
    // later slots shift down by one.
    const QString before = config->param(slot - 1).key.toQString(), after = config->param(slot + 1).key.toQString();
    const QString last = config->param(config->count() - 1).key.toQString();
    config->remove("nKQServerPort");
    // The defined table has 227 keys, so one removal leaves 226, with the old last key at slot
    // 225.
    EXPECT_EQ(config->count(), 226);
    EXPECT_FALSE(config->exists("nKQServerPort"));
    EXPECT_EQ(config->param(slot - 1).key.toQString(), before);
    EXPECT_EQ(config->param(slot).key.toQString(), after);
    EXPECT_EQ(config->param(225).key.toQString(), last);
    // nUseServerIP moved down one slot and is still a boolean: the integer getter gives the
    // fallback 0, while the boolean getter gives its value.
    EXPECT_EQ(config->getInt("nUseServerIP"), 0);  // the moved slots keep their types
    EXPECT_TRUE(config->getBool("nUseServerIP"));
    config->remove("nKQServerPort");
    EXPECT_EQ(config->count(), 226);
}

// A name is found at its first slot: one added again stands behind the first, and takes
// its place once the first is taken out; every moved parameter is still found.
TEST(GlobalConfig, aNameAddedTwiceIsFoundAtItsFirstSlot) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const _kqString8_allSize<100> section("Extra"), key("nKQServerPort");
    // addInt accepts a name already present and appends it, but lookup still finds the first,
    // defined parameter.
    ASSERT_TRUE(config->addInt(5, 0, 9, section, key));
    EXPECT_EQ(config->getInt("nKQServerPort"), 7773);
    const kqConfigName taken[] = {"jGetProjectNameBy", "nKQServerPort"};
    // remove also takes a list of names: taking two out of 228 slots leaves 226, and the added
    // parameter, now the only nKQServerPort, sits in the last slot.
    config->remove(taken);
    EXPECT_EQ(config->count(), 226);
    EXPECT_EQ(config->getInt("nKQServerPort"), 5);
    EXPECT_EQ(config->param(config->count() - 1).section.toQString(), u"Extra");
    EXPECT_FALSE(config->exists("jGetProjectNameBy"));
    // After the shifts, every remaining key must still be found by its own name.
    for (int slot = 0; slot < config->count(); ++slot)
        EXPECT_TRUE(config->exists(kqConfigName(config->param(slot).key))) << config->param(slot).key.c_str();
    EXPECT_TRUE(sink.lines.isEmpty());
}

TEST(GlobalConfig, textDefaultsDecodeTokensAndAreCutAt200) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // The token decodes to one character, so 12 + 250 input bytes give 251 characters, cut to 200
    // with the decoded character first.
    const QByteArray longText = QByteArray("<UNIhex20ac>") + QByteArray(250, 'x');
    const _kqString8_allSize<100> section("Test");
    config->addString(longText.constData(), section, _kqString8_allSize<100>("longText"));
    const _kqString<200>& stored = config->getString(kqConfigName("longText"));
    EXPECT_EQ(stored.length, 200);
    EXPECT_EQ(stored.units[0], 0x20AC);
    EXPECT_EQ(stored.units[199], u'x');

    // Tokens are decoded when the default is given as a 16-bit string as well.
    config->addString(_kqString<200>("a<UNIhex00e9>b"), section, _kqString8_allSize<100>("wideForm"));
    EXPECT_EQ(config->getString(kqConfigName("wideForm")).toQString(), QString::fromUtf8("a\u00e9b"));
}

// The table has 400 slots; a count of 8 bits would wrap after 255.
TEST(GlobalConfig, everySlotCanBeUsedAndAFullTableRefusesMore) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const _kqString8_allSize<100> section("Extra");
    // Fills slots 227 to 399, each with a value equal to its slot index, so that keys beyond slot
    // 255 are found and read back.
    for (int i = config->count(); i < _globalConfig::slotCount; ++i)
        ASSERT_TRUE(config->addInt(i, 0, 1000, section, _kqString8_allSize<100>(QString("extra%1").arg(i)))) << i;
    EXPECT_EQ(config->count(), 400);
    EXPECT_EQ(config->getInt(kqConfigName("extra300")), 300);
    EXPECT_EQ(config->getInt(kqConfigName("extra399")), 399);
    EXPECT_EQ(config->getInt("nKQServerPort"), 7773);
    EXPECT_TRUE(sink.lines.isEmpty());

    // Adding to a full table returns false, leaves the count and values as they were, and logs the
    // rejected name.
    EXPECT_FALSE(config->addBool(true, section, _kqString8_allSize<100>("oneTooMany")));
    EXPECT_EQ(config->count(), 400);
    EXPECT_EQ(config->getInt(kqConfigName("extra399")), 399);
    EXPECT_TRUE(sink.holds("config table full, param not added: oneTooMany"));
}

}  // namespace
