// The INI store's tree and text format: name matching, key paths, escapes, the
// reader and the writer, against hand-written files and against QSettings.

#include "kqIniSettings.h"
#include "kqIniText.h"
#include "kqStorageTestSupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// KQ_SOURCE_DIR is a compile definition giving the source tree, where the hand-written fixture
// files live.
QString fixture(const char* name) { return QStringLiteral(KQ_SOURCE_DIR "/tests/storage/ini/") + QLatin1String(name); }

// Reduces a QVariant to QString, so an invalid value compares as an empty string.
QString text(const QVariant& value) { return value.toString(); }

// A store without a file, for the tree and text operations.
struct Store : _iniSettings {
    // The path is never opened; parseIniText and writeIniText work on the tree in memory.
    Store() : _iniSettings(QStringLiteral("/nonexistent/t.ini"), {}, {}, {}) {}
};

}  // namespace

TEST(IniText, writesTheHandWrittenFile) {
    Store ini;
    // A key holding "/" can only come from a file; it must stay one key.
    ini.parseIniText("[Values]\n%2Flead=1\n");
    ini.setValue(QStringLiteral("Top"), QStringLiteral("plain"));
    ini.setValue(QStringLiteral("a b"), QStringLiteral("x=1"));
    ini.beginGroup(QString::fromUtf8("漢"));  // key paths are Latin-1: a wide name needs beginGroup
    ini.setValue(QStringLiteral("k"), QStringLiteral("v"));
    ini.endGroup(false);
    ini.setValue(QStringLiteral("Alpha/a"), QStringLiteral(" lead"));
    ini.setValue(QStringLiteral("Alpha/B"), 1);
    ini.setValue(QStringLiteral("Alpha/sub/k"), QStringLiteral("v"));
    ini.setValue(QStringLiteral("Alpha/sub/deeper/k"), QStringLiteral("w"));
    ini.beginGroup(QStringLiteral("Alpha"));
    // "=" and "%" are escaped in the name that is written.
    ini.beginGroup(QStringLiteral("p=q%"));  // a subgroup name that needs escapes
    ini.setValue(QStringLiteral("x"), QStringLiteral("y"));
    ini.endGroup(true);
    ini.beginGroup(QStringLiteral("Empty"));
    ini.endGroup(false);
    // Unlike a key path given to setValue, a name given to beginGroup is taken whole, "/"
    // included.
    ini.beginGroup(QString::fromUtf8("Ünï/code"));  // one group: "/" is not split here
    ini.setValue(QStringLiteral("x"), 1);
    ini.endGroup(false);

    // Values the writer must quote or escape: NUL, non-Latin-1 characters, tab, backslash, quotes,
    // comma, trailing space, newline, the empty string and control characters.
    const std::pair<const char*, QString> values[] = {
        {"v01", QString(QChar(u'\0')) + u'1'},
        {"v02", QString::fromUtf8("é!")},
        {"v03", QStringLiteral("tab\there")},
        {"v04", QStringLiteral("a\\b")},
        {"v05", QStringLiteral("\"q\"")},
        {"v06", QStringLiteral("a,b")},
        {"v07", QStringLiteral("x ")},
        {"v08", QStringLiteral("l1\nl2")},
        {"v09", QString()},
        {"v10", QString(QChar(u'\x01')) + QStringLiteral("ag")},
        {"v11", QString(QChar(u'\x6f22')) + u'4'},
        {"v12", QStringLiteral("\"")},
        {"v13", QStringLiteral("\"say\" \"hi\"")},
        {"v14", QString(QChar(u'\x7f')) + QChar(u'\x100')},
        {"v15", QStringLiteral("a\"b")},
    };
    ini.beginGroup(QStringLiteral("Values"));
    for (const auto& [key, value] : values) ini.setValue(QLatin1String(key), value);
    ini.setValue(QStringLiteral("\\back"), 2);  // a leading backslash is part of the key
    ini.endGroup(false);

    const QByteArray written = ini.writeIniText();
    // Compared byte for byte with the fixture, so any change to escaping, order or line ends shows
    // up here.
    EXPECT_EQ(written, readWholeFile(fixture("written.ini")));

    Store reread;
    reread.parseIniText(written);
    // The tree read back must equal the one built, group by group and key by key.
    EXPECT_TRUE(reread.root() == ini.root()) << "the writer's output reads back as the same tree";
    for (const auto& [key, value] : values)
        EXPECT_EQ(text(reread.value(QStringLiteral("Values/") + QLatin1String(key))), value) << key;
}

