// What a log line shows escaped, against Python's Unicode data: every code point, and
// bytes that are no UTF-8 as Python's "backslashreplace" shows them.

#include "kqTestProcess.h"
#include "kqText.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The rule in Python, on Python's own Unicode data: controls, format characters, line and
// paragraph separators, surrogates, and the unassigned code points of the blocks of
// format characters.
const char* const pythonRule = R"py(
import unicodedata
def escaped(c):
    category, code = unicodedata.category(c), ord(c)
    blocks = (0x2060, 0x206F), (0xFFF0, 0xFFFB), (0xE0000, 0xE0FFF)
    return category in ("Cc", "Cf", "Zl", "Zp", "Cs") or (
        category == "Cn" and any(low <= code <= high for low, high in blocks))
def shown(c):
    short = {"\0": "\\0", "\t": "\\t", "\n": "\\n", "\r": "\\r"}
    if not escaped(c):
        return c
    code = ord(c)
    return short.get(c) or ("\\x%02x" % code if code <= 0xFF else "\\u%04x" % code if code <= 0xFFFF else "\\U%08x" % code)
)py";

TEST(LogText, EscapesWhatUnicodeNamesControlFormatOrSeparatorCharacters) {
    const QByteArray printed = runPython((QByteArray(pythonRule) + R"py(
print(unicodedata.unidata_version)
print(" ".join("%x" % code for code in range(0x110000) if escaped(chr(code))))
)py").constData(),
                                         {});
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    QSet<char32_t> escaped;
    for (const QByteArray& code : lines[1].split(' ')) escaped.insert(char32_t(code.toUInt(nullptr, 16)));
    ASSERT_GT(escaped.size(), 2000) << "the surrogates, controls and format characters";

    int wrong = 0;
    for (char32_t code = 0; code < 0x110000; ++code) {
        if (kqIsShownEscaped(code) == escaped.contains(code)) continue;
        EXPECT_LT(++wrong, 10) << "U+" << std::hex << uint(code) << ": Unicode " << lines[0].constData() << " says "
                               << escaped.contains(code);
    }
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
        // A surrogate alone is no character; a pair is one, and shown.
        {QString(QChar(0xD800)) + u'x', "\\ud800x"},
        {QStringLiteral("shot \U0001F3AC \u4e2d caf\u00e9 \u00a0"), "shot \U0001F3AC \u4e2d caf\u00e9 \u00a0"},
    };
    for (const auto& c : cases) EXPECT_EQ(kqShownText(c.text), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(kqShownText(u"a\nb\rc", true), QStringLiteral("a\nb\\rc"));
}

TEST(LogText, ShowsBytesThatAreNoUtf8AsHexAsPythonDoes) {
    // Inputs and what Python shows of them, both as hex: fixed cases, then random strings
    // of the bytes that begin, continue, cut or spoil sequences.
    const QByteArray printed = runPython((QByteArray(pythonRule) + R"py(
import random
fixed = [b"", b"caf\xe9.htm", b"caf\xc3\xa9.htm", b"in\xc2\xaddex", b"\xc0\x80", b"\xe0\x80\x80", b"\xed\xa0\x80",
         b"\xf4\x90\x80\x80", b"\xf0\x9f\x8e\xac", b"\xe2\x82", b"\xe2\x82A", b"\xff\xfe", b"tag\xf3\xa0\x81\x81",
         b"\xe2\x80\xae\x1b\x00\r\n"]
pieces = [b"a", b".", b"\x00", b"\t", b"\x7f", b"\x80", b"\xa0", b"\xad", b"\xbf", b"\xc0", b"\xc2", b"\xdf", b"\xe0",
          b"\xed", b"\xef", b"\xf0", b"\xf4", b"\xf5", b"\xff"] + [c.encode() for c in "\u00e9\u00ad\u200b\u4e2d\U000E0041\U0001F3AC"]
random.seed(20240501)
inputs = fixed + [b"".join(random.choice(pieces) for _ in range(random.randrange(1, 9))) for _ in range(400)]
for data in inputs:
    print(data.hex() or "-", "".join(shown(c) for c in data.decode("utf-8", "backslashreplace")).encode().hex() or "-")
)py").constData(),
                                         {});
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 414);
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        ASSERT_EQ(fields.size(), 2);
        const QByteArray bytes = fields[0] == "-" ? QByteArray() : QByteArray::fromHex(fields[0]);
        const QString expected = fields[1] == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(fields[1]));
        EXPECT_EQ(kqShownBytes(bytes), expected) << fields[0].constData();
    }
}

}  // namespace
