/*
 * Converts text into the forms the 8-bit records, log files and messages need. Words or runs above
 * Latin-1 are tagged as "<UTF8...>", and control or invisible characters are found and written as
 * escapes. kqShownBytes hands each valid UTF-8 stretch to kqShownText, which tests every code
 * point with kqIsShownEscaped's binary search of the range table and writes the escape through
 * appendShown.
 */
#include "kqText.h"

#include "kqShownEscapedTable.h"

#include <QUtf8StringView>

#include <algorithm>
#include <iterator>
#include <utility>

QString bool2str(bool value, bool asWord) {
    if (asWord) return value ? QStringLiteral("true") : QStringLiteral("false");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

namespace {

bool isWordBreak(QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

// "<UTF8" + the UTF-8 bytes of `characters` taken as Latin-1 characters + ">".
QString utf8Tag(QStringView characters) {
    return QLatin1String("<UTF8") + QString::fromLatin1(characters.toUtf8()) + QLatin1Char('>');
}

}  // namespace

QString tagUtf8Words(QString text, bool) {
    if (text.contains(QLatin1String("<UTF8"))) return text;
    qsizetype p = 0;
    while (p < text.size()) {
        if (text.at(p).unicode() <= 255) {
            ++p;
            continue;
        }
        // The word around p runs from the last break before it to the next break. In "ab 日x c" the
        // word is "日x", at positions 3 to 4.
        qsizetype start = p;
        while (start > 0 && !isWordBreak(text.at(start - 1))) --start;
        qsizetype end = p;
        while (end < text.size() && !isWordBreak(text.at(end))) ++end;
        const QString tag = utf8Tag(QStringView(text).sliced(start, end - start));
        text.replace(start, end - start, tag);
        // Scanning resumes after the tag: all of its characters are at most 255, so nothing inside
        // it is tagged again.
        p = start + tag.size();
    }
    return text;
}

QString tagUtf8Runs(QStringView text) {
    const auto aboveLatin1 = [](QChar c) { return c.unicode() > 0xFF; };
    QString tagged;
    tagged.reserve(text.size());
    for (qsizetype from = 0; from < text.size();) {
        // start is the first character above 0xFF at or after from; the plain text before it is
        // copied unchanged. "a日本b" becomes "a", then the tag of "日本", then "b".
        const qsizetype start = std::find_if(text.begin() + from, text.end(), aboveLatin1) - text.begin();
        tagged += text.sliced(from, start - from);
        if (start == text.size()) break;
        const qsizetype end = std::find_if_not(text.begin() + start, text.end(), aboveLatin1) - text.begin();
        tagged += utf8Tag(text.sliced(start, end - start));
        from = end;
    }
    return tagged;
}

bool kqIsControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E ||
           u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool kqHasControlCharacter(QStringView text) { return std::any_of(text.begin(), text.end(), kqIsControlCharacter); }

QString kqShownControl(QChar c) {
    // Zero-padded to two hex digits, so U+001B gives "\x1b".
    if (c.unicode() <= 0xFF) return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

QString kqShownControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (kqIsControlCharacter(c))
            shown += kqShownControl(c);
        else
            shown += c;
    }
    return shown;
}

namespace {

void appendShown(QString& shown, char32_t c) {
    switch (c) {
    case 0: shown += QLatin1StringView("\\0"); return;
    case u'\t': shown += QLatin1StringView("\\t"); return;
    case u'\n': shown += QLatin1StringView("\\n"); return;
    case u'\r': shown += QLatin1StringView("\\r"); return;
    default: break;
    }
    // Only NUL, tab, line feed and carriage return get short escapes; the escape's width then
    // grows with the code point, so U+0085 gives "\x85".
    const auto [prefix, digits] = c <= 0xFF     ? std::pair{"\\x", 2}
                                  : c <= 0xFFFF ? std::pair{"\\u", 4}
                                                : std::pair{"\\U", 8};
    shown += QLatin1StringView(prefix);
    shown += QStringLiteral("%1").arg(uint(c), digits, 16, QLatin1Char('0'));
}

// The number of bytes of the UTF-8 sequence that `lead` begins, 0 for a byte that begins
// none.
qsizetype utf8SequenceLength(uchar lead) {
    // Leads 0x80 to 0xC1 are continuation bytes or overlong leads, and 0xF5 to 0xFF would pass
    // U+10FFFF, so they begin no sequence.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool kqIsShownEscaped(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return false;  // the most frequent, before the search
    // upper_bound finds the first range starting above c, so only the range before it can hold c;
    // this needs the table sorted by first.
    const auto* after = std::upper_bound(std::begin(kqShownEscapedRanges), std::end(kqShownEscapedRanges), c,
                                         [](char32_t code, const kqCodePointRange& range) { return code < range.first; });
    return after != std::begin(kqShownEscapedRanges) && c <= std::prev(after)->last;
}

QString kqShownText(QStringView text, bool keepLineFeeds) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // A high surrogate followed by a low one is tested as one code point; a lone surrogate is
        // tested by its own value.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (!kqIsShownEscaped(c) || (c == u'\n' && keepLineFeeds))
            shown += text.sliced(i, units);
        else
            appendShown(shown, c);
        // The loop adds one more, so a pair's low surrogate is skipped.
        i += units - 1;
    }
    return shown;
}

QString kqShownBytes(QByteArrayView bytes) {
    if (QUtf8StringView(bytes).isValidUtf8()) return kqShownText(QString::fromUtf8(bytes));
    QString shown;
    qsizetype validFrom = 0;  // the valid sequences since the last byte that is none
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = utf8SequenceLength(uchar(bytes[i]));
        // A sequence counts only when it fits and validates whole. In "caf\xe9.htm", 0xE9
        // announces three bytes, but ".h" are no continuations, so the byte alone is escaped and
        // scanning resumes at "." (validFrom 4).
        if (length > 0 && i + length <= bytes.size() && QUtf8StringView(bytes.sliced(i, length)).isValidUtf8()) {
            i += length;
            continue;
        }
        // The valid bytes since the last escaped byte are shown before this byte's escape.
        shown += kqShownText(QString::fromUtf8(bytes.sliced(validFrom, i - validFrom)));
        shown += QStringLiteral("\\x%1").arg(uchar(bytes[i]), 2, 16, QLatin1Char('0'));
        validFrom = ++i;
    }
    shown += kqShownText(QString::fromUtf8(bytes.sliced(validFrom)));
    return shown;
}
