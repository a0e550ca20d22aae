#pragma once
// Farm records as a fuzz target builds and reads them on its own.
//
// FixedText, clampText: a fixed text of a record's byte image as a reader from outside must
// leave it, worked out from the text layout alone (a 16-bit length, for wide texts two bytes
// of padding, then the units): the length cut to the capacity, the unit at the length zero.
// fillRecord: a record of the pattern whose texts have lengths inside and beyond their
// capacities.
// requireSameBytes: the comparison that ends the input, naming what differs and where.
// HandedMemory: where the bytes a reader is handed end where their memory does.

#include "fuzzFields.h"
#include "kqString.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

struct FixedText {
    size_t offset;  // of its length in the record
    uint16_t capacity;
    size_t unitSize;
    size_t unitsAt;  // from the offset

    // The text of this type at an offset of a record.
    template <class Text>
    static constexpr FixedText at(size_t offset) {
        if constexpr (std::is_same_v<Text, _kqString<Text::capacity>>)
            return {offset, uint16_t(Text::capacity), 2, 4};
        else
            return {offset, uint16_t(Text::capacity), 1, 2};
    }

    // Writes the text's length into the record's image.
    void setLength(char* record, uint16_t length) const { std::memcpy(record + offset, &length, sizeof length); }
};

inline void clampText(char* record, const FixedText& text) {
    uint16_t length;
    std::memcpy(&length, record + text.offset, sizeof length);
    length = std::min(length, text.capacity);
    text.setLength(record, length);
    std::memset(record + text.offset + text.unitsAt + length * text.unitSize, 0, text.unitSize);
}

inline void clampTexts(char* record, std::span<const FixedText> texts) {
    for (const FixedText& text : texts) clampText(record, text);
}

// A record of the pattern for its place and the answer or file of the input that brings it
// (`source`), each text of the length (place * 5 + text * 3 + lengths) % (capacity + 8).
inline void fillRecord(std::span<char> record, size_t place, int source, std::span<const FixedText> texts,
                       uint8_t lengths) {
    fillPattern(record, place * 7 + size_t(source) * 89);
    for (size_t t = 0; t < texts.size(); ++t)
        texts[t].setLength(record.data(), uint16_t((place * 5 + t * 3 + lengths) % (texts[t].capacity + 8u)));
}

// `what` and `index` name the record (index -1: none).
inline void requireSameBytes(const void* taken, const void* expected, size_t size, const char* what,
                             long index = -1) {
    if (std::memcmp(taken, expected, size) == 0) return;
    const auto* a = static_cast<const unsigned char*>(taken);
    const auto* b = static_cast<const unsigned char*>(expected);
    const auto differs = std::mismatch(a, a + size, b);
    std::fprintf(stderr, "%s %ld: byte %zu is %u, expected %u\n", what, index, size_t(differs.first - a),
                 unsigned(*differs.first), unsigned(*differs.second));
    std::abort();
}

// Memory made once, so that an answer of megabytes costs no new pages for every input, in
// which bytes handed to a reader end where the memory does: reading past them is caught.
class HandedMemory {
public:
    explicit HandedMemory(size_t room) : room(room), memory(new char[room]) {}

    // Room for `size` bytes.
    char* place(size_t size) const { return memory.get() + room - size; }

    // The first `size` of `available` bytes, followed by zeros when there are fewer.
    const char* copy(const char* bytes, size_t available, size_t size) const {
        char* const copied = place(size);
        std::memcpy(copied, bytes, std::min(size, available));
        if (size > available) std::memset(copied + available, 0, size - available);
        return copied;
    }

private:
    size_t room;
    std::unique_ptr<char[]> memory;
};
