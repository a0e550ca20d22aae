#pragma once
// Zeroing a whole farm record, padding included, so that no uninitialised byte reaches
// a file, the wire or a script. The fixed strings have constructors, which makes a
// plain memset of a record that holds them a -Wclass-memaccess warning; records are
// trivially copyable, so zeroing their bytes is sound.

#include <cstring>
#include <type_traits>

template <class Record>
void kqZeroRecord(Record& record) {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>,
                  "only flat records may be zeroed byte by byte");
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}
