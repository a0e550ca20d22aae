/*
 * Turns a record field described by a PropertyRow into a script value and back. readProperty
 * switches on the row's kind to build a value from the bytes at the row's offset. writeProperty
 * switches on the script type the row accepts, checks the value's type and then stores it with the
 * width of the kind. Every failing Node-API status becomes a thrown Napi::Error through check.
 * accessorCall recovers the receiver, the setter's argument and the row from the callback, and
 * guardedAccessor runs an accessor body on them inside guardedCall.
 */
#include "recordProperties.h"

#include "kqUint64.h"
#include "scriptValues.h"

#include "kqRecord.h"

#include <cstring>
#include <string>

namespace kqjs {
namespace {

// Napi::Error::New(env) without a message builds the error from the environment's last error, so
// it must run right after the failing call.
void check(napi_env env, napi_status status) {
    if (status != napi_ok) throw Napi::Error::New(env);
}

template <class Field>
Field fieldAt(const std::byte* record, uint32_t offset) {
    return kqFieldAt<Field>(record, offset);
}

// Stores with memcpy rather than a typed store, so the offset need not be aligned for Field; the
// bytes are written in host order.
template <class Field>
void storeAt(std::byte* record, uint32_t offset, Field value) {
    std::memcpy(record + offset, &value, sizeof value);
}

napi_value int32Value(napi_env env, int32_t value) {
    napi_value result;
    check(env, napi_create_int32(env, value, &result));
    return result;
}

napi_value doubleValue(napi_env env, double value) {
    napi_value result;
    check(env, napi_create_double(env, value, &result));
    return result;
}

napi_value booleanValue(napi_env env, bool value) {
    napi_value result;
    check(env, napi_get_boolean(env, value, &result));
    return result;
}

// ascii picks Latin-1, where each byte is one character; otherwise the bytes are decoded as UTF-8.
napi_value stringValue(napi_env env, const char* bytes, size_t length, bool ascii) {
    napi_value result;
    check(env, ascii ? napi_create_string_latin1(env, bytes, length, &result)
                     : napi_create_string_utf8(env, bytes, length, &result));
    return result;
}

// The stored length prefix is clamped to the row's capacity, so a length of 900 in a field of
// capacity 25 reads only 25 characters.
uint16_t lengthAt(const std::byte* record, const PropertyRow& row) {
    return std::min(fieldAt<uint16_t>(record, row.offset), row.size);
}

// A zero byte reads as the empty string rather than as a string holding a NUL character.
napi_value letterValue(napi_env env, uint8_t letter) {
    if (letter == 0) return stringValue(env, "", 0, true);
    const char text[1] = {char(letter)};
    napi_value result;
    check(env, napi_create_string_latin1(env, text, 1, &result));
    return result;
}

// ---- Script values in

napi_valuetype typeOf(napi_env env, napi_value value) {
    napi_valuetype type;
    check(env, napi_typeof(env, value, &type));
    return type;
}

// The number of a number value; nothing for any other value.
bool numberOf(napi_env env, napi_value value, double& number) {
    // Only values typed as number qualify; strings and booleans are not coerced.
    return typeOf(env, value) == napi_number && napi_get_value_double(env, value, &number) == napi_ok;
}

// Keeps the low bits that fit the field: 300 into a uint8 stores 44, and -1 into a uint16 stores
// 0xFFFF. Kinds that are not numbers are left untouched.
void storeInteger(std::byte* record, const PropertyRow& row, int32_t value) {
    switch (row.kind) {
    case FieldKind::int8: case FieldKind::uint8: storeAt(record, row.offset, uint8_t(value)); return;
    case FieldKind::int16: case FieldKind::uint16: storeAt(record, row.offset, uint16_t(value)); return;
    case FieldKind::int32: case FieldKind::uint32: storeAt(record, row.offset, value); return;
    // The int32 is sign-extended, so -1 becomes all ones in the 64 bits.
    case FieldKind::int64: storeAt(record, row.offset, int64_t(value)); return;
    case FieldKind::float32: storeAt(record, row.offset, float(value)); return;
    case FieldKind::float64: storeAt(record, row.offset, double(value)); return;
    default: return;
    }
}

bool writeNumber(napi_env env, const PropertyRow& row, std::byte* record, napi_value value) {
    double number;
    if (!numberOf(env, value, number)) return false;
    // An int32 row refuses any number that isInt32Number rejects, while a number row accepts it
    // and narrows it through toInt32.
    if (row.accepts == Accepts::int32 && !isInt32Number(number)) return false;
    // Float fields keep the fraction; float32 rounds to single precision, so 0.1 is stored as the
    // float nearest to it.
    if (row.kind == FieldKind::float32) {
        storeAt(record, row.offset, float(number));
    } else if (row.kind == FieldKind::float64) {
        storeAt(record, row.offset, number);
    } else {
        storeInteger(record, row, toInt32(number));
    }
    return true;
}

bool writeText(napi_env env, const PropertyRow& row, std::byte* record, napi_value value) {
    if (typeOf(env, value) != napi_string) return false;
    const std::string bytes = utf8Of(Napi::Value(env, value));
    std::byte* field = record + row.offset;
    // Layout of an 8-bit text: a 16-bit length at 0, the bytes from offset 2, and a zero byte
    // after them. Capacity is row.size bytes, so a 30-byte string stored into capacity 25 keeps
    // its first 25 bytes.
    if (row.kind == FieldKind::byteText) {
        const auto length = uint16_t(std::min<size_t>(bytes.size(), row.size));
        std::memcpy(field + 2, bytes.data(), length);
        storeAt(field, 2 + length, char(0));
        storeAt(field, 0, length);
        return true;
    }
    // One unit per byte up to the first zero byte, as an 8-bit text is assigned.
    const auto length = uint16_t(std::min<size_t>(std::strlen(bytes.c_str()), row.size));
    // Layout of a wide text: a 16-bit length at 0 and 16-bit units from offset 4. Every UTF-8 byte
    // becomes one unit, so "é", which is two UTF-8 bytes, stores two units.
    auto* units = reinterpret_cast<char16_t*>(field + 4);
    for (uint16_t i = 0; i < length; ++i) units[i] = char16_t(uint8_t(bytes[i]));
    // The terminating zero unit sits at index length; the 2 * size + 6 bytes that fieldsFit checks
    // leave room for it.
    units[length] = 0;
    storeAt(field, 0, length);
    return true;
}

// The first character of a string when it is a Latin-1 one; the empty string gives 0.
bool writeLetter(napi_env env, const PropertyRow& row, std::byte* record, napi_value value) {
    if (typeOf(env, value) != napi_string) return false;
    // A two-unit buffer lets Node-API copy at most one unit plus its terminator, so copied is 0
    // for the empty string and 1 otherwise.
    char16_t first[2] = {};
    size_t copied = 0;
    check(env, napi_get_value_string_utf16(env, value, first, 2, &copied));
    // A first unit above 0xFF, including the high half of a surrogate pair, cannot fit in one byte
    // and is refused.
    if (copied == 1 && first[0] > 0xFF) return false;
    storeAt(record, row.offset, uint8_t(copied == 0 ? 0 : first[0]));
    return true;
}

}  // namespace

// Only the embedded case uses object and self: the view gets object.record plus the offset, self
// as its holder, and the object's stamp.
napi_value readProperty(napi_env env, const PropertyRow& row, const std::byte* record, RecordObject& object,
                        napi_value self) {
    switch (row.kind) {
    case FieldKind::int8: return int32Value(env, fieldAt<int8_t>(record, row.offset));
    case FieldKind::uint8: return int32Value(env, fieldAt<uint8_t>(record, row.offset));
    case FieldKind::int16: return int32Value(env, fieldAt<int16_t>(record, row.offset));
    case FieldKind::uint16: return int32Value(env, fieldAt<uint16_t>(record, row.offset));
    case FieldKind::int32: return int32Value(env, fieldAt<int32_t>(record, row.offset));
    // A uint32 can exceed the int32 range, so it is returned as a double, and 4000000000 stays
    // 4000000000.
    case FieldKind::uint32: return doubleValue(env, fieldAt<uint32_t>(record, row.offset));
    // Keeps only the low 32 of the 64 bits, read as signed: 0x100000005 reads 5, and 0xFFFFFFFF
    // reads -1.
    case FieldKind::int64: return int32Value(env, int32_t(uint32_t(fieldAt<uint64_t>(record, row.offset))));
    case FieldKind::float32: return doubleValue(env, fieldAt<float>(record, row.offset));
    case FieldKind::float64: return doubleValue(env, fieldAt<double>(record, row.offset));
    case FieldKind::flagByte: return booleanValue(env, fieldAt<uint8_t>(record, row.offset) != 0);
    // The division runs in single precision before widening, so 128 reads about 50.196 and 255
    // reads 100.
    case FieldKind::loadByte: return doubleValue(env, double(float(fieldAt<uint8_t>(record, row.offset)) / 2.55f));
    // For a status bit, row.size holds the bit mask that is tested against the byte.
    case FieldKind::statusBit: return booleanValue(env, (fieldAt<uint8_t>(record, row.offset) & row.size) != 0);
    case FieldKind::letter: return letterValue(env, fieldAt<uint8_t>(record, row.offset));
    case FieldKind::wideText:
        return wideText(env, reinterpret_cast<const char16_t*>(record + row.offset + 4), lengthAt(record, row));
    case FieldKind::byteText:
        return stringValue(env, reinterpret_cast<const char*>(record + row.offset + 2), lengthAt(record, row), false);
    case FieldKind::time: return dateOf(Napi::Env(env), fieldAt<_kqTime>(record, row.offset));
    case FieldKind::jobId: return KqUint64::NewInstance(Napi::Env(env), fieldAt<uint64_t>(record, row.offset));
    case FieldKind::embedded: return row.makeView(env, object.record + row.offset, self, object.stamp);
    }
    return nullptr;
}

bool writeProperty(napi_env env, const PropertyRow& row, std::byte* record, napi_value value) {
    // Each case returns false without touching the record when the value's type does not match;
    // setProperty then throws the row's refusal text or ignores the value.
    switch (row.accepts) {
    case Accepts::readOnly: return false;
    case Accepts::int32:
    case Accepts::number: return writeNumber(env, row, record, value);
    case Accepts::boolean: {
        if (typeOf(env, value) != napi_boolean) return false;
        bool flag = false;
        check(env, napi_get_value_bool(env, value, &flag));
        storeAt(record, row.offset, uint8_t(flag ? 1 : 0));
        return true;
    }
    // Any value is taken by its truthiness: 0, "" and null clear the flag, and objects set it.
    case Accepts::anyValue: {
        napi_value truth;
        bool set = false;
        check(env, napi_coerce_to_bool(env, value, &truth));
        check(env, napi_get_value_bool(env, truth, &set));
        if (row.kind == FieldKind::flagByte) {
            storeAt(record, row.offset, uint8_t(set ? 1 : 0));
            return true;
        }
        // Otherwise the row is a status bit. The byte is rewritten, by XOR with the mask, only
        // when the bit differs, so the other bits of the flag byte stay as they were.
        const auto byte = fieldAt<uint8_t>(record, row.offset);
        const auto bit = uint8_t(row.size);
        if (set != ((byte & bit) != 0)) storeAt(record, row.offset, uint8_t(byte ^ bit));
        return true;
    }
    case Accepts::string:
        // Letter rows take one character; every other string row goes to text storage.
        if (row.kind == FieldKind::letter) return writeLetter(env, row, record, value);
        return writeText(env, row, record, value);
    case Accepts::date: {
        // timeOf gives nothing for a value it cannot use as a time, and the field is then left
        // alone.
        const std::optional<_kqTime> time = timeOf(Napi::Value(env, value));
        if (!time) return false;
        storeAt(record, row.offset, *time);
        return true;
    }
    }
    return false;
}

AccessorCall accessorCall(napi_env env, napi_callback_info cbinfo) {
    AccessorCall call{};
    // argc starts at 1 so that a setter's single argument lands in call.value; for a getter,
    // Node-API fills the missing argument with undefined.
    size_t argc = 1;
    void* data = nullptr;
    check(env, napi_get_cb_info(env, cbinfo, &argc, &call.value, &call.self, &data));
    // The data pointer is the PropertyRow that was given when the accessor functions were made,
    // one row per property.
    call.row = static_cast<const PropertyRow*>(data);
    return call;
}

napi_value guardedAccessor(napi_env env, napi_callback_info cbinfo,
                           napi_value (*body)(napi_env, const AccessorCall&)) {
    // The AccessorCall is built inside guardedCall, so a failure while reading the callback info
    // also becomes a script exception.
    return guardedCall(env, [&] { return body(env, accessorCall(env, cbinfo)); });
}

}  // namespace kqjs
