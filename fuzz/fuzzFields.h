#pragma once
// Fields by their byte offsets, for the targets that build a file from a template and read back
// what a model took: a value written at an offset, a field compared with the bytes at one
// (floats by their bits), and templates in which every byte tells where it is.
//
// fillPattern: bytes in which no two neighbours are alike and none is zero, so that a record
// built from them shows any byte lost, moved, or kept from the record before (built with
// another shift).

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

template <class Field>
void put(QByteArray& bytes, qsizetype offset, Field value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <class Field>
bool holds(const char* bytes, size_t at, const Field& field) {
    return std::memcmp(bytes + at, &field, sizeof field) == 0;
}

// Byte k is 1 + (k + shift) % 251.
inline void fillPattern(std::span<char> bytes, size_t shift) {
    static constexpr size_t period = 251;
    static const auto ring = [] {
        std::array<char, period * 16> values{};
        for (size_t k = 0; k < values.size(); ++k) values[k] = char(1 + k % period);
        return values;
    }();
    size_t at = shift % period;
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = std::min(bytes.size() - done, ring.size() - at);
        std::memcpy(bytes.data() + done, ring.data() + at, n);
        done += n;
        at = (at + n) % period;
    }
}

// A template of the pattern.
inline QByteArray patternBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    fillPattern(bytes, 0);
    return bytes;
}
