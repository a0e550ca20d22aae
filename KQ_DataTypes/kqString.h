#pragma once
// Fixed-capacity strings of the farm's records. Their layout is part of every file
// and wire format: a 16-bit length, then the text in place with a terminator.
// Every write cuts at the capacity N silently.
//
// This header needs nothing but the standard library so that the image plug-ins can
// use it; the conversions to and from Qt strings live in kqStringQt.h.

#include <cstddef>
#include <cstdint>
#include <cstring>

class QString;

// Wide text: UTF-16 code units. Size 2N+6, alignment 2.
template <int N>
struct _kqString {
    static_assert(N > 0);
    static constexpr int capacity = N;

    uint16_t length;
    uint16_t padding;  // aligns the units to 4 bytes; no operation reads it
    char16_t units[N + 1];

    _kqString() : padding(0) { clear(); }

    explicit _kqString(const char* text) : padding(0) {
        clear();
        if (text) assignBytes(text, std::strlen(text));
    }

    explicit _kqString(const char& c) : padding(0) {
        clear();
        units[0] = static_cast<unsigned char>(c);
        length = 1;
    }

    explicit _kqString(const QString& text);

    // Length 0 and every unit zero; the padding keeps its value.
    void clear() {
        length = 0;
        std::memset(units, 0, sizeof units);
    }

    // A null pointer leaves the text as it was.
    void operator=(const char* text) {
        if (text) assignBytes(text, std::strlen(text));
    }

    _kqString& operator=(const QString& text);

    bool isEmpty() const { return length == 0; }
    bool hasData() const { return length > 0; }

    // Appends count units (or fewer, to stay within N).
    void append(const char16_t* text, int count) {
        if (!text || count <= 0) return;
        if (count > N - length) count = N - length;
        std::memcpy(units + length, text, size_t(count) * sizeof(char16_t));
        length = uint16_t(length + count);
        units[length] = 0;
    }

    // Appends each byte of a zero-terminated 8-bit text as one unit.
    void append(const char* text) {
        if (!text) return;
        while (*text && length < N) units[length++] = static_cast<unsigned char>(*text++);
        units[length] = 0;
    }

    // Appends a zero-terminated UTF-16 text unit by unit.
    void append(const char16_t* text) {
        if (!text) return;
        while (*text && length < N) units[length++] = *text++;
        units[length] = 0;
    }

    // Length := the position of the first zero unit among the first N, or N.
    void updateLength() {
        int len = 0;
        while (len < N && units[len] != 0) ++len;
        length = uint16_t(len);
        units[len] = 0;
    }

    void setLength(short value) {
        length = uint16_t(value < 0 ? 0 : (value > N ? N : value));
        units[length] = 0;
    }

private:
    void assignBytes(const char* bytes, size_t count) {
        if (count > size_t(N)) count = N;
        for (size_t i = 0; i < count; ++i) units[i] = static_cast<unsigned char>(bytes[i]);
        length = uint16_t(count);
        units[length] = 0;
    }
};

// 8-bit text, Latin-1 where it meets a Qt string. N+3 bytes of content, alignment 2.
template <int N>
struct _kqString8_allSize {
    static_assert(N > 0);
    static constexpr int capacity = N;

    uint16_t length;
    char chars[N + 1];

    _kqString8_allSize() { clear(); }

    explicit _kqString8_allSize(const char* text) {
        clear();
        if (text) assignBytes(text, std::strlen(text));
    }

    explicit _kqString8_allSize(const QString& text);

    void clear() {
        length = 0;
        std::memset(chars, 0, sizeof chars);
    }

    // A null pointer gives the empty string.
    void operator=(const char* text) {
        if (!text) {
            length = 0;
            chars[0] = 0;
            return;
        }
        assignBytes(text, std::strlen(text));
    }

    _kqString8_allSize& operator=(const QString& text);

    bool isEmpty() const { return length == 0; }
    bool hasData() const { return length > 0; }

    void append(const char* text, int count) {
        if (!text || count <= 0) return;
        if (count > N - length) count = N - length;
        std::memcpy(chars + length, text, size_t(count));
        length = uint16_t(length + count);
        chars[length] = 0;
    }

    void append(const char* text) {
        if (text) append(text, int(std::strlen(text)));
    }

    void updateLength() {
        int len = 0;
        while (len < N && chars[len] != 0) ++len;
        length = uint16_t(len);
        chars[len] = 0;
    }

    void setLength(short value) {
        length = uint16_t(value < 0 ? 0 : (value > N ? N : value));
        chars[length] = 0;
    }

    const char* c_str() const { return chars; }

private:
    void assignBytes(const char* bytes, size_t count) {
        if (count > size_t(N)) count = N;
        std::memcpy(chars, bytes, count);
        length = uint16_t(count);
        chars[length] = 0;
    }
};

static_assert(sizeof(_kqString<25>) == 56 && alignof(_kqString<25>) == 2);
static_assert(sizeof(_kqString<50>) == 106);
static_assert(sizeof(_kqString<250>) == 506);
static_assert(offsetof(_kqString<250>, units) == 4);
static_assert(sizeof(_kqString8_allSize<50>) == 54 && alignof(_kqString8_allSize<50>) == 2);
static_assert(sizeof(_kqString8_allSize<15>) == 18);
