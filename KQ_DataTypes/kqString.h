#pragma once
// Fixed-capacity strings of the farm's records. Their layout is part of every file
// and wire format: a 16-bit length, then the text in place with a terminator.
// Every write cuts at the capacity N silently; no operation allocates.
//
// This header needs nothing but the standard library so that the image plug-ins can
// use it. Members that take or give a QString are declared here and defined in
// kqStringQt.h: include that header (and link KQ_DataTypes) to use them.
//
// Case-insensitive operations fold ASCII letters only, as the farm's programs do in
// the "C" locale: every other unit, including all units above 127, compares unchanged.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

class QString;

template <int N> struct _kqString8_allSize;

namespace kqFixedText {

// A unit as an unsigned number: bytes are 0..255.
constexpr unsigned value(char unit) { return static_cast<unsigned char>(unit); }
constexpr unsigned value(char16_t unit) { return unit; }

constexpr unsigned upper(unsigned unit) { return unit >= 'a' && unit <= 'z' ? unit - 32 : unit; }
constexpr unsigned lower(unsigned unit) { return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit; }
constexpr unsigned same(unsigned unit) { return unit; }

using Fold = unsigned (*)(unsigned);

template <class A, class B>
bool equalUnits(const A* a, const B* b, int count, Fold fold) {
    for (int i = 0; i < count; ++i)
        if (fold(value(a[i])) != fold(value(b[i]))) return false;
    return true;
}

// First position at or after `from` where the needle occurs, -1 when it does not or
// when the needle is empty. A running sum of the window is compared with the needle's
// sum before the units are compared in full.
template <class Unit>
int find(const Unit* text, int length, const Unit* needle, int needleLength, int from, Fold fold) {
    if (needleLength <= 0) return -1;
    if (from < 0) from = 0;
    if (int64_t(from) + needleLength > length) return -1;
    uint64_t needleSum = 0, windowSum = 0;
    for (int i = 0; i < needleLength; ++i) {
        needleSum += fold(value(needle[i]));
        windowSum += fold(value(text[from + i]));
    }
    for (int pos = from;; ++pos) {
        if (windowSum == needleSum && equalUnits(text + pos, needle, needleLength, fold)) return pos;
        if (pos + needleLength >= length) return -1;
        windowSum += fold(value(text[pos + needleLength]));
        windowSum -= fold(value(text[pos]));
    }
}

// The operations both templates share. Family<N> is the string type itself; it
// provides `length` and `data()` (its N + 1 units).
template <template <int> class Family, int N, class Unit>
struct Operations {
    using String = Family<N>;

    bool isEmpty() const { return self().length == 0; }
    bool hasData() const { return self().length > 0; }

    // Length 0 and every unit zero.
    void clear() {
        self().length = 0;
        std::memset(units(), 0, sizeof(Unit) * (N + 1));
    }

    // Zeroes every unit after the terminator.
    void zeroUnused() {
        const int used = self().length + 1;
        std::memset(units() + used, 0, sizeof(Unit) * size_t(N + 1 - used));
    }

    // After text was written straight into the buffer: length := position of the first
    // zero among the first N units, N when there is none.
    void updateLength() {
        int length = 0;
        while (length < N && units()[length] != 0) ++length;
        setTerminatedLength(length);
    }

    // Length := value clamped to 0..N. Units between an old shorter length and the new
    // one keep what the buffer held.
    void setLength(int value) { setTerminatedLength(value < 0 ? 0 : (value > N ? N : value)); }

    // For a string read from a file or the wire: a length above N becomes N, and the
    // terminator is written, so that every operation stays inside the buffer.
    void clampLength() { setLength(self().length); }

    // Appends count units, fewer when the string would pass N.
    String& append(const Unit* text, int count) {
        if (!text || count <= 0) return self();
        const int room = N - self().length;
        if (count > room) count = room;
        std::memcpy(units() + self().length, text, sizeof(Unit) * size_t(count));
        setTerminatedLength(self().length + count);
        return self();
    }

    // Appends each byte of a zero-terminated 8-bit text as one unit.
    String& append(const char* text) {
        if (!text) return self();
        int length = self().length;
        while (*text && length < N) units()[length++] = Unit(value(*text++));
        setTerminatedLength(length);
        return self();
    }

