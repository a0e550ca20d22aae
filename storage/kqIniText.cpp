#include "kqIniText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char upperHexDigits[] = "0123456789ABCDEF";
const char lowerHexDigits[] = "0123456789abcdef";

bool isPlainKeyUnit(char16_t unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') ||
           unit == '-' || unit == '.' || unit == '_';
}

bool isHexDigit(char16_t unit) {
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `count` hex digits at text[at], -1 when they do not all fit or are not hex.
int hexNumber(QByteArrayView text, qsizetype at, int count) {
    if (at + count > text.size()) return -1;
    int number = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) return -1;
        number = number * 16 + digit;
    }
    return number;
}

char16_t latin1(char c) { return static_cast<unsigned char>(c); }
char16_t unitOf(char c) { return latin1(c); }
char16_t unitOf(QChar c) { return c.unicode(); }

struct PercentEscape {
    char16_t unit;
    int length;  // 0: no complete escape here
};

// "%UXXXX" or "%XX" at text[at]; a "%" without such hex digits is no escape.
PercentEscape percentEscape(QByteArrayView text, qsizetype at) {
    if (text[at] != '%') return {0, 0};
    if (at + 1 < text.size() && text[at + 1] == 'U')
        if (const int unit = hexNumber(text, at + 2, 4); unit >= 0) return {char16_t(unit), 6};
    if (const int unit = hexNumber(text, at + 1, 2); unit >= 0) return {char16_t(unit), 3};
    return {0, 0};
}

// Hands each unit of an escaped name to put, in order.
template <class Put>
void forEachKeyUnit(QByteArrayView text, Put put) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            put(u'/');
        } else if (const PercentEscape escape = percentEscape(text, i); escape.length > 0) {
            put(escape.unit);
            i += escape.length - 1;
        } else {
            put(latin1(text[i]));
        }
    }
}

// The escapes of a text are written straight into the end of the output: room for the
// most they can take is made first, and what was not used is cut off after.
class TailWriter {
public:
    TailWriter(QByteArray& out, qsizetype most) : out(out), start(out.size()) {
        out.resize(start + most);
        next = out.data() + start;
    }
    ~TailWriter() { out.truncate(next - out.constData()); }
    TailWriter(const TailWriter&) = delete;
    TailWriter& operator=(const TailWriter&) = delete;

    void put(char c) { *next++ = c; }
    void put(const char* text) {
        while (*text) *next++ = *text++;
    }
    // The unit in hex digits of the table: `count` of them, or as few as it needs (0).
    void putHex(char16_t unit, int count, const char* digits) {
        if (count == 0)
            for (count = 1; count < 4 && unit >> (4 * count); ++count) {}
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) *next++ = digits[(unit >> shift) & 15];
    }

private:
    QByteArray& out;
    qsizetype start;
    char* next;
};

// A name escaped: `slash` stands for "/" ("\" in a section header, "%2F" in a key line,
// where "\" separates the groups).
template <class Name>  // QStringView, or QByteArrayView of Latin-1 bytes
void appendEscapedName(QByteArray& out, Name name, const char* slash) {
    TailWriter writer(out, 6 * name.size());
    for (const auto c : name) {
        const char16_t unit = unitOf(c);
        if (unit == '/') {
            writer.put(slash);
        } else if (isPlainKeyUnit(unit)) {
            writer.put(char(unit));
        } else if (unit < 256) {
            writer.put('%');
            writer.putHex(unit, 2, upperHexDigits);
        } else {
            writer.put("%U");
            writer.putHex(unit, 4, upperHexDigits);
        }
    }
}

template <class Name>
void appendKeyLinePart(QByteArray& out, Name name) {
    appendEscapedName(out, name, "%2F");
}

char escapedControl(char16_t unit) {
    switch (unit) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 12: return 'f';
    case 13: return 'r';
    case '\\': return '\\';
    default: return 0;
    }
}

char unescapedControl(char c) {
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '0': return 0;
    default: return c;  // '"', '#', '\\', ':', ';', '=' and every other byte stand for themselves
    }
}

// A blank is written as it is and no escape ends in one, so the escaped text begins or
// ends with a blank exactly when the value does.
bool needsQuotes(QStringView value) {
    if (value.contains(u',') || value.contains(u';') || value.contains(u'=')) return true;
    if (value.isEmpty()) return false;
    if (value.front() == u' ' || value.back() == u' ') return true;
    // The reader takes a pair of outer quotes away: keep the ones that belong to the value.
    return value.front() == u'"' && value.back() == u'"';
}

