#pragma once
// A fuzzer's input handed out area by area: each area takes the next bytes of the
// input, and whatever the input no longer covers stays zero. What no area took is the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

    std::span<const uint8_t> rest() const { return {data, size}; }

private:
    const uint8_t* data;
    size_t size;
};
