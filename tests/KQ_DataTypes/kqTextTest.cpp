// What a log line shows escaped, against ICU's Unicode data (the oracle: the code takes the
// rule from a table generated from the Unicode Character Database's own files): every
// code point, and bytes that are no UTF-8 as Python's UTF-8 decoder splits them.

#include "kqShownEscapedTable.h"
#include "kqTestProcess.h"
#include "kqText.h"

#include <QByteArrayView>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

namespace {

bool inFormatControlsBlock(UChar32 code) {
    const char* block = u_getPropertyValueName(UCHAR_BLOCK, ublock_getCode(code), U_LONG_PROPERTY_NAME);
    return block && QByteArrayView(block).endsWith("_Format_Controls");
}

// The rule on ICU's data: controls, format characters, surrogates, line and paragraph
// separators, the default-ignorable code points, and the unassigned code points of the
// blocks of format controls.
bool escapedByUnicode(UChar32 code) {
    switch (u_charType(code)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    case U_UNASSIGNED:
        if (inFormatControlsBlock(code)) return true;
        break;
    default: break;
    }
    return u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// How a log line shows an escaped code point.
QString escapeOf(char32_t code) {
    switch (code) {
    case 0: return QStringLiteral("\\0");
    case u'\t': return QStringLiteral("\\t");
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    default: break;
    }
    if (code <= 0xFF) return QStringLiteral("\\x%1").arg(uint(code), 2, 16, QChar(u'0'));
    if (code <= 0xFFFF) return QStringLiteral("\\u%1").arg(uint(code), 4, 16, QChar(u'0'));
    return QStringLiteral("\\U%1").arg(uint(code), 8, 16, QChar(u'0'));
}

QString icuUnicodeVersion() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    return QStringLiteral("%1.%2.%3").arg(version[0]).arg(version[1]).arg(version[2]);
}

TEST(LogText, EscapesWhatUnicodeNamesControlFormatSeparatorOrIgnorable) {
    // The table follows the newest Unicode the machine knows: a newer one asks for the
    // table to be generated again.
    EXPECT_EQ(kqShownEscapedUnicodeVersion, icuUnicodeVersion().toStdString())
        << "run scripts/generateShownEscapedTable.py on the newer Unicode data";
    int escaped = 0;
    int wrong = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        const bool expected = escapedByUnicode(UChar32(code));
        escaped += expected;
        if (kqIsShownEscaped(code) == expected) continue;
        EXPECT_LT(++wrong, 10) << "U+" << std::hex << uint(code) << ": Unicode " << icuUnicodeVersion().toStdString()
                               << " says " << expected;
    }
    EXPECT_GT(escaped, 6000) << "the surrogates, controls, format characters and ignorable code points";
    // Every character a name may not hold is shown escaped too.
    for (char16_t unit = 0; unit < 0xFFFF; ++unit)
        EXPECT_TRUE(!kqIsControlCharacter(QChar(unit)) || kqIsShownEscaped(unit)) << std::hex << uint(unit);
}

