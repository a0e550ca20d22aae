#pragma once
// Record fields as script properties. A class over a farm record describes each property
// by one row (name, field kind and width, byte offset, the script type its setter takes,
// and what a value of another type does); one getter and one setter serve every row, and
// the frame makes a function of each per property and class, whose data is the row.
//
// Conversions, for every class alike:
// - integers read sign- or zero-extended by their kind, an i64 as its low 32 bits taken
//   as signed, a u32 as a number; a setter keeps the low 8, 16 or 32 bits of an Int32 (of a Number, after
//   the engine's ToInt32), an i64 takes the Int32 sign-extended;
// - f32 and f64 read as numbers; an f32 setter stores the value rounded to single
//   precision;
// - a flag byte reads true when not 0 and takes a Boolean (or, where the row says so, any
//   value by its truth) as 1 or 0;
// - a load byte (0..255 for 0..100 %) reads as the byte divided by 2.55 in single
//   precision, widened to a number (255 gives 100, 51 gives 20); read-only;
// - a wide text reads as its 8-bit form (words above 255 tagged) cut at its length and
//   decoded as UTF-8, and takes a string's UTF-8 bytes one per unit up to the first zero
//   byte, cut at the capacity; an 8-bit text reads its bytes as UTF-8 and takes the UTF-8
//   bytes cut at the capacity;
// - a letter reads as the one Latin-1 character of its byte (0: the empty string) and
//   takes the first character of a string when it is a Latin-1 one (the empty string: 0);
// - a time reads as a Date of its local seconds x 1000 and takes a valid Date's time
//   value truncated to whole seconds, without offset; an invalid Date is of the wrong type;
// - a job ID reads as a new kqUint64, an embedded record as a new object of the row's
//   class viewing it in place (and holding the object read from);
// - a status bit reads true when its bit of the flag byte is set and takes any value by
//   its truth.
// A value of the wrong type is ignored, or throws an Error (or a TypeError, where the row
// says so) with the row's text.

#include "recordObject.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kqjs {

enum class FieldKind : uint8_t {
    int8, uint8, int16, uint16, int32, uint32, int64, float32, float64,
    flagByte,   // a byte read as a Boolean
    loadByte,   // a byte of 0..255 for 0..100 %, read as a percentage
    wideText,   // _kqString<size>
    byteText,   // _kqString8_allSize<size>
    letter,     // one Latin-1 character
    time,       // _kqTime
    jobId,      // u64, read-only
    embedded,   // a record inside the record, `size` bytes, read-only
    statusBit,  // bit `size` of a flag byte
};

// The script type a setter takes; readOnly: no setter.
enum class Accepts : uint8_t { readOnly, int32, number, boolean, string, date, anyValue };

// What a value of the wrong type throws, when the row has a text for it.
enum class RefusedWith : uint8_t { error, typeError };

// What an embedded record reads as: a new object showing the record at `field` in place,
// holding `holder` (the object read from) and bound to the list `stamp` names.
using ViewMaker = napi_value (*)(napi_env env, std::byte* field, napi_value holder, const ListStamp& stamp);

struct PropertyRow {
    const char* name;
    FieldKind kind;
    uint32_t offset;   // in the record the class shows
    uint16_t size;     // a text's capacity; a status flag's bit; an embedded record's bytes
    Accepts accepts;
    const char* refusal = nullptr;  // the text thrown for a value of the wrong type; null: ignored
    RefusedWith refusedWith = RefusedWith::error;
    ViewMaker makeView = nullptr;  // an embedded record's view
};

// A read-only property showing the record of class T that lies at `offset`, through a new
// T viewing it in place.
template <class T>
constexpr PropertyRow viewField(const char* name, size_t offset) {
    using Record = typename T::Record;
    static_assert(sizeof(Record) <= UINT16_MAX);
    PropertyRow row{name, FieldKind::embedded, uint32_t(offset), uint16_t(sizeof(Record)), Accepts::readOnly};
    row.makeView = [](napi_env env, std::byte* field, napi_value holder, const ListStamp& stamp) -> napi_value {
        return newView<T>(Napi::Env(env), *reinterpret_cast<Record*>(field), Napi::Object(env, holder), stamp);
    };
    return row;
}

// ---- Tables

// The rows with `base` added to every offset: a part of a record that lies at `base` in
// the record of another class.
template <size_t N>
constexpr std::array<PropertyRow, N> atBase(const std::array<PropertyRow, N>& rows, size_t base) {
    std::array<PropertyRow, N> moved = rows;
    for (PropertyRow& row : moved) row.offset += uint32_t(base);
    return moved;
}