void appendEscapedValue(QByteArray& out, QStringView value) {
    const bool quoted = needsQuotes(value);
    TailWriter writer(out, 6 * value.size() + 2);
    if (quoted) writer.put('"');
    bool escapeHexDigit = false;  // after "\0" or "\x..", a hex digit would join the escape
    for (const QChar c : value) {
        const char16_t unit = c.unicode();
        if (escapeHexDigit && isHexDigit(unit)) {
            writer.put("\\x");
            writer.putHex(unit, 0, lowerHexDigits);
        } else if (unit == 0) {
            writer.put("\\0");
            escapeHexDigit = true;
        } else if (const char letter = escapedControl(unit)) {
            writer.put('\\');
            writer.put(letter);
            escapeHexDigit = false;
        } else if (unit < 32 || unit > 126) {
            writer.put("\\x");
            writer.putHex(unit, 0, lowerHexDigits);
            escapeHexDigit = true;
        } else {
            writer.put(char(unit));
            escapeHexDigit = false;
        }
    }
    if (quoted) writer.put('"');
}

// The text's lines one after the other, as QByteArray::split('\n') cuts them, without
// copies.
class Lines {
public:
    explicit Lines(QByteArrayView text) : text(text) {}
    bool atEnd() const { return position > text.size(); }
    QByteArrayView peek() const { return text.sliced(position, lineEnd() - position); }
    QByteArrayView take() {
        const QByteArrayView line = peek();
        position += line.size() + 1;
        return line;
    }

private:
    qsizetype lineEnd() const {
        const qsizetype end = text.indexOf('\n', position);
        return end < 0 ? text.size() : end;
    }

    QByteArrayView text;
    qsizetype position = 0;
};

// The first "/" or "\" (both separate a key line's groups) at or after `from`, -1 if none.
qsizetype separatorIndex(QByteArrayView text, qsizetype from) {
    const qsizetype slash = text.indexOf('/', from), backslash = text.indexOf('\\', from);
    return slash < 0 || backslash < 0 ? std::max(slash, backslash) : std::min(slash, backslash);
}

// A name without "\" or "%" holds no escape: its bytes are its units.
bool holdsNoEscape(QByteArrayView text) { return !text.contains('\\') && !text.contains('%'); }

// A key line's key text: the groups it names below `group` (created as needed) and the
// key. Every part is unescaped before it is cut to its capacity, so that a long escaped
// name reads back as it was written. An empty key makes the line no key line. False,
// with nothing changed, for a path of more than maxKeyPathGroups groups.
bool readKeyLine(kqIniGroup& group, QByteArrayView keyText, const QString& value) {
    // A separator at the start of the remaining text is part of the key, as is the rest.
    qsizetype keyStart = 0;
    int groupCount = 0;
    for (qsizetype separator = separatorIndex(keyText, keyStart); separator > keyStart;
         separator = separatorIndex(keyText, keyStart)) {
        if (groupCount++ == kqIniGroup::maxKeyPathGroups) return false;
        keyStart = separator + 1;
    }
    const QByteArrayView keyPart = keyText.sliced(keyStart);
    std::array<char, kqIniGroup::keyCapacity> keyBytes;
    QByteArrayView key = keyPart.first(std::min(keyPart.size(), qsizetype(keyBytes.size())));
    if (!holdsNoEscape(keyPart)) {
        qsizetype keySize = 0;
        forEachKeyUnit(keyPart, [&](char16_t unit) {
            if (keySize < qsizetype(keyBytes.size())) keyBytes[keySize++] = kqIniGroup::keyByte(unit);
        });
        key = QByteArrayView(keyBytes.data(), keySize);
    }
    if (key.isEmpty()) return true;
    kqIniGroup* target = &group;
    for (qsizetype partStart = 0; partStart < keyStart;) {
        const qsizetype separator = separatorIndex(keyText, partStart);
        target = &target->child(unescapeKey(keyText.sliced(partStart, separator - partStart)));
        partStart = separator + 1;
    }
    target->setValue(key, value);
    return true;
}

bool startsWithAny(QByteArrayView line, const char* bytes) {
    return !line.isEmpty() && std::strchr(bytes, line.front()) != nullptr;
}

// A line that opens a quoted value without closing it goes on in the next line.
bool opensQuote(QByteArrayView line) { return line.contains("=\"") && !line.endsWith('"'); }

bool continuesQuote(QByteArrayView nextLine) { return !nextLine.contains('=') && !startsWithAny(nextLine, "[#;"); }

// A pair of outer quotes is taken away.
QString unquoted(QString text) {
    if (!text.isEmpty() && text.front() == u'"' && text.back() == u'"') {
        text.chop(1);
        text.remove(0, 1);
    }
    return text;
}

void writeOwnKeys(QByteArray& out, const kqIniGroup& group, const QByteArray& prefix) {
    for (const auto& [key, value] : group.keys()) {
        out += prefix;
        appendKeyLinePart(out, QByteArrayView(key));
        out += '=';
        appendEscapedValue(out, value);
        out += "\r\n";
    }
}

// The group's keys, then those of its subgroups depth first, each with the path of
// group names from below the section.
void writeSectionKeys(QByteArray& out, const kqIniGroup& section) {
    struct Visit {
        const kqIniGroup* group;
        QByteArray prefix;
    };
    std::vector<Visit> pending{{&section, QByteArray()}};
    while (!pending.empty()) {
        const Visit visit = std::move(pending.back());
        pending.pop_back();
        writeOwnKeys(out, *visit.group, visit.prefix);
        const kqIniGroup::ChildMap& children = visit.group->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            QByteArray prefix = visit.prefix;
            appendKeyLinePart(prefix, QStringView(child->first));
            prefix += '\\';
            pending.push_back({child->second.get(), std::move(prefix)});
        }
    }
}

}  // namespace