    template <int M>
    String& append(const Family<M>& other) {
        return append(other.data(), other.length);
    }

    // A copy followed by the other text, cut at N.
    template <int M>
    String operator+(const Family<M>& other) const {
        String result(self());
        return result.append(other);
    }

    // A copy with the byte appended when there is room.
    String operator+(const char& byte) const {
        String result(self());
        const Unit unit = Unit(value(byte));
        return result.append(&unit, 1);
    }

    // ---- Comparisons

    template <int M>
    bool isEqual(const Family<M>& other) const {
        return self().length == other.length && equalUnits(units(), other.data(), self().length, upper);
    }

    template <int M>
    bool isEqualSameCase(const Family<M>& other) const {
        return self().length == other.length && equalUnits(units(), other.data(), self().length, same);
    }

    // Case-insensitive three-way comparison: the common prefix, then the lengths.
    template <int M>
    int compare(const Family<M>& other) const {
        const int common = self().length < other.length ? self().length : other.length;
        for (int i = 0; i < common; ++i) {
            const unsigned a = upper(value(units()[i])), b = upper(value(other.data()[i]));
            if (a != b) return a < b ? -1 : 1;
        }
        return self().length == other.length ? 0 : (self().length < other.length ? -1 : 1);
    }

    bool startsWith(const Unit& unit) const { return hasData() && units()[0] == unit; }
    bool endsWith(const Unit& unit) const { return hasData() && units()[self().length - 1] == unit; }

    // Case-insensitive; false for an empty string, a null or empty prefix, or a prefix
    // longer than the string.
    bool startsWith(const char* prefix) const {
        const int count = affixLength(prefix);
        return count > 0 && equalUnits(units(), prefix, count, upper);
    }

    bool endsWith(const char* suffix) const {
        const int count = affixLength(suffix);
        return count > 0 && equalUnits(units() + self().length - count, suffix, count, upper);
    }

    template <int M>
    bool startsWithCaseSen(const Family<M>& other) const {
        if (isEmpty() || other.isEmpty() || other.length > self().length) return false;
        return equalUnits(units(), other.data(), other.length, same);
    }

    // ---- Searching (positions from 0; -1 when not found)

    // First unit equal to the character, ignoring case. The search always starts at 0:
    // the farm's programs accept a start position here and do not use it.
    int indexOf(const Unit& unit, int /*start, not used*/ = 0) const {
        const unsigned wanted = upper(value(unit));
        for (int i = 0; i < self().length; ++i)
            if (upper(value(units()[i])) == wanted) return i;
        return -1;
    }

    // Backwards from `from` (the last unit when from is negative or not below the
    // length), case-sensitive.
    int lastIndexOf(const Unit& unit, int from = -1) const {
        if (from < 0 || from >= self().length) from = self().length - 1;
        for (int i = from; i >= 0; --i)
            if (units()[i] == unit) return i;
        return -1;
    }

    template <int M>
    int indexOfCaseSen(const Family<M>& needle, int from = 0) const {
        return find(units(), self().length, needle.data(), needle.length, from, same);
    }

    // Case-insensitive substring search from 0.
    template <int M>
    int indexOf(const Family<M>& needle) const {
        return find(units(), self().length, needle.data(), needle.length, 0, upper);
    }

    // True when the needle, taken as given, occurs in an upper-cased copy of the
    // string: callers pass the needle upper-cased.
    template <int M>
    bool upperContains(const Family<M>& needle) const {
        String upperCopy(self());
        upperCopy.makeUpper();
        return upperCopy.indexOfCaseSen(needle) >= 0;
    }

    // 0 as soon as a needle starts the string; otherwise the position of the last
    // needle, in argument order, that occurs at all (not the smallest position).
    template <class... Needles>
    int indexOfFirstOcc(const Needles&... needles) const {
        int result = -1;
        for (const int position : {indexOf(needles)...}) {
            if (position == 0) return 0;
            if (position > 0) result = position;
        }
        return result;
    }

    // ---- Editing

    // Text before pos (clamped to 0..length) + other + text from pos, cut at N.
    template <int M>
    String& insert(const int& pos, const Family<M>& other) {
        const int at = clampPosition(pos);
        String rebuilt;
        rebuilt.append(units(), at).append(other).append(units() + at, self().length - at);
        return assignUnits(rebuilt);
    }

