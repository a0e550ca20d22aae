// The built key table against the key list of globalconfig.ini kept in
// globalconfig_keys.tsv (position, section, key, type, default, minimum, maximum).

#include "configTestSupport.h"
#include "kqGlobalConfigKeys.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

struct ExpectedKey {
    int position;
    QString section, key, type, defaultValue, minimum, maximum;
};

// Reads the list from the source tree, skipping blank lines and lines that start with '#'. A file
// that fails to open yields an empty list, which the count check in the first test then rejects.
QList<ExpectedKey> expectedKeys() {
    QFile file(QStringLiteral(KQ_SOURCE_DIR "/tests/app/config/globalconfig_keys.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<ExpectedKey> keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        EXPECT_EQ(cells.size(), 7) << line.constData();
        keys.append({cells[0].toInt(), cells[1], cells[2], cells[3], cells[4], cells[5], cells[6]});
    }
    return keys;
}

// Any name other than boolean, integer or float, a misspelt one included, is taken as text.
_globalConfigType typeNamed(const QString& name) {
    if (name == u"boolean") return gctBool;
    if (name == u"integer") return gctInt;
    if (name == u"float") return gctFloat;
    return gctText;
}

// A limit of the list as the table keeps it.
qint64 storedLimit(const QString& text, _globalConfigType type) {
    // Float limits are compared in the table's encoded form: as the millionths test shows,
    // 0.000001 becomes 1 and 1000 becomes 1000000000. Integer limits are compared as read.
    return type == gctFloat ? kqEncodeFloatLimit(text.toFloat()) : text.toLongLong();
}

// Switches on the table's type, not the list's, so a type mismatch is reported once by the type
// check and the default is still read from the field the table uses.
void expectDefault(const _globalConfigParam& param, const ExpectedKey& expected) {
    switch (param.type) {
    // Only the exact text true counts as true; any other default cell means false.
    case gctBool: EXPECT_EQ(param.boolValue, expected.defaultValue == u"true"); break;
    case gctInt: EXPECT_EQ(param.intValue, expected.defaultValue.toInt()); break;
    case gctFloat: EXPECT_FLOAT_EQ(param.floatValue, expected.defaultValue.toFloat()); break;
    case gctText: {
        const QString value = param.textValue.toQString();
        if (expected.defaultValue == u"<placeholder address>")
            EXPECT_TRUE(value.startsWith(u"https://")) << value.toStdString();
        else if (expected.defaultValue == u"<locale decimal mark>")
            EXPECT_EQ(value, QLocale().decimalPoint().left(1));
        else
            EXPECT_EQ(value, expected.defaultValue);
    }
    }
}

TEST(GlobalConfigKeys, everyKeyHasItsSectionTypeDefaultAndRangeInOrder) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const QList<ExpectedKey> keys = expectedKeys();
    // Both counts must match before keys[slot] is indexed for every slot.
    ASSERT_EQ(keys.size(), kqGlobalConfigKeyCount);
    ASSERT_EQ(config->count(), kqGlobalConfigKeyCount);
    for (int slot = 0; slot < config->count(); ++slot) {
        const ExpectedKey& expected = keys[slot];
        const _globalConfigParam& param = config->param(slot);
        SCOPED_TRACE(expected.key.toStdString());
        // List positions are 1-based, so the list must be in the table's slot order.
        ASSERT_EQ(expected.position, slot + 1);
        EXPECT_EQ(param.key.toQString(), expected.key);
        EXPECT_EQ(param.section.toQString(), expected.section);
        const _globalConfigType type = typeNamed(expected.type);
        EXPECT_EQ(param.type, type);
        expectDefault(param, expected);
        // Only integer and float keys have limits to compare; boolean and text keys skip this.
        if (type == gctInt || type == gctFloat) {
            EXPECT_EQ(param.minimum, storedLimit(expected.minimum, type));
            EXPECT_EQ(param.maximum, storedLimit(expected.maximum, type));
        }
    }
    EXPECT_TRUE(sink.lines.isEmpty());
}

TEST(GlobalConfigKeys, floatLimitsAreKeptAsMillionths) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const _globalConfigParam& cost = config->param(slotOf(*config, "cfgCostF"));
    EXPECT_EQ(cost.minimum, 1);
    EXPECT_EQ(cost.maximum, 1000000000);
    // The default 0.05 comes back through the float getter, unaffected by how the limits are
    // encoded.
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 0.05f);
}

TEST(GlobalConfigKeys, placeholdersHaveTheFormOfWhatTheyStandFor) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // The default key has the 8-4-4-4-12 layout with every character x.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^x{8}-x{4}-x{4}-x{4}-x{12}$"))
                    .match(config->getString("ftAPIKey").toQString())
                    .hasMatch());
    EXPECT_EQ(config->getString("cfgCostDisplay").toQString(), QString(QChar(0x20AC)));
    // The stored value holds the decoded character while the raw default text keeps the token; a
    // non-text key has no default text at all.
    EXPECT_EQ(QString::fromLatin1(kqGlobalConfigDefaultText("cfgCostDisplay")), u"<UNIhex20ac>");
    EXPECT_EQ(kqGlobalConfigDefaultText("nKQServerPort"), nullptr);
}

// A key spelt out must be in the list, as the file spells it; a constant carries the section
// the file keeps its key in.
static_assert(kqIsGlobalConfigKey("nKQServerPort") && !kqIsGlobalConfigKey("nkqserverport"));
// Going through string_view compares the characters, so the check holds however the section text
// is stored.
static_assert(std::string_view(kqConfigKey::nServerName.section) == "NetWork" &&
              std::string_view(kqConfigKey::fPass.section) == "FTP");

TEST(GlobalConfigKeys, aConstantAndItsSpeltOutNameFindTheSameParameter) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    EXPECT_TRUE(config->setInt(kqConfigKey::nKQServerPort, 8123));
    EXPECT_EQ(config->getInt("nKQServerPort"), 8123);
}

// The locale's mark is read when the table is built.
TEST(GlobalConfigKeys, decimalMarkFollowsTheLocale) {
    const struct {
        QLocale locale;
        const char* mark;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), ","},
        {QLocale(QLocale::English, QLocale::UnitedStates), "."},
        {QLocale(QLocale::French, QLocale::France), ","},
        // Its mark U+066B does not fit in 8 bits.
        {QLocale(QLocale::Arabic, QLocale::Egypt), "."},
    };
    // Copies the current default locale for the restore; EXPECT failures do not leave the loop, so
    // the restore after it always runs.
    const QLocale saved;
    for (const auto& entry : cases) {
        QLocale::setDefault(entry.locale);
        RecordingSink sink;
        const auto config = definedConfig(sink);
        EXPECT_EQ(config->getString("cfgLocalDecimalMark").toQString(), QLatin1String(entry.mark))
            << entry.locale.name().toStdString() << " " << entry.locale.decimalPoint().toStdString();
    }
    // Puts the default back so later tests build their tables in the original locale.
    QLocale::setDefault(saved);
}

}  // namespace