// The rows of several tables, in order.
template <size_t... N>
constexpr std::array<PropertyRow, (N + ...)> joined(const std::array<PropertyRow, N>&... tables) {
    std::array<PropertyRow, (N + ...)> all{};
    size_t next = 0;
    ((std::copy(tables.begin(), tables.end(), all.begin() + next), next += N), ...);
    return all;
}

constexpr size_t fieldBytes(const PropertyRow& row) {
    switch (row.kind) {
    case FieldKind::int8: case FieldKind::uint8: case FieldKind::flagByte: case FieldKind::loadByte:
    case FieldKind::letter: case FieldKind::statusBit: return 1;
    case FieldKind::int16: case FieldKind::uint16: return 2;
    case FieldKind::int32: case FieldKind::uint32: case FieldKind::float32: return 4;
    case FieldKind::int64: case FieldKind::float64: case FieldKind::time: case FieldKind::jobId: return 8;
    case FieldKind::wideText: return 2 * size_t(row.size) + 6;
    case FieldKind::byteText: return size_t(row.size) + 3;
    case FieldKind::embedded: return row.size;
    }
    return 0;
}

// The largest wide text a property shows: its 8-bit form is cut at this many bytes.
inline constexpr uint16_t wideTextLimit = 500;

// Whether every field of the table lies inside a record of `size` bytes, and every wide
// text starts at an even offset and fits the 8-bit form.
template <size_t N>
constexpr bool fieldsFit(const std::array<PropertyRow, N>& rows, size_t size) {
    for (const PropertyRow& row : rows) {
        if (fieldBytes(row) == 0 || row.offset + fieldBytes(row) > size) return false;
        if (row.kind == FieldKind::wideText && (row.offset % 2 != 0 || row.size > wideTextLimit)) return false;
    }
    return true;
}

// ---- The accessors

// A property's value read from the record of `object` (the script object `self`).
napi_value readProperty(napi_env env, const PropertyRow& row, const std::byte* record, RecordObject& object,
                        napi_value self);

// Stores the value into the record; false, and the record unchanged, for a value of the
// wrong type.
bool writeProperty(napi_env env, const PropertyRow& row, std::byte* record, napi_value value);

// The receiver of a getter or setter, and the row the function was made for.
struct AccessorCall {
    napi_value self;
    napi_value value;  // the value given to a setter
    const PropertyRow* row;
};
AccessorCall accessorCall(napi_env env, napi_callback_info cbinfo);

// Runs an accessor body, turning C++ exceptions into script exceptions.
napi_value guardedAccessor(napi_env env, napi_callback_info cbinfo,
                           napi_value (*body)(napi_env, const AccessorCall&));

template <class T>
napi_value getProperty(napi_env env, napi_callback_info cbinfo) {
    return guardedAccessor(env, cbinfo, [](napi_env env, const AccessorCall& call) -> napi_value {
        T& object = unwrapped<T>(env, call.self);
        const std::byte* record = object.template current<T>(env);
        // A live view whose list has nothing at its place now reads undefined.
        if (!record) return nullptr;
        return readProperty(env, *call.row, record, object, call.self);
    });
}

template <class T>
napi_value setProperty(napi_env env, napi_callback_info cbinfo) {
    return guardedAccessor(env, cbinfo, [](napi_env env, const AccessorCall& call) -> napi_value {
        std::byte* record = unwrapped<T>(env, call.self).template current<T>(env);
        const PropertyRow& row = *call.row;
        if (writeProperty(env, row, record, call.value) || !row.refusal) return nullptr;
        if (row.refusedWith == RefusedWith::typeError) throw Napi::TypeError::New(env, row.refusal);
        throw Napi::Error::New(env, row.refusal);
    });
}

// The accessors of class T for the rows, in order.
template <class T, size_t N>
std::vector<AccessorSpec> propertiesOf(const std::array<PropertyRow, N>& rows) {
    std::vector<AccessorSpec> accessors;
    accessors.reserve(N);
    for (const PropertyRow& row : rows) {
        accessors.push_back({row.name, getProperty<T>, row.accepts == Accepts::readOnly ? nullptr : setProperty<T>,
                             const_cast<PropertyRow*>(&row)});
    }
    return accessors;
}

}  // namespace kqjs
