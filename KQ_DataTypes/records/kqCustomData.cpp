/*
 * Reads and rebuilds the name/value block of a job's custom data. Every reader goes through
 * visitEntries, which walks the headers with bounds checks. walk and entries collect what the walk
 * reaches, and the lookups by name or index read values through valueOf and customData_sub. Every
 * setter reads all pairs with customData_All, edits the lists, and rebuilds the whole block with
 * customDataSet_All. That rebuild first plans each entry's kind and size, then writes the headers
 * and values in one pass.
 */
#include "kqCustomData.h"

#include "kqConstants.h"
#include "kqRecord.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kqJ {

namespace {

// Example: a name "ab" takes 5 + 2 + 1 = 8 header bytes, counting its 0 byte.
constexpr int headerFixedBytes = 5;  // kind, value start, value length

// Kind 'u' takes two bytes per character, and any other kind takes one.
int bytesPerCharacter(char kind) { return kind == 'u' ? 2 : 1; }

// Strings of different length never match; same-length strings are compared character by character
// after kqFixedText::upper.
bool equalIgnoringAsciiCase(QStringView a, QStringView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return kqFixedText::upper(x.unicode()) == kqFixedText::upper(y.unicode());
           });
}

// Returns the first match in list order, or -1.
qsizetype indexOfName(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (equalIgnoringAsciiCase(names[i], name)) return i;
    return -1;
}

// One pair as it will be stored.
struct PlannedEntry {
    char kind;
    QByteArray name;  // the low byte of each character
    QString value;
    // Example: kind 'u', name "ab" and a 3-character value take 5 + 2 + 1 + 3 * 2 = 14 bytes.
    int storedBytes() const { return headerFixedBytes + int(name.size()) + 1 + int(value.size()) * bytesPerCharacter(kind); }
};

PlannedEntry plan(const QString& name, const QString& value) {
    // A single character above 255 makes the whole value UTF-16; otherwise every character fits
    // one byte.
    const bool wide = std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() > 255; });
    QByteArray lowBytes(name.size(), Qt::Uninitialized);
    // Name characters above 255 lose their high byte, and a character whose low byte is 0 leaves a
    // 0 in the name, which customDataSet_All then skips.
    for (qsizetype i = 0; i < name.size(); ++i) lowBytes[i] = char(name[i].unicode() & 0xFF);
    return {wide ? 'u' : 'c', lowBytes, value};
}

}  // namespace

_CustomDataBlock::_CustomDataBlock() { kqZeroRecord(*this); }

template <class OnEntry>
bool _CustomDataBlock::visitEntries(OnEntry&& onEntry) const {
    // A zero or negative count is an empty but sound block, whatever end and valuesStart hold.
    if (count <= 0) return true;
    // Rejects counters that put the values start below 0 or after the end, or the end past the
    // block.
    if (valuesStart < 0 || valuesStart > end || end > blockSize) return false;

    int position = 0;
    for (int i = 0; i < count; ++i) {
        // The fixed bytes plus at least the name's 0 byte must fit before the values start.
        if (position + headerFixedBytes >= valuesStart) return false;
        const char kind = char(block[position]);
        if (kind != 'u' && kind != 'c') break;
        const int valueStart = qFromBigEndian<quint16>(block + position + 1);
        const int valueLength = qFromBigEndian<quint16>(block + position + 3);

        const quint8* name = block + position + headerFixedBytes;
        // The 0 byte is searched for only up to the values start, so a name can never run into the
        // values.
        const size_t nameRoom = size_t(valuesStart - (position + headerFixedBytes));
        const auto* terminator = static_cast<const quint8*>(std::memchr(name, 0, nameRoom));
        if (!terminator) return false;
        // The value must lie wholly between the values start and the end; the qint64 product keeps
        // the sum from wrapping.
        if (valueStart < valuesStart || valueStart + qint64(valueLength) * bytesPerCharacter(kind) > end) return false;

        const int nameLength = int(terminator - name);
        onEntry(kind, valueStart, valueLength, name, nameLength);
        // Headers sit back to back, so the next one starts right after this name's 0 byte.
        position += headerFixedBytes + nameLength + 1;
    }
    return true;
}

std::optional<QList<_CustomDataEntry>> _CustomDataBlock::walk() const {
    QList<_CustomDataEntry> found;
    const bool sound = visitEntries([&](char kind, int valueStart, int valueLength, const quint8* name, int nameLength) {
        found.append({kind, valueStart, valueLength, QString::fromLatin1(reinterpret_cast<const char*>(name), nameLength)});
    });
    if (!sound) return std::nullopt;
    return found;
}

std::span<const quint8> _CustomDataBlock::valuesArea() const {
    // Also empty when the values area has no bytes or the headers fail the walk.
    if (count <= 0 || end <= valuesStart || !visitEntries([](char, int, int, const quint8*, int) {})) return {};
    return {block + valuesStart, size_t(end - valuesStart)};
}

// A block that fails the walk yields an empty list, not the entries read before the walk stopped.
QList<_CustomDataEntry> _CustomDataBlock::entries() const { return walk().value_or(QList<_CustomDataEntry>()); }

QString _CustomDataBlock::customData_sub(int start, int length, CUSTOMData_Modes mode) const {
    const int width = mode == cdmUtf16 ? 2 : 1;
    // The bound here is blockSize, not end. Example: start 3990 with 6 UTF-16 characters needs 12
    // bytes, reaching 4002, so the result is empty.
    if (start < 0 || length <= 0 || start + qint64(length) * width > blockSize) return QString();
    const quint8* bytes = block + start;
    if (mode == cdm8Bit) return QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
    QString text(length, Qt::Uninitialized);
    // Each character is read from two big-endian bytes.
    for (int i = 0; i < length; ++i) text[i] = QChar(qFromBigEndian<quint16>(bytes + 2 * i));
    return text;
}