TEST(IniText, readsTheHandWrittenFile) {
    Store ini;
    // Defaults are given so that a missing key shows as "<missing>" and cannot pass as an empty
    // value.
    ini.parseIniText(readWholeFile(fixture("read.ini")));
    const std::pair<const char*, QString> expected[] = {
        {"rootKey", QStringLiteral("root value")},
        {"Render/MEMBERS", QStringLiteral("pc3")},  // the later duplicate wins
        {"Render/quoted", QStringLiteral("a b")},
        {"Render/escaped", QStringLiteral("q")},
        {"Render/joined", QStringLiteral("firstsecond")},
        {"Render/open", QStringLiteral("\"kept")},  // not joined with a key line
        {"Render/x", QStringLiteral("1")},
        {"Render/Extra", QStringLiteral("late")},   // [render] is the same group
        {"Deep/one/two/three", QStringLiteral("3")},
        {"Deep/one/two/four", QStringLiteral("4")},
        {"Deep/A%u0041%UZZZZ%4", QStringLiteral("5")},
        {"Deep/codes", QStringLiteral("AJ") + QChar(u'\0')},
        {"Deep/digits", QStringLiteral("A1")},
        {"Deep/tail", QStringLiteral("end") + QChar(u'\0')},
        {"Deep/named", QStringLiteral("\a\b\f\n\r\t\v") + QChar(u'\0') + QStringLiteral(":;=#q")},
        {"Deep/latin", QString::fromUtf8("café")},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(text(ini.value(QLatin1String(key), QStringLiteral("<missing>"))), value) << key;

    // Group names are sorted by bytes, so upper-case "Deep" and "Render" come before "a/b".
    EXPECT_EQ(ini.childGroups(), QStringList({"Deep", "Render", "a/b"}));
    const kqIniGroup& render = *ini.root().findChild(QStringLiteral("render"));
    EXPECT_EQ(render.name(), QStringLiteral("Render")) << "the first spelling is kept";
    // A duplicate key spelled differently replaces the value but keeps the first spelling,
    // "Members".
    EXPECT_TRUE(render.keys().count("Members") && !render.keys().count("members"));
    // A line whose key part is empty or that has no "=" adds no key.
    EXPECT_FALSE(render.findValue("starts with equals") || render.findValue("no equals at all"));
    // The header gives one group named "a/b", not "a" holding "b", so this path finds nothing.
    EXPECT_EQ(text(ini.value(QStringLiteral("a\\b/k"))), QString()) << "a header's backslash is inside the one name";
    const kqIniGroup& deep = *ini.root().findChild(QStringLiteral("Deep"));
    // Lookup ignores case, while the name keeps the file's spelling.
    EXPECT_EQ(deep.findChild(QStringLiteral("ONE"))->name(), QStringLiteral("one"));
    EXPECT_EQ(*deep.findValue(QString::fromUtf8("étÃ©").toLatin1()), QStringLiteral("6"));
    // The key read from the file holds a leading "/" as a single key name.
    EXPECT_EQ(*deep.findValue("/lead"), QStringLiteral("7"));
    // findChild takes the whole name "a/b" and does not split it at "/".
    EXPECT_EQ(*ini.root().findChild(QStringLiteral("a/b"))->findValue("k"), QStringLiteral("1"));
}

// Bytes that are no escape: one Latin-1 character each, or UTF-8 decoded run by run
// between the escapes.
TEST(IniText, rawBytesOfAValueAsLatin1OrUtf8) {
    const struct {
        QByteArray text;
        QString latin1, utf8;
    } cases[] = {
        {"F\xc3\xa1rm", QString::fromUtf8("FÃ¡rm"), QString::fromUtf8("Fárm")},
        {"\xc3\xa1\\x41\xc3\xa9\\n", QString::fromUtf8("Ã¡AÃ©\n"), QString::fromUtf8("áAé\n")},
        {"\"caf\xc3\xa9\"", QString::fromUtf8("cafÃ©"), QString::fromUtf8("café")},
        {"F\\xe1rm", QString::fromUtf8("Fárm"), QString::fromUtf8("Fárm")},  // an escape is a character
        {"F\xe1rm", QString::fromUtf8("Fárm"), QString::fromUtf8("F\uFFFDrm")},
    };
    for (const auto& c : cases) {
        // By default each raw byte becomes one Latin-1 character, so UTF-8 bytes read as two
        // characters each.
        EXPECT_EQ(unescapeValue(c.text), c.latin1) << c.text.constData();
        // In UTF-8 mode the raw runs between escapes are decoded, and a lone byte that is not
        // valid UTF-8 becomes U+FFFD.
        EXPECT_EQ(unescapeValue(c.text, kqIniRawBytes::utf8), c.utf8) << c.text.constData();
    }
    Store ini;
    // The mode applies to parseIniText as well, so the raw UTF-8 in the server name reads back as
    // "á".
    ini.setRawBytes(kqIniRawBytes::utf8);
    ini.parseIniText("[NetWork]\nnServerName=F\xc3\xa1rmserver\n");
    EXPECT_EQ(text(ini.value(QStringLiteral("NetWork/nServerName"))), QString::fromUtf8("Fármserver"));
}

// A header that is never closed names no section: the file is damaged, and callers that
// must tell so (the server address look-up) read the count.
TEST(IniText, countsUnclosedSectionHeaders) {
    const std::pair<QByteArray, int> cases[] = {
        {"[NetWork]\nnServerIP1=1.2.3.4\n", 0},
        {"[NetWork\nnServerIP1=1.2.3.4\n", 1},
        {"[a]\n[b\n  [c=d\n[e]f\n", 2},
        {"[a=\"open\nstill open\"\n", 1},  // counted once, not again when joined
        {"k=\"open\n[a]\n", 0},
    };
    for (const auto& [content, unclosed] : cases) {
        Store ini;
        // parseIniText returns a result whose unclosedHeaders counts the "[" lines with no closing
        // "]".
        EXPECT_EQ(ini.parseIniText(content).unclosedHeaders, unclosed) << content.constData();
    }
}

TEST(IniText, escapesKeysAndValues) {
    // "/" becomes "\", and space, "=" and "%" become %XX in upper-case hex; a Latin-1 character
    // uses %XX and a wider one %U with four hex digits.
    const std::pair<QString, QByteArray> keys[] = {
        {QStringLiteral("Plain-key_1.x"), "Plain-key_1.x"},
        {QStringLiteral("a/b"), "a\\b"},
        {QStringLiteral("a b=%"), "a%20b%3D%25"},
        {QString::fromUtf8("é€"), "%E9%U20AC"},
    };
    for (const auto& [key, escaped] : keys) {
        EXPECT_EQ(escapeKey(key), escaped) << escaped.constData();
        EXPECT_EQ(unescapeKey(escaped), key) << escaped.constData();
    }
    // "%e9" still decodes, while "%u20ac" and the trailing "%" stay as written.
    EXPECT_EQ(unescapeKey("%e9%u20ac%"), QString::fromUtf8("é%u20ac%")) << "only an upper-case U starts a wide escape";

    // Values that the reader would change unless written quoted or escaped.
    const QString values[] = {
        QStringLiteral("x=1"),  QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("\"q\""),
        QStringLiteral("\""),   QStringLiteral("\"\""),  QStringLiteral("\\\""),   QStringLiteral("a;b"),
        QStringLiteral("\r\n"), QString(QChar(u'\0')) + QStringLiteral("ff"),     QString::fromUtf8("\xF0\x9F\x98\x80"),
    };
    // Each value must survive escapeValue then unescapeValue, whatever quoting the writer picks.
    for (const QString& value : values)
        EXPECT_EQ(unescapeValue(escapeValue(value)), value) << escapeValue(value).constData();
    EXPECT_EQ(unescapeValue("\"a b\""), QStringLiteral("a b"));
    // A single quote opens a quoted value that holds nothing, so the result is empty.
    EXPECT_EQ(unescapeValue("\""), QString()) << "a lone quote";
}

TEST(IniModel, namesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    Store ini;
    ini.setValue(QStringLiteral("Group/Members"), QStringLiteral("one"));
    // Same key and group with other case: the value is replaced and the first spelling stays.
    ini.setValue(QStringLiteral("GROUP/members"), QStringLiteral("two"));
    EXPECT_EQ(text(ini.value(QStringLiteral("group/MEMBERS"))), QStringLiteral("two"));
    // The written text starts with a CRLF before the first section header.
    EXPECT_EQ(ini.writeIniText(), QByteArray("\r\n[Group]\r\nMembers=two\r\n"));

    ini.remove(QStringLiteral("Group/members"));
    // remove() found nothing under the other spelling, so the key is still there.
    EXPECT_TRUE(ini.value(QStringLiteral("Group/Members")).isValid()) << "remove needs the exact spelling";
    ini.remove(QStringLiteral("Group/Members"));
    EXPECT_FALSE(ini.value(QStringLiteral("Group/Members")).isValid());
    EXPECT_EQ(ini.value(QStringLiteral("Group/none"), 42).toInt(), 42);
}

TEST(IniModel, groupsAndKeyPaths) {
    Store ini;
    ini.setValue(QStringLiteral("a/b/c"), 1);
    // The subgroup b is written inside [a], with its path joined by "\" as the key "b\c".
    EXPECT_EQ(ini.writeIniText(), QByteArray("\r\n[a]\r\nb\\c=1\r\n"));

    for (const char* name : {"modified", "CommonData", "Zeta", "B"}) {
        ini.beginGroup(QLatin1String(name));
        ini.endGroup(false);
    }
    // CommonData is left out; "modified" is listed because only the exact spelling is hidden.
    EXPECT_EQ(ini.childGroups(), QStringList({"B", "Zeta", "a", "modified"})) << "byte order; only exact names hidden";

    // endGroup at the root does nothing, so "top" lands in the root.
    ini.endGroup(false);  // at the root: stays there
    ini.setValue(QStringLiteral("top"), 1);
    EXPECT_TRUE(ini.root().findValue("top"));

    // value() also takes a fixed-size 8-bit string as the key path.
    EXPECT_EQ(text(ini.value(_kqString8_allSize<100>("a/b/c"))), QStringLiteral("1"));
    ini.beginGroup(QStringLiteral("a"));
    ini.beginGroup(QStringLiteral("b"));
    ini.endGroup(false);
    EXPECT_EQ(text(ini.value(QStringLiteral("b/c"))), QStringLiteral("1")) << "endGroup goes up one level";
    // removeGroup found the group spelled "b" from the name "B".
    ini.removeGroup(QStringLiteral("B"));
    EXPECT_FALSE(ini.value(QStringLiteral("b/c")).isValid()) << "the group went with its keys";
    ini.endGroup(true);

    // Keys are cut at 100 Latin-1 characters; others become "?".
    ini.setValue(QString(150, u'k'), 1);
    ini.setValue(QString::fromUtf8("€uro"), 2);
    // The 150-character key is cut to its first 100 characters.
    EXPECT_TRUE(ini.root().findValue(QByteArray(100, 'k')));
    // "€" is not Latin-1, so it is stored as "?".
    EXPECT_TRUE(ini.root().findValue("?uro"));
}

TEST(IniText, qsettingsReadsOurFiles) {
    // Each entry is set through our store, written out, and read back by QSettings under the same
    // key.
    const std::pair<const char*, const char*> entries[] = {
        {"Main/plain", "value"},      {"Main/spaced", "two words"},  {"Main/lead", " leading"},
        {"Main/trail", "trailing "},  {"Main/equals", "a=b"},        {"Main/semi", "pc1; pc2"},
        {"Main/comma", "a,b"},        {"Main/slash", "back\\slash"}, {"Main/tab", "tab\there"},
        {"Main/number", "1.5"},       {"Main/empty", ""},            {"Main/sub/inner", "deep"},
        {"Other/my key", "x"},        {"Other/Upper_case-1.x", "y"}, {"rootKey", "top"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ours.ini"));
    Store ini;
    for (const auto& [key, value] : entries) ini.setValue(QLatin1String(key), QLatin1String(value));
    writeWholeFile(path, ini.writeIniText());

    QSettings settings(path, QSettings::IniFormat);
    ASSERT_EQ(settings.status(), QSettings::NoError);
    for (const auto& [key, value] : entries)
        EXPECT_EQ(settings.value(QLatin1String(key)).toString(), QLatin1String(value)) << key;
    // QSettings must see exactly these keys, with none split or added by our escaping.
    EXPECT_EQ(settings.allKeys().size(), qsizetype(std::size(entries)));
}
