// Drive maps: reset, the entry lines in both forms, the exclude list and the
// path-conversion values.

#include "kqDriveMap.h"
#include "kqExcludeList.h"
#include "kqOSConversionPaths.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// An entry's fields as one comparable text: share|second|letter|option active|block 1|block 2,
// each block as enabled keptOut extra:text:number.
std::string describe(const _driveMapEntry& entry) {
    // A zero driveLetter is shown as '-' and not as a letter, so an empty letter field can be told
    // apart from the reset 'A'. Option and active are written as two adjacent digits, so "01"
    // means option 0 and active 1.
    QString text = entry.sharePath.toQString() + u'|' + entry.secondPath.toQString() + u'|' +
                   (entry.driveLetter ? QString(QChar(entry.driveLetter)) : QStringLiteral("-")) + u'|' +
                   QString::number(entry.option) + QString::number(entry.active);
    // Each block adds enabled, textKeptOut and extra as three digits, then its text and number
    // after colons. A reset block therefore reads "010::0".
    for (const _driveMapBlock& block : entry.blocks)
        text += u'|' + QString::number(block.enabled) + QString::number(block.textKeptOut) + QString::number(block.extra) +
                u':' + block.text.toQString() + u':' + QString::number(block.number);
    return text.toStdString();
}

// Returns a copy of the first entry of a newly built map, so each case starts from the state that
// construction gives: letter 'A', option and active "00", and both blocks "010::0".
_driveMapEntry resetEntry() {
    _driveMap map;
    return map.entries[0];
}

TEST(DriveMap, resetKeepsSecondPathNumbersUserAndPassword) {
    _driveMap map;
    for (_driveMapEntry& entry : map.entries) entry.fromLine("\\\\srv\\share~\\\\srv\\second~q~1~1~1~0~1~one~7~1~0~1~two~9~");
    map.user = "farm";
    map.password = "pw";
    map.serverConnect = false;
    // reset empties share paths and block texts and sets the letter, option, active and block
    // flags back to their reset values. It keeps each entry's second path and block numbers (7 and
    // 9), the map's user and password, and sets serverConnect back to true.
    map.reset();
    EXPECT_TRUE(map.serverConnect);
    EXPECT_EQ(map.user.toQString(), u"farm");
    EXPECT_EQ(map.password.toQString(), u"pw");
    for (const _driveMapEntry& entry : map.entries)
        EXPECT_EQ(describe(entry), "|\\\\srv\\second|A|00|010::7|010::9");
}

TEST(DriveMap, entryLinesInBothForms) {
    // A line with a single field, with no '~' or '@', is not read at all. An empty letter field
    // clears the letter to '-', while a missing one keeps 'A'. Letters are stored upper-case. A
    // block number that is not a number reads as 0. A block is only taken when all five of its
    // fields are present. In the older '@' form blocks carry no number, and an empty letter field
    // leaves the whole entry at its reset values.
    const struct {
        const char* line;
        const char* fields;
    } cases[] = {
        // Current form: share, second, letter, option, active, then the blocks.
        {"\\\\srv\\p~~X~0~1~", "\\\\srv\\p||X|01|010::0|010::0"},
        {"\\\\srv\\p~\\\\srv\\q~x~1~0~", "\\\\srv\\p|\\\\srv\\q|X|10|010::0|010::0"},
        {"onlyOneField", "||A|00|010::0|010::0"},
        {"share~second", "share|second|A|00|010::0|010::0"},
        {"share~second~", "share|second|-|00|010::0|010::0"},
        {"share~second~Z~1", "share|second|Z|10|010::0|010::0"},
        {"s~~D~0~1~1~0~1~text1~300~", "s||D|01|101:text1:44|010::0"},
        {"s~~D~0~1~1~0~1~text1~x~", "s||D|01|101:text1:0|010::0"},
        {"s~~D~0~1~1~1~0~t1~3~1~0~0~t2~4~", "s||D|01|110:t1:3|100:t2:4"},
        {"s~~D~0~1~1~1~0~t1~3~1~0~0~t2", "s||D|01|110:t1:3|010::0"},
        {"s~~\xc4\x80~0~1~", "s||-|01|010::0|010::0"},
        // Older form: letter, share, option, active, block flags and texts; no second path.
        {"x@\\\\srv\\share@0", "\\\\srv\\share||X|01|010::0|010::0"},
        {"x@@0", "||X|00|010::0|010::0"},
        {"x@\\\\srv\\share", "\\\\srv\\share||X|00|010::0|010::0"},
        {"x@share@1@0", "share||X|10|010::0|010::0"},
        {"k@share@0@1@1@0@1@bt1", "share||K|01|101:bt1:0|010::0"},
        {"k@share@0@1@1@0@1@bt1@0@1@1@bt2", "share||K|01|101:bt1:0|011:bt2:0"},
        {"@share@1@1", "||A|00|010::0|010::0"},
        {"x", "||A|00|010::0|010::0"},
    };
    // The line is streamed into the failure message so a failing case can be found among the
    // others.
    for (const auto& entry : cases) {
        _driveMapEntry parsed = resetEntry();
        parsed.fromLine(QString::fromUtf8(entry.line));
        EXPECT_EQ(describe(parsed), entry.fields) << entry.line;
    }
}