QString _CustomDataBlock::valueOf(const _CustomDataEntry& entry) const {
    return customData_sub(entry.valueStart, entry.valueLength, entry.kind == 'u' ? cdmUtf16 : cdm8Bit);
}

void _CustomDataBlock::customData_All(QStringList& names, QStringList& values) const {
    names.clear();
    values.clear();
    for (const _CustomDataEntry& entry : entries()) {
        names.append(entry.name);
        values.append(valueOf(entry));
    }
}

QString _CustomDataBlock::customData_Str(const QString& name) const {
    for (const _CustomDataEntry& entry : entries())
        if (equalIgnoringAsciiCase(entry.name, name)) return valueOf(entry);
    return QString();
}

QString _CustomDataBlock::customData_StrByID(int index) const {
    const QList<_CustomDataEntry> all = entries();
    return index >= 0 && index < all.size() ? valueOf(all[index]) : QString();
}

QString _CustomDataBlock::customData_NameByID(int index) const {
    const QList<_CustomDataEntry> all = entries();
    return index >= 0 && index < all.size() ? all[index].name : QString();
}

QString _CustomDataBlock::customData_UserInfo() const { return customData_Str(CUSTOMUserInfoName); }

QString _CustomDataBlock::customData_AllAsString() const {
    QString text;
    for (const _CustomDataEntry& entry : entries())
        if (entry.name != CUSTOMUserInfoName) text += QStringLiteral("|%1: '%2' ").arg(entry.name, valueOf(entry));
    return text;
}

_kqString8_allSize<5000> _CustomDataBlock::customData_allValuesAsBlock_Uppercase() const {
    _kqString8_allSize<5000> values;
    const std::span<const quint8> area = valuesArea();
    // The values area holds at most 4000 bytes, so it fits the 5000-byte text; an empty or corrupt
    // block appends an empty span.
    values.append(reinterpret_cast<const char*>(area.data()), int(area.size()));
    values.makeUpper();
    return values;
}

_CustomDataStored _CustomDataBlock::customDataSet_All(const QStringList& names, const QStringList& values) {
    // Names or values beyond the shorter list are neither kept nor counted as dropped.
    const qsizetype offered = std::min(names.size(), values.size());
    QList<PlannedEntry> kept;
    int total = 0;
    for (qsizetype i = 0; i < offered; ++i) {
        PlannedEntry entry = plan(names[i], values[i]);
        // The skipped entry counts as dropped, and later entries may still be kept.
        if (entry.name.contains('\0')) continue;
        // Example: with 3980 bytes already planned, a 12-byte entry needs 3980 + 12 + 10 = 4002 >
        // 4000, so it and every later one are dropped.
        if (total + entry.storedBytes() + reserve > blockSize) break;
        total += entry.storedBytes();
        kept.append(std::move(entry));
    }

    // Clears the whole block, so none of the old content remains past the new end.
    std::memset(block, 0, sizeof block);
    int header = 0;
    // The header sizes are summed first because the values start right after the last header.
    for (const PlannedEntry& entry : kept) header += headerFixedBytes + int(entry.name.size()) + 1;
    valuesStart = header;

    int headerAt = 0, valueAt = valuesStart;
    for (const PlannedEntry& entry : kept) {
        block[headerAt] = quint8(entry.kind);
        // A quint16 holds the position, since every position lies below blockSize.
        qToBigEndian<quint16>(quint16(valueAt), block + headerAt + 1);
        // The length is stored in characters, not bytes.
        qToBigEndian<quint16>(quint16(entry.value.size()), block + headerAt + 3);
        std::memcpy(block + headerAt + headerFixedBytes, entry.name.constData(), size_t(entry.name.size()));
        // The 0 byte after the name is already in place from the memset.
        headerAt += headerFixedBytes + int(entry.name.size()) + 1;

        for (QChar c : entry.value) {
            if (entry.kind == 'u') {
                qToBigEndian<quint16>(c.unicode(), block + valueAt);
                valueAt += 2;
            } else {
                // Only the low byte is stored; plan chose 'c' only when every character is 255 or
                // less.
                block[valueAt++] = quint8(c.unicode());
            }
        }
    }
    count = int(kept.size());
    end = valueAt;
    // The dropped count covers both skipped names and entries cut for lack of room.
    return {count, int(offered) - count};
}

_CustomDataStored _CustomDataBlock::customDataSet_Str(const QString& name, const QString& value) {
    QStringList names, values;
    // Edits work on the decoded pairs. A corrupt block reads as empty, so the rebuild then holds
    // only the new pair.
    customData_All(names, values);
    const qsizetype found = indexOfName(names, name);
    // An empty value removes a present entry. For an absent name it changes nothing, though the
    // block is still rebuilt.
    if (found >= 0 && value.isEmpty()) {
        names.removeAt(found);
        values.removeAt(found);
    } else if (found >= 0) {
        values[found] = value;
    } else if (!value.isEmpty()) {
        names.append(name);
        values.append(value);
    }
    return customDataSet_All(names, values);
}

_CustomDataStored _CustomDataBlock::customDataSet_StrByID(int index, const QString& value) {
    QStringList names, values;
    customData_All(names, values);
    // An index outside the entries leaves the block untouched and reports every entry as kept.
    if (index < 0 || index >= names.size()) return {int(names.size()), 0};
    if (value.isEmpty()) {
        names.removeAt(index);
        values.removeAt(index);
    } else {
        values[index] = value;
    }
    return customDataSet_All(names, values);
}

_CustomDataStored _CustomDataBlock::customDataSet_UserInfo(const QString& value) {
    return customDataSet_Str(CUSTOMUserInfoName, value);
}

}  // namespace kqJ