TEST(LogText, ShowsEachEscapedCharacterByItsCode) {
    const struct {
        QString text;
        const char* shown;
    } cases[] = {
        {QStringLiteral("tab\there"), "tab\\there"},
        {QStringLiteral("a\r\nb"), "a\\r\\nb"},
        {QString(QChar(0)) + u'x', "\\0x"},
        {QStringLiteral("\x1b[31mred"), "\\x1b[31mred"},
        {QStringLiteral("next\u0085line"), "next\\x85line"},
        // A soft hyphen inside index.htm, and the marks that turn or hide text.
        {QStringLiteral("in\u00addex.htm"), "in\\xaddex.htm"},
        {QStringLiteral("a\u061cb\u200bc\u200dd\u202ee\u2060f\u2064g\ufeffh"),
         "a\\u061cb\\u200bc\\u200dd\\u202ee\\u2060f\\u2064g\\ufeffh"},
        {QStringLiteral("\u2028\u2029\ufff9\ufffb"), "\\u2028\\u2029\\ufff9\\ufffb"},
        // Tag characters spell a hidden text after a visible one; beyond U+FFFF.
        {QStringLiteral("index.htm\U000E0041\U000E007F"), "index.htm\\U000e0041\\U000e007f"},
        // Format characters newer than Qt's Unicode data, and an unassigned code point of
        // their block.
        {QStringLiteral("a\U00013439b\U0001343Fc\U0001345Fd"), "a\\U00013439b\\U0001343fc\\U0001345fd"},
        // Characters that show nothing: the Hangul fillers, a variation selector, the
        // combining grapheme joiner.
        {QStringLiteral("a\u115fb\u1160c\u3164d\uffa0e"), "a\\u115fb\\u1160c\\u3164d\\uffa0e"},
        {QStringLiteral("index.htm\ufe0f\u034f"), "index.htm\\ufe0f\\u034f"},
        // A surrogate alone is no character; a pair is one, and shown.
        {QString(QChar(0xD800)) + u'x', "\\ud800x"},
        // Letters, marks and blanks that show stay as they are, Hangul among them.
        {QStringLiteral("shot \U0001F3AC \u4e2d caf\u00e9 \u00a0 \ud55c\uae00 \u314e \u1100\u1161 e\u0301"),
         "shot \U0001F3AC \u4e2d caf\u00e9 \u00a0 \ud55c\uae00 \u314e \u1100\u1161 e\u0301"},
    };
    for (const auto& c : cases) EXPECT_EQ(kqShownText(c.text).toStdString(), c.shown);
    EXPECT_EQ(kqShownText(u"a\nb\rc", true).toStdString(), "a\nb\\rc");
}

TEST(LogText, ShowsBytesThatAreNoUtf8ByTheirCodes) {
    // Inputs, and what Python decodes of them with each byte that is no UTF-8 as a
    // surrogate of its own (U+DC80 to U+DCFF), both as hex: fixed cases, then random
    // strings of the bytes that begin, continue, cut or spoil sequences.
    const QByteArray printed = runPython(R"py(
import random
fixed = [b"", b"caf\xe9.htm", b"caf\xc3\xa9.htm", b"in\xc2\xaddex", b"\xc0\x80", b"\xe0\x80\x80", b"\xed\xa0\x80",
         b"\xf4\x90\x80\x80", b"\xf0\x9f\x8e\xac", b"\xe2\x82", b"\xe2\x82A", b"\xff\xfe", b"tag\xf3\xa0\x81\x81",
         b"\xe2\x80\xae\x1b\x00\r\n", b"\xe3\x85\xa4\xf0\x93\x90\xb9"]
pieces = [b"a", b".", b"\x00", b"\t", b"\x7f", b"\x80", b"\xa0", b"\xad", b"\xbf", b"\xc0", b"\xc2", b"\xdf", b"\xe0",
          b"\xed", b"\xef", b"\xf0", b"\xf4", b"\xf5", b"\xff"] + [c.encode() for c in "\u00e9\u00ad\u200b\u4e2d\U000E0041\U0001F3AC\u3164"]
random.seed(20240501)
inputs = fixed + [b"".join(random.choice(pieces) for _ in range(random.randrange(1, 9))) for _ in range(400)]
for data in inputs:
    print(data.hex() or "-", data.decode("utf-8", "surrogateescape").encode("utf-32-be", "surrogatepass").hex() or "-")
)py",
                                         {});
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 415);
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        ASSERT_EQ(fields.size(), 2);
        const QByteArray bytes = fields[0] == "-" ? QByteArray() : QByteArray::fromHex(fields[0]);
        QString expected;
        for (qsizetype at = 0; fields[1] != "-" && at < fields[1].size(); at += 8) {
            const char32_t code = fields[1].mid(at, 8).toUInt(nullptr, 16);
            if (code >= 0xDC80 && code <= 0xDCFF)
                expected += QStringLiteral("\\x%1").arg(uint(code & 0xFF), 2, 16, QChar(u'0'));
            else if (escapedByUnicode(UChar32(code)))
                expected += escapeOf(code);
            else
                expected += QString::fromUcs4(&code, 1);
        }
        EXPECT_EQ(kqShownBytes(bytes).toStdString(), expected.toStdString()) << fields[0].constData();
    }
}

}  // namespace