// toLine writes the blocks only while at least one of them is enabled, and then writes both. With
// both disabled the line ends after the active field. Reading the written line and writing it
// again must give the same text.
TEST(DriveMap, linesWriteTheBlocksInUseAndReadBack) {
    const struct {
        const char* from;
        const char* written;
    } cases[] = {
        {"s~p~X~0~1~", "s~p~X~0~1~"},
        {"s~~X~1~1~1~1~0~t~5~", "s~~X~1~1~1~1~0~t~5~"},
        {"s~~X~1~1~0~0~0~t~5~1~0~1~u~6~", "s~~X~1~1~0~0~0~t~5~1~0~1~u~6~"},
        {"s~~X~1~1~0~0~0~t~5~0~0~1~u~6~", "s~~X~1~1~"},  // no block enabled
        {"s~~~0~0~", "s~~~0~0~"},                         // no letter: an empty field, never a zero
    };
    for (const auto& entry : cases) {
        _driveMapEntry parsed = resetEntry();
        parsed.fromLine(entry.from);
        EXPECT_EQ(parsed.toLine().toStdString(), entry.written) << entry.from;
        _driveMapEntry again = resetEntry();
        again.fromLine(parsed.toLine());
        EXPECT_EQ(again.toLine(), parsed.toLine());
    }
}

// A shorter text leaves nothing of the longer one before it, also for 8-bit readers.
TEST(DriveMap, newTextsReplaceTheWholeOldOnes) {
    // The second line's empty share and second fields replace the longer texts of the first line.
    _driveMapEntry entry = resetEntry();
    entry.fromLine("\\\\srv\\long~second~X~0~1~1~0~0~block~1~");
    entry.fromLine("~~X~0~1~1~0~0~b~1~");
    EXPECT_STREQ(entry.sharePath.c_str(), "");
    EXPECT_STREQ(entry.secondPath.c_str(), "");
    // sizeof covers the whole fixed buffer. After "b" all 50 remaining bytes must be zero, so a
    // reader that scans past the terminator finds no remains of "block".
    EXPECT_EQ(std::string(entry.blocks[0].text.chars, sizeof entry.blocks[0].text.chars), std::string("b") + std::string(50, '\0'));
}

TEST(DriveMap, keptOutTextsAreDropped) {
    _driveMapEntry entry = resetEntry();
    entry.fromLine("s~~X~0~1~1~1~0~secret1~1~1~0~0~shown~2~");
    // Only the first block has textKeptOut set, so only its text is emptied. Its number 1 and the
    // second block stay as they were.
    entry.dropKeptOutTexts();
    EXPECT_EQ(entry.toLine(), u"s~~X~0~1~1~1~0~~1~1~0~0~shown~2~");
}

