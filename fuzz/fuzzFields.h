#pragma once
// Fields by their byte offsets, for the targets that build a file from a template and read back
// what a model took: a value written at an offset, a field compared with the bytes at one
// (floats by their bits), and a template in which every byte tells where it is.

#include <QByteArray>

#include <cstddef>
#include <cstring>

template <class Field>
void put(QByteArray& bytes, qsizetype offset, Field value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <class Field>
bool holds(const char* bytes, size_t at, const Field& field) {
    return std::memcmp(bytes + at, &field, sizeof field) == 0;
}

// No two neighbouring bytes alike, and none zero: a byte lost, moved or left zero shows.
inline QByteArray patternBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char(1 + i % 251);
    return bytes;
}