    // Removes count units from pos; pos and pos + count are clamped to the text, so
    // removing past the end removes up to the end.
    String& remove(const int& pos, const int& count) {
        const int at = clampPosition(pos);
        const int64_t wantedEnd = int64_t(at) + (count > 0 ? count : 0);
        const int end = wantedEnd > self().length ? self().length : int(wantedEnd);
        std::memmove(units() + at, units() + end, sizeof(Unit) * size_t(self().length - end));
        setTerminatedLength(self().length - (end - at));
        return self();
    }

    // Removes every unit equal to the character, ignoring case; returns a copy of the result.
    String remove(const Unit& unit) {
        const unsigned wanted = upper(value(unit));
        int kept = 0;
        for (int i = 0; i < self().length; ++i)
            if (upper(value(units()[i])) != wanted) units()[kept++] = units()[i];
        setTerminatedLength(kept);
        return self();
    }

    // Every unit equal to `from` (ignoring case) becomes `to` as given.
    String& replace(const Unit& from, const Unit& to) {
        const unsigned wanted = upper(value(from));
        for (int i = 0; i < self().length; ++i)
            if (upper(value(units()[i])) == wanted) units()[i] = to;
        return self();
    }

    // Every case-sensitive occurrence of oldText becomes newText, left to right; the
    // search goes on after the inserted text; each step is cut at N.
    template <int M, int K>
    String& replaceCaseSen(const Family<M>& oldText, const Family<K>& newText) {
        for (int q = indexOfCaseSen(oldText); q >= 0; q = indexOfCaseSen(oldText, q + newText.length)) {
            const int after = q + oldText.length;
            String rebuilt;
            rebuilt.append(units(), q).append(newText).append(units() + after, self().length - after);
            assignUnits(rebuilt);
        }
        return self();
    }

    // Every case-sensitive occurrence of the zero-terminated oldText becomes newText, as
    // replaceCaseSen does; a null or empty oldText changes nothing.
    String& replace(const char* oldText, const char* newText) {
        return replaceCaseSen(String(oldText), String(newText));
    }

    // A new string of the first n units (none for n <= 0).
    String left(int n) const {
        String result;
        return result.append(units(), n < self().length ? n : self().length);
    }

    String& makeUpper() { return mapUnits(upper); }
    String& makeLower() { return mapUnits(lower); }

private:
    String& self() { return static_cast<String&>(*this); }
    const String& self() const { return static_cast<const String&>(*this); }
    Unit* units() { return self().data(); }
    const Unit* units() const { return self().data(); }

    void setTerminatedLength(int length) {
        self().length = uint16_t(length);
        units()[length] = 0;
    }

    int clampPosition(int pos) const { return pos < 0 ? 0 : (pos > self().length ? self().length : pos); }

    // Takes text and length of another string of this type; the padding stays.
    String& assignUnits(const String& from) {
        std::memcpy(units(), from.data(), sizeof(Unit) * size_t(from.length));
        setTerminatedLength(from.length);
        return self();
    }

    String& mapUnits(Fold fold) {
        for (int i = 0; i < self().length; ++i) units()[i] = Unit(fold(value(units()[i])));
        return self();
    }

    // Length of a non-empty C-string affix that fits the string, else 0.
    int affixLength(const char* affix) const {
        if (isEmpty() || !affix) return 0;
        const size_t count = std::strlen(affix);
        return count <= size_t(self().length) ? int(count) : 0;
    }
};

}  // namespace kqFixedText

// Wide text: UTF-16 code units. Size 2N+6, alignment 2.
template <int N>
struct _kqString : kqFixedText::Operations<_kqString, N, char16_t> {
    static_assert(N > 0 && N < 32768);
    static constexpr int capacity = N;
    using Base = kqFixedText::Operations<_kqString, N, char16_t>;

    uint16_t length;
    uint16_t padding;  // aligns the units to 4 bytes; constructors zero it, nothing else touches it
    char16_t units[N + 1];

    _kqString() : padding(0) { this->clear(); }

    // A null text gives the empty string; each byte becomes the unit of its value.
    explicit _kqString(const char* text) : padding(0) {
        this->clear();
        this->append(text);
    }