// The cases show ';' as the separator whenever the text holds one, and ',' otherwise. Parts are
// trimmed and lower-cased. Empty parts are dropped in the comma form but kept in the ';' form. A
// name is cut to 50 characters.
TEST(ExcludeList, namesFromText) {
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"kqCommand;Execute", {"kqcommand", "execute"}},
        {" A , b,, C ", {"a", "b", "c"}},
        {"a,b;c", {"a,b", "c"}},
        {"x; ;y", {"x", "", "y"}},
        {"", {}},
        {QString(60, u'N'), {QString(50, u'n')}},
    };
    for (const auto& entry : cases) {
        _excludeList list;
        // Stale names are loaded first, so the check on slots past count shows that fromText
        // clears what an earlier call left behind.
        list.fromText("stale;old;names");
        list.fromText(entry.text);
        QStringList names;
        for (int i = 0; i < list.count; ++i) names.append(list.names[i].toQString());
        EXPECT_EQ(names, entry.names) << entry.text.toStdString();
        for (int i = list.count; i < _excludeList::capacity; ++i) EXPECT_TRUE(list.names[i].isEmpty());
    }
}

TEST(ExcludeList, keepsTheFirstTwentyAndCaseWhenAsked) {
    QStringList parts;
    // 25 names are built so the text holds more than the list keeps.
    for (int i = 0; i < 25; ++i) parts.append(QString("Name%1").arg(i));
    _excludeList list;
    list.fromText(parts.join(u';'));
    EXPECT_EQ(list.count, 20);
    EXPECT_EQ(list.names[19].toQString(), u"name19");
    // With keepCase set, names are stored as written instead of lower-cased.
    list.keepCase = 1;
    list.fromText("KeepMe");
    EXPECT_EQ(list.names[0].toQString(), u"KeepMe");
}

TEST(OSConversionPaths, valuesSetThePathsTheyHold) {
    const struct {
        const char* value;
        // The cases show that a value with no '?' changes nothing. With one '?' only the windows
        // path is taken. With two or more '?', all three paths are set, and the mac path keeps any
        // further '?'.
        const char* paths;  // windows|linux|mac after the value was read over "W|L|M"
    } cases[] = {
        {"C:\\p?/mnt/p?/Volumes/p", "C:\\p|/mnt/p|/Volumes/p"},
        {"C:\\only?", "C:\\only|L|M"},
        {"C:\\one", "W|L|M"},
        {"C:\\p?/mnt/p", "C:\\p|L|M"},
        {"C:\\p?" "?/Volumes/p", "C:\\p||/Volumes/p"},
        {"a?b?c?d", "a|b|c?d"},
    };
    for (const auto& entry : cases) {
        _osConversionPaths paths;
        paths.windowsPath = "W";
        paths.linuxPath = "L";
        paths.macPath = "M";
        paths.fromValue(entry.value);
        const QString seen = paths.windowsPath.toQString() + u'|' + paths.linuxPath.toQString() + u'|' +
                             paths.macPath.toQString();
        EXPECT_EQ(seen.toStdString(), entry.paths) << entry.value;
    }
}

TEST(OSConversionPaths, keptWhenTwoPathsAreSetAndWrittenWithEmptyOnesInPlace) {
    _osConversionPaths paths;
    // One path alone is not worth keeping; a second set path makes the entry worth keeping.
    EXPECT_FALSE(paths.worthKeeping());
    paths.windowsPath = "C:\\p";
    EXPECT_FALSE(paths.worthKeeping());
    paths.macPath = "/Volumes/p";
    EXPECT_TRUE(paths.worthKeeping());
    EXPECT_EQ(paths.toValue(), u"C:\\p?" "?/Volumes/p");
}

}  // namespace
