// The log line: time, separator, prefix, level tags, continuation lines, flags.
#include "kqLogLine.h"

#include <gtest/gtest.h>

namespace {

const QString time = QStringLiteral("14:05.09");
const QString indent = QString(22, u' ');
const QString blankTime = QString(17, u' ');

struct LineCase {
    int level;
    int flags;
    QString text;
    QString line;
};

TEST(LogLine, Table) {
    const LineCase cases[] = {
        {2, 0, "disk low", "14:05.09| WRN disk low"},
        {0, 0, "boom", "14:05.09| CRF (CRITICAL FAILURE) - boom"},
        {1, 0, "failed\n", "14:05.09| ERR failed\n" + indent},  // the break the log call appends
        {1, 4, "failed", "14:05.09| ERR failed"},
        {3, 0, "step", "14:05.09|     step"},
        {25, 0, "detail", "14:05.09|     detail"},
        // A source prefix: a letter and the separator; one blank after it goes.
        {3, 8, "F|Searching", "14:05.09|F|     Searching"},
        {3, 8, "F| Searching", "14:05.09|F|     Searching"},
        {2, 0, "F|slow", "14:05.09|F| WRN slow"},
        {3, 0, "ab|c", "14:05.09|     ab|c"},  // third character: no prefix
        {3, 0, "F|", "14:05.09|     F|"},      // too short for a prefix
        // A message that looks tagged gets no blank tag.
        {3, 0, "ERR seen before", "14:05.09| ERR seen before"},
        {3, 0, "FTP connect", "14:05.09| FTP connect"},
        {3, 0, "Ftp connect", "14:05.09|     Ftp connect"},
        {3, 0, "ABCD", "14:05.09|     ABCD"},
        // Continuation lines.
        {3, 0, "a\nb", "14:05.09|     a\n" + indent + "b"},
        {2, 0, "a\n\nb", "14:05.09| WRN a\n" + indent + "\n" + indent + "b"},
        // Raw lines: no time, prefix, indentation or blank tag; tags of levels 0 to 2 stay.
        {3, 0x10, "F|Searching", "Searching"},
        {2, 0x10, "a\nb", "WRN a\nb"},
        {3, 0x10 | 0x200, "x", blankTime + "x"},
        {3, 0x200, "x", blankTime + "     x"},
        // Flags of 0 or below are no flags.
        {3, -1, "x", "14:05.09|     x"},
        {3, -16, "x", "14:05.09|     x"},
        // Characters above U+00FF go into a tag of their word's UTF-8 bytes.
        {3, 0, "Gr\u00fc\u00dfe \u20acuro", "14:05.09|     Gr\u00fc\u00dfe <UTF8\u00e2\u0082\u00acuro>"},
        // Controls and format characters are shown by their codes, before any tag: no
        // byte of a tag reads as one of them. Line feeds begin continuation lines.
        {3, 0, "a\tb\rc\u0085d", "14:05.09|     a\\tb\\rc\\x85d"},
        {2, 0, "DELE /site/in\u00addex.htm!", "14:05.09| WRN DELE /site/in\\xaddex.htm!"},
        {2, 0, "index.htm\U000E0041\U000E007F; holds a character outside Latin-1!",
         "14:05.09| WRN index.htm\\U000e0041\\U000e007f; holds a character outside Latin-1!"},
        {3, 0, "\u061cx\u200by\u202e \u4e2d\ufeff", "14:05.09|     \\u061cx\\u200by\\u202e <UTF8\u00e4\u00b8\u00ad\\ufeff>"},
        {3, 0, "a\u2028b\nc", "14:05.09|     a\\u2028b\n" + indent + "c"},
        {3, 0x10, "raw\ttab", "raw\\ttab"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(kqFormatLogLine(c.level, c.flags, c.text, u'|', time), c.line)
            << c.level << " " << c.flags << " " << c.text.toStdString();
}

TEST(LogLine, MessageBoxTidy) {
    EXPECT_EQ(kqTidyForMessageBox(QStringLiteral("a; b;  c;   d (x)() e;f")), QStringLiteral("a\nb\nc\nd (x) e\nf"));
}

TEST(LogLine, CrashTexts) {
    EXPECT_TRUE(kqIsCrashMessage(0, QStringLiteral("anything")));
    EXPECT_TRUE(kqIsCrashMessage(1, QStringLiteral("x Access violation y")));
    EXPECT_TRUE(kqIsCrashMessage(3, QStringLiteral("PAGE_FAULT")));
    EXPECT_TRUE(kqIsCrashMessage(2, QStringLiteral("std::bad_alloc:bad allocation")));
    EXPECT_FALSE(kqIsCrashMessage(1, QStringLiteral("access violation")));
    EXPECT_FALSE(kqIsCrashMessage(1, QStringLiteral("error")));
}

}  // namespace
