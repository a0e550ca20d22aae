#pragma once
// Zeroing a whole farm record, padding included, so that no uninitialised byte reaches
// a file, the wire or a script, and taking records and fields from a byte image that
// came from outside. The fixed strings have constructors, which makes a plain memset of
// a record that holds them a -Wclass-memaccess warning; records are trivially
// copyable, so working on their bytes is sound.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class Record>
constexpr bool kqIsFlatRecord = std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>;

template <class Record>
void kqZeroRecord(Record& record) {
    static_assert(kqIsFlatRecord<Record>, "only flat records may be zeroed byte by byte");
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// Copies a record's byte image; false (and the record untouched) when fewer than
// sizeof(Record) bytes are given. The caller clamps the record's texts afterwards.
template <class Record>
bool kqCopyRecordFromBytes(Record& record, const void* bytes, int64_t size) {
    static_assert(kqIsFlatRecord<Record>, "only flat records may be copied byte by byte");
    if (!bytes || size < int64_t(sizeof record)) return false;
    std::memcpy(static_cast<void*>(&record), bytes, sizeof record);
    return true;
}

// The value of a field at a byte offset of an image the caller has checked for size.
template <class Field>
Field kqFieldAt(const void* bytes, size_t offset) {
    static_assert(std::is_trivially_copyable_v<Field>);
    Field value;
    std::memcpy(static_cast<void*>(&value), static_cast<const unsigned char*>(bytes) + offset, sizeof value);
    return value;
}
