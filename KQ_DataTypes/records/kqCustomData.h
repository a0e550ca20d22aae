#pragma once
// Free name/value pairs of a job's settings, kept in one 4,000-byte block: first the
// entry headers, then, from the values start, the values in the same order.
//
// Entry header: kind "u" (value as big-endian UTF-16) or "c" (value as 8-bit), the
// value's start in the block and its length in characters (both big-endian u16),
// then the name as Latin-1 bytes and a 0 byte.
//
// The block comes from the server and from files, so every reader walks it with
// bounds (entries()): counters outside the block, a header or value outside its area,
// or a name without its 0 byte make the block read as empty.

#include "kqString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <span>

namespace kqJ {

// How customData_sub reads a value.
enum CUSTOMData_Modes { cdmUtf16 = 0, cdm8Bit = 1 };

struct _CustomDataEntry {
    char kind;  // 'u' or 'c'
    int valueStart;  // byte position in the block
    int valueLength;  // characters
    QString name;
};

// How many entries a rebuild kept and how many it had to drop (no room left, or a
// name holding a character whose low byte is 0, which would end the name early).
struct _CustomDataStored {
    int kept = 0;
    int dropped = 0;
    bool allKept() const { return dropped == 0; }
};

#pragma pack(push, 4)

struct _CustomDataBlock {
    static constexpr int blockSize = 4000;
    // Room a rebuild leaves free at the end of the block.
    static constexpr int reserve = 10;

    qint32 count;
    qint32 end;  // bytes of the block in use
    qint32 valuesStart;  // bytes taken by the headers
    quint8 block[blockSize];

    _CustomDataBlock();  // empty: every byte zero

    // Every entry in block order; empty when the block is corrupt. The walk stops at a
    // header of another kind than "u" or "c", keeping the entries before it.
    QList<_CustomDataEntry> entries() const;

    // The entries the walk reaches.
    int customData_maxIDs() const { return int(entries().size()); }
    void customData_ClearAll() { count = end = valuesStart = 0; }
    void customData_All(QStringList& names, QStringList& values) const;

    // `length` characters from byte `start`; empty when they pass the block.
    QString customData_sub(int start, int length, CUSTOMData_Modes mode) const;

    // The value of the first entry of that name, ignoring (ASCII) case; empty when absent.
    QString customData_Str(const QString& name) const;
    QString customData_StrByID(int index) const;
    QString customData_NameByID(int index) const;
    QString customData_UserInfo() const;

    // "|name: 'value' " for every entry but "UserInfo" (exact case).
    QString customData_AllAsString() const;

    // The raw bytes of the values area, upper-cased (for the job-list text filter).
    _kqString8_allSize<5000> customData_allValuesAsBlock_Uppercase() const;
    // The values area as it is stored; empty for an empty or corrupt block.
    std::span<const quint8> valuesArea() const;

    // Rebuilds the block from the pairs in order (the shorter list decides). Entries
    // are kept while they leave `reserve` bytes free; the first that does not fit is
    // dropped with every later one.
    _CustomDataStored customDataSet_All(const QStringList& names, const QStringList& values);

    // The entry of that name (ignoring case; its stored name stays) gets the value, an
    // empty value removes it; an absent name with a value is appended. Then a rebuild.
    _CustomDataStored customDataSet_Str(const QString& name, const QString& value);
    // Nothing for an index outside the entries; otherwise as customDataSet_Str.
    _CustomDataStored customDataSet_StrByID(int index, const QString& value);
    _CustomDataStored customDataSet_UserInfo(const QString& value);

private:
    // Calls onEntry(kind, valueStart, valueLength, name bytes, name length) for every
    // entry the walk reaches; false when the block is corrupt.
    template <class OnEntry>
    bool visitEntries(OnEntry&& onEntry) const;
    // The entries, or nothing when the block is corrupt.
    std::optional<QList<_CustomDataEntry>> walk() const;
    QString valueOf(const _CustomDataEntry& entry) const;
};

#pragma pack(pop)

static_assert(sizeof(_CustomDataBlock) == 4012);
static_assert(offsetof(_CustomDataBlock, end) == 4 && offsetof(_CustomDataBlock, valuesStart) == 8 &&
              offsetof(_CustomDataBlock, block) == 12);

}  // namespace kqJ
