// The fixed strings where they meet QString, and the 8-bit form scripts see.
#include "kqStringQt.h"
#include "kqText.h"
#include "kqTestProcess.h"

#include <gtest/gtest.h>

namespace {

// Copies only the first length bytes, so the terminator and anything after it stay out of the
// compared array.
template <int N>
QByteArray bytes(const _kqString8_allSize<N>& s) {
    return QByteArray(s.chars, s.length);
}

TEST(FixedStringQt, WideAssignmentKeepsUtf16UnitsCutAtCapacity) {
    // 600 units of one character are offered to a capacity of 500, so the last 100 must be
    // dropped.
    const QString longText(600, QChar(0x263A));
    _kqString<500> wide(longText);
    EXPECT_EQ(wide.length, 500);
    EXPECT_EQ(wide.units[499], 0x263A);
    // The slot at index capacity holds the terminator after the cut.
    EXPECT_EQ(wide.units[500], 0);
    EXPECT_EQ(wide.toQString(), longText.left(500));

    _kqString<10> shorter("0123456789");
    // Assigning a shorter text writes a zero right after it, at units[2], so the old "2" is no
    // longer read.
    shorter = QStringLiteral("ab");
    EXPECT_EQ(shorter.toQString(), QStringLiteral("ab"));
    EXPECT_EQ(shorter.units[2], 0);

    _kqString<50> appended(QStringLiteral("scene"));
    // 5 + 60 units are offered, and the result is cut to the capacity of 50.
    appended.append(QString(60, u'x'));
    EXPECT_EQ(appended.length, 50);
    // The sum keeps the left operand's capacity of 6, so "ab" + "cdefgh" becomes "abcdef".
    EXPECT_EQ((_kqString<6>("ab") + QStringLiteral("cdefgh")).toQString(), QStringLiteral("abcdef"));
}

// An empty QString sets the length to 0 and writes the terminator at index 0 in both forms, so the
// old text is no longer read.
TEST(FixedStringQt, EmptyAssignmentLeavesTheTerminatorAtZero) {
    _kqString<10> wide("secret");
    wide = QString();
    EXPECT_EQ(wide.length, 0);
    EXPECT_EQ(wide.units[0], 0);

    _kqString8_allSize<10> narrow("secret");
    narrow = QString();
    EXPECT_EQ(narrow.length, 0);
    EXPECT_EQ(narrow.chars[0], 0);
}

TEST(FixedStringQt, EightBitAssignmentTakesLatin1) {
    QString longText = QStringLiteral("\u00e9\u20ac");
    longText += QString(598, u'y');
    // U+00E9 fits into one Latin-1 byte, 0xE9, and U+20AC does not, so it becomes '?'. The 600
    // characters are cut at 50 bytes, which leaves 48 'y'.
    _kqString8_allSize<50> cut(longText);
    EXPECT_EQ(cut.length, 50);
    EXPECT_EQ(bytes(cut), QByteArray("\xE9?") + QByteArray(48, 'y'));
    EXPECT_EQ(cut.toQString(), QStringLiteral("\u00e9?") + QString(48, u'y'));
}

// Python's codecs give the expected bytes: words holding a character above 255 are
// tagged with their UTF-8 bytes, everything is then Latin-1 (cut at 500 bytes), where
// what Latin-1 cannot hold becomes '?'.
const char* const pythonExpectation = R"py(
import re, sys
def tag(text):
    if "<UTF8" in text:
        return text
    parts = re.split(r"([ \n\r\t])", text)
    return "".join("<UTF8" + p.encode("utf-8").decode("latin-1") + ">" if any(ord(c) > 255 for c in p) else p
                   for p in parts)
for argument in sys.argv[1:]:
    text = bytes.fromhex(argument).decode("utf-8")
    print(tag(text).encode("latin-1", "replace")[:500].hex(), text.encode("latin-1", "replace")[:250].hex())
)py";

TEST(FixedStringQt, ToString8TagsWordsAsPythonEncodesThem) {
    const QStringList texts = {
        QStringLiteral("plain caf\u00e9 \u00fcber"),
        QStringLiteral("Szene Stra\u00dfe \u6771\u4eac render"),
        QStringLiteral("\u03a9mega \u03a9mega"),
        QStringLiteral("a\t\u65e5\u672c\nb\r\u20acx"),
        QStringLiteral("<UTF8abc> \u6771\u4eac"),
        QString(180, QChar(0x6771)),  // the tagged text passes 500 bytes: cut inside the tag
    };
    const QStringList emoji = {QStringLiteral("shot \U0001F3AC take")};  // a surrogate pair
    QStringList hexTexts;
    // Each text goes to the script as the hex of its UTF-8, so it reaches Python unchanged
    // whatever it holds.
    for (const QString& t : texts + emoji) hexTexts << QString::fromLatin1(t.toUtf8().toHex());
    // Each printed line holds two hex fields: the tagged text as Latin-1 cut at 500 bytes, then
    // the plain Latin-1 cut at 250 bytes.
    const QList<QByteArray> lines = runPython(pythonExpectation, hexTexts).trimmed().split('\n');
    ASSERT_EQ(lines.size(), hexTexts.size());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The lines come in the order of texts + emoji, so the one line after the texts belongs to
        // the emoji.
        const QString text = i < texts.size() ? texts[i] : emoji[0];
        const QList<QByteArray> expected = lines[i].split(' ');
        const _kqString<250> wide(text);
        // toString8 is compared with the first field for every input, the surrogate pair included.
        EXPECT_EQ(bytes(wide.toString8()).toHex(), expected[0]) << i;
        if (i < texts.size()) {  // Python replaces a code point, Latin-1 of a QString each unit
            EXPECT_EQ(bytes(_kqString8_allSize<250>(text)).toHex(), expected[1]) << i;
        }
    }
}

// A text that already holds "<UTF8" comes back unchanged, as the script's tag() returns it. A word
// whose characters all lie at or below 255 gets no tag.
TEST(FixedStringQt, TagUtf8WordsLeavesTaggedTextAlone) {
    const QString tagged = QStringLiteral("<UTF8\u00e6\u009d\u00b1> \u6771");
    EXPECT_EQ(tagUtf8Words(tagged, true), tagged);
    EXPECT_EQ(tagUtf8Words(QStringLiteral("\u00e9 x")), QStringLiteral("\u00e9 x"));
}

// The second argument picks between the digits "1"/"0" and the words "true"/"false".
TEST(TextHelpers, Bool2str) {
    EXPECT_EQ(bool2str(true, false), QStringLiteral("1"));
    EXPECT_EQ(bool2str(false, false), QStringLiteral("0"));
    EXPECT_EQ(bool2str(true, true), QStringLiteral("true"));
    EXPECT_EQ(bool2str(false, true), QStringLiteral("false"));
}

}  // namespace