    explicit _kqString(const char& byte) : padding(0) {
        this->clear();
        const char16_t unit = static_cast<unsigned char>(byte);
        this->append(&unit, 1);
    }

    explicit _kqString(const QString& text);

    // A null pointer leaves the text as it was.
    void operator=(const char* text) {
        if (!text) return;
        length = 0;
        this->append(text);
    }

    _kqString& operator=(const QString& text);

    using Base::append;
    using Base::operator+;

    // Appends a zero-terminated UTF-16 text unit by unit.
    _kqString& append(const char16_t* text) {
        if (!text) return *this;
        while (*text && length < N) units[length++] = *text++;
        units[length] = 0;
        return *this;
    }

    // Appends the QString's units until the string is full.
    _kqString& append(const QString& text);
    _kqString operator+(const QString& text) const;

    // The decimal text of a number.
    static _kqString<25> fromNumber(int number) {
        _kqString<25> result;
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, number);
        result.append(static_cast<const char*>(digits));
        return result;
    }

    // The text as a QString of length units.
    QString toQString() const;

    // The 8-bit form scripts see: words holding a character above 255 become
    // "<UTF8" + their UTF-8 bytes + ">", the rest Latin-1, cut at 500 bytes.
    _kqString8_allSize<500> toString8() const;

    char16_t* data() { return units; }
    const char16_t* data() const { return units; }
};

// 8-bit text, Latin-1 where it meets a QString. N+3 bytes of content, alignment 2, so
// a member of even N is followed by one pad byte.
template <int N>
struct _kqString8_allSize : kqFixedText::Operations<_kqString8_allSize, N, char> {
    static_assert(N > 0 && N < 32768);
    static constexpr int capacity = N;

    uint16_t length;
    char chars[N + 1];

    _kqString8_allSize() { this->clear(); }

    // A null text gives the empty string.
    explicit _kqString8_allSize(const char* text) {
        this->clear();
        this->append(text);
    }

    explicit _kqString8_allSize(const QString& text);

    // A null pointer gives the empty string.
    void operator=(const char* text) {
        length = 0;
        chars[0] = 0;
        this->append(text);
    }

    _kqString8_allSize& operator=(const QString& text);

    // The bytes as Latin-1 characters.
    QString toQString() const;

    const char* c_str() const { return chars; }
    char* data() { return chars; }
    const char* data() const { return chars; }
};

// The sizes of every capacity that the farm's records use.
template <int N> constexpr size_t kqWideStringSize = 2 * N + 6;
template <int N> constexpr size_t kqByteStringSize = N + 3 + (N % 2 == 0 ? 1 : 0);

template <int... Ns> constexpr bool kqWideStringLayoutsHold() {
    return ((std::is_standard_layout_v<_kqString<Ns>> && std::is_trivially_copyable_v<_kqString<Ns>> &&
             sizeof(_kqString<Ns>) == kqWideStringSize<Ns> && alignof(_kqString<Ns>) == 2 &&
             offsetof(_kqString<Ns>, units) == 4) && ...);
}
template <int... Ns> constexpr bool kqByteStringLayoutsHold() {
    return ((std::is_standard_layout_v<_kqString8_allSize<Ns>> &&
             std::is_trivially_copyable_v<_kqString8_allSize<Ns>> &&
             sizeof(_kqString8_allSize<Ns>) == kqByteStringSize<Ns> && alignof(_kqString8_allSize<Ns>) == 2 &&
             offsetof(_kqString8_allSize<Ns>, chars) == 2) && ...);
}

static_assert(kqWideStringLayoutsHold<10, 15, 25, 50, 75, 100, 150, 200, 250, 500, 1000>());
static_assert(kqByteStringLayoutsHold<10, 12, 15, 16, 20, 25, 40, 50, 75, 100, 150, 200, 250, 500, 5000>());
static_assert(sizeof(_kqString<10>) == 26 && sizeof(_kqString<25>) == 56 && sizeof(_kqString<500>) == 1006);
static_assert(sizeof(_kqString8_allSize<10>) == 14 && sizeof(_kqString8_allSize<15>) == 18 &&
              sizeof(_kqString8_allSize<5000>) == 5004);