QByteArray escapeKey(const QString& key) {
    QByteArray out;
    appendEscapedName(out, QStringView(key), "\\");
    return out;
}

QString unescapeKey(QByteArrayView text) {
    // Every unit takes one byte at least.
    QString out(text.size(), Qt::Uninitialized);
    char16_t* next = reinterpret_cast<char16_t*>(out.data());
    forEachKeyUnit(text, [&](char16_t unit) { *next++ = unit; });
    out.truncate(next - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

QByteArray escapeValue(const QString& value) {
    QByteArray out;
    appendEscapedValue(out, value);
    return out;
}

QString unescapeValue(QByteArrayView text, kqIniRawBytes rawBytes) {
    if (!text.contains('\\'))
        return unquoted(rawBytes == kqIniRawBytes::latin1 ? QString::fromLatin1(text) : QString::fromUtf8(text));
    // Every unit takes one byte at least, also one decoded from UTF-8.
    QString out(text.size(), Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* next = begin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' && rawBytes == kqIniRawBytes::latin1) {
            *next++ = QChar(latin1(c));
            continue;
        }
        if (c != '\\') {
            // The bytes up to the next escape, decoded together.
            qsizetype end = text.indexOf('\\', i);
            if (end < 0) end = text.size();
            const QString decoded = QString::fromUtf8(text.sliced(i, end - i));
            next = std::copy(decoded.cbegin(), decoded.cend(), next);
            i = end - 1;
            continue;
        }
        if (++i == text.size()) {
            *next++ = QChar(u'\0');
            break;
        }
        if (text[i] != 'x') {
            *next++ = QChar(latin1(unescapedControl(text[i])));
            continue;
        }
        int unit = 0, digits = 0;
        for (int digit; digits < 4 && i + 1 < text.size() && (digit = hexValue(text[i + 1])) >= 0; ++digits, ++i)
            unit = unit * 16 + digit;
        *next++ = QChar(char16_t(unit));
    }
    out.truncate(next - begin);
    return unquoted(std::move(out));
}

kqIniSkippedLines parseIniText(kqIniGroup& root, const QByteArray& content, kqIniRawBytes rawBytes) {
    Lines lines(content);
    kqIniSkippedLines skipped;
    kqIniGroup* section = &root;
    // A line whose quoted value goes on in the next line: the next line is appended to it
    // as it stands, and the whole is examined again. It is grown in place, so that a value
    // broken over many lines costs no more than its length.
    QByteArray carried;
    for (qsizetype number = 1; !lines.atEnd(); ++number) {
        const QByteArrayView raw = lines.take();
        const bool joined = !carried.isEmpty();
        QByteArray joinedText = std::exchange(carried, QByteArray());
        QByteArrayView line = joined ? QByteArrayView(joinedText.append(raw)) : raw.trimmed();
        while (joined && !line.isEmpty() && std::isspace(static_cast<unsigned char>(line.back()))) line.chop(1);
        if (line.isEmpty() || startsWithAny(line, "#;")) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = &root.child(unescapeKey(line.sliced(1, line.size() - 2)));
            continue;
        }
        if (!joined && line.startsWith('[') && !line.contains(']')) ++skipped.unclosedHeaders;
        // A carried line holds its "=\"" already: only its end is new.
        if ((joined || opensQuote(line)) && !line.endsWith('"') && !lines.atEnd() && continuesQuote(lines.peek())) {
            if (!joined) {
                carried = line.toByteArray();
            } else {
                joinedText.truncate(line.size());
                carried = std::move(joinedText);
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 1) continue;
        if (!readKeyLine(*section, line.first(equals).trimmed(), unescapeValue(line.sliced(equals + 1).trimmed(), rawBytes)) &&
            skipped.count++ == 0)
            skipped.firstLine = int(qMin<qsizetype>(number, INT_MAX));
    }
    return skipped;
}

QString skippedLinesWarning(const kqIniSkippedLines& skipped, const QString& path) {
    if (skipped.count == 0) return QString();
    return QStringLiteral("%1 key line(s) of '%2' skipped, the first in line %3: a key path may name at most %4 groups")
        .arg(QString::number(skipped.count), path, QString::number(skipped.firstLine),
             QString::number(kqIniGroup::maxKeyPathGroups));
}

QByteArray writeIniText(const kqIniGroup& root) {
    QByteArray out;
    writeOwnKeys(out, root, QByteArray());
    for (const auto& [name, section] : root.children()) {
        out += "\r\n[";
        appendEscapedName(out, QStringView(name), "\\");
        out += "]\r\n";
        writeSectionKeys(out, *section);
    }
    return out;
}
