// The log line: time, separator, prefix, level tags, continuation lines, flags.
#include "kqLogLine.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        // Characters above U+00FF go into a tag of their UTF-8 bytes, and nothing else does:
        // a path's folders and the separators around a name stay as they are.
        {3, 0, "Gr\u00fc\u00dfe \u20acuro", "14:05.09|     Gr\u00fc\u00dfe <UTF8\u00e2\u0082\u00ac>uro"},
        {2, 0, "Remote name refused; /site/\u4e2d\u6587.htm; holds a character outside Latin-1!",
         "14:05.09| WRN Remote name refused; /site/<UTF8\u00e4\u00b8\u00ad\u00e6\u0096\u0087>.htm; holds a character "
         "outside Latin-1!"},
        {3, 0, "a\u4e2db\U0001F3AC;\u00e9\u20ac", "14:05.09|     a<UTF8\u00e4\u00b8\u00ad>b<UTF8\u00f0\u009f\u008e\u00ac>;\u00e9<UTF8\u00e2\u0082\u00ac>"},
        // Text that holds the tag already is tagged all the same.
        {3, 0, "<UTF8x> \u4e2d", "14:05.09|     <UTF8x> <UTF8\u00e4\u00b8\u00ad>"},
        // Controls and format characters are shown by their codes, before any tag: no
        // byte of a tag reads as one of them. Line feeds begin continuation lines.
        {3, 0, "a\tb\rc\u0085d", "14:05.09|     a\\tb\\rc\\x85d"},
        {2, 0, "DELE /site/in\u00addex.htm!", "14:05.09| WRN DELE /site/in\\xaddex.htm!"},
        {2, 0, "index.htm\U000E0041\U000E007F; holds a character outside Latin-1!",
         "14:05.09| WRN index.htm\\U000e0041\\U000e007f; holds a character outside Latin-1!"},
        {3, 0, "\u061cx\u200by\u202e \u4e2d\ufeff", "14:05.09|     \\u061cx\\u200by\\u202e <UTF8\u00e4\u00b8\u00ad>\\ufeff"},
        {3, 0, "a\u2028b\nc", "14:05.09|     a\\u2028b\n" + indent + "c"},
        {3, 0x10, "raw\ttab", "raw\\ttab"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(kqFormatLogLine(c.level, c.flags, c.text, u'|', time), c.line)
            << c.level << " " << c.flags << " " << c.text.toStdString();
}

// Whether `shown` is what a line shows of `character`: itself, its escape (a backslash,
// ASCII letters and digits), or a tag of its UTF-8 bytes.
bool showsCharacter(QStringView shown, const QString& character) {
    if (shown == character) return true;
    if (shown.size() > 1 && shown.startsWith(u'\\'))
        return std::all_of(shown.begin() + 1, shown.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
    return shown.startsWith(u"<UTF8") && shown.endsWith(u'>') &&
           QString::fromUtf8(shown.sliced(5, shown.size() - 6).toLatin1()) == character;
}

// Whatever a name holds, the line keeps its layout: the prefix, the tag, the path before
// the name and the separator after it stay where they are.
TEST(LogLine, ANameNeverChangesTheLayoutOfItsLine) {
    const QString head = QStringLiteral("14:05.09|F| WRN DELE /site/");
    const QString tail = QStringLiteral("; why");
    int wrong = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code == u'\n') continue;  // a line feed begins a continuation line
        const QString character = code <= 0xFFFF ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
        const QString line = kqFormatLogLine(2, 0, QStringLiteral("F|DELE /site/") + character + tail, u'|', time);
        const bool keepsLayout = line.size() > head.size() + tail.size() && line.startsWith(head) && line.endsWith(tail);
        if (keepsLayout && showsCharacter(QStringView(line).sliced(head.size(), line.size() - head.size() - tail.size()), character))
            continue;
        EXPECT_LT(++wrong, 10) << "U+" << std::hex << uint(code) << ": " << line.toStdString();
    }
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
