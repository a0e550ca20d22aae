#pragma once
// A fuzzer's input handed out area by area: each area takes the next bytes of the
// input, and whatever the input no longer covers stays zero. What no area took is the rest.
//
// FuzzPatch: a few bytes an input writes over bytes a target built from a valid template,
// so that any field of a large record is one patch away from a seed that holds it right.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    void fill(void* area, size_t room) {
        const size_t taken = std::min(size, room);
        std::memcpy(area, data, taken);
        std::memset(static_cast<unsigned char*>(area) + taken, 0, room - taken);
        data += taken;
        size -= taken;
    }

    // An area of a record, by its byte offset.
    template <class Record>
    void fill(Record& record, size_t offset, size_t room) {
        fill(reinterpret_cast<unsigned char*>(&record) + offset, room);
    }

    template <class Value>
    Value next() {
        Value value;
        fill(&value, sizeof value);
        return value;
    }

    size_t left() const { return size; }
    std::span<const uint8_t> rest() const { return {data, size}; }

private:
    const uint8_t* data;
    size_t size;
};

#pragma pack(push, 1)
// Up to four bytes written at an offset of one of the areas a target built. The top two
// bits of `at` pick the area (modulo their number), the others the offset (modulo its
// size), so that every value lands somewhere and every byte of every area is reachable.
struct FuzzPatch {
    uint32_t at;
    uint8_t size;  // bytes written: size % 5, fewer at the area's end
    uint8_t bytes[4];

    void applyTo(std::initializer_list<std::span<char>> areas) const {
        if (areas.size() == 0) return;
        const std::span<char> area = areas.begin()[(at >> 30) % areas.size()];
        if (area.empty()) return;
        const size_t offset = (at & 0x3FFFFFFF) % area.size();
        std::memcpy(area.data() + offset, bytes, std::min<size_t>(size % 5, area.size() - offset));
    }
};
#pragma pack(pop)
static_assert(sizeof(FuzzPatch) == 9);
