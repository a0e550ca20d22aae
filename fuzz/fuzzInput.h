#pragma once
// A fuzzer's input handed out area by area: each area takes the next bytes of the
// input, and whatever the input no longer covers stays zero. What no area took is the rest.
//
// FuzzPatch: a few bytes an input writes over bytes a target built from a valid template,
// so that any field of a large record is one patch away from a seed that holds it right.
//
// mutatePlans: a target's custom mutation, which changes one field of one plan of its input
// alone every other time: a choice flipped or made one of several alone, or a number drawn
// anew. libFuzzer's own mutations, spread over every byte of an input of a hundred bytes and
// more, seldom change one field alone; a target that reads megabytes an input runs too few
// inputs in a few minutes to come upon a fault that one flip of a plan makes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <span>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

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

// A field of a plan that mutatePlans changes: its offset and size (up to 4 bytes), how, and
// how often against the others.
struct PlanField {
    enum Change : uint8_t {
        drawn,  // drawn anew
        flip,   // one of the choice bits flipped
        oneOf,  // the choice bits made one of them alone, or none
    };
    size_t offset;
    size_t size;
    Change change = drawn;
    uint32_t choiceBits = 0;
    unsigned weight = 1;
};

// Where an input holds its plans: the first at `first`, then one every `stride` bytes, up to
// `count` of them.
struct PlanPlaces {
    size_t first;
    size_t stride;
    size_t count;
};

// Mutates the input as a target's LLVMFuzzerCustomMutator: every other time one field of one
// of the plans the input holds whole is changed alone; else, and when it holds none,
// libFuzzer's own mutations.
inline size_t mutatePlans(uint8_t* data, size_t size, size_t maxSize, unsigned seed, const PlanPlaces& places,
                          size_t planSize, std::span<const PlanField> fields) {
    std::minstd_rand random(seed);
    size_t held = 0;
    while (held < places.count && places.first + held * places.stride + planSize <= size) ++held;
    unsigned weights = 0;
    for (const PlanField& field : fields) weights += field.weight;
    if (held == 0 || weights == 0 || random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);

    const PlanField* field = fields.data();
    for (auto pick = random() % weights; pick >= field->weight; ++field) pick -= field->weight;
    uint8_t* const at = data + places.first + (random() % held) * places.stride + field->offset;
    uint32_t value = 0;
    const size_t bytes = std::min(field->size, sizeof value);
    std::memcpy(&value, at, bytes);
    // The n-th of the choice bits (none for n equal to their count).
    const auto choiceBit = [&](unsigned n) {
        uint32_t bits = field->choiceBits;
        for (; n > 0 && bits != 0; --n) bits &= bits - 1;
        return bits & (~bits + 1);
    };
    const auto choices = unsigned(std::popcount(field->choiceBits));
    switch (field->change) {
    case PlanField::drawn: value = uint32_t(random()); break;
    case PlanField::flip: value ^= choiceBit(unsigned(random() % std::max(choices, 1u))); break;
    case PlanField::oneOf: value = (value & ~field->choiceBits) | choiceBit(unsigned(random() % (choices + 1))); break;
    }
    std::memcpy(at, &value, bytes);
    return size;
}
