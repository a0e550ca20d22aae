/*
 * Converts the farm's TCP message header between the current layout and the older wire layouts
 * version0D02 to version0D05. Reading goes through toCurrent. It picks the layout by the leading
 * 16-bit version, copies the packed bytes into the matching record and maps its fields onto the
 * current header. Writing goes through writeHeaderLayout. It builds the older record from the
 * current header with the headerTo functions and copies its bytes out. headerSizeOfVersion is the
 * one table of layout sizes both directions rely on, with 0 for an unknown version. Fields a
 * layout does not carry stay zero, because each record starts zeroed.
 */
#include "kqWireHeader.h"

#include "kqRecord.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cstring>

namespace {

// Length of a zero-terminated text in a field, at most `capacity`.
template <class Unit>
int terminatedLength(const Unit* text, int capacity) {
    // Stops at the first zero unit or at capacity. For example, "ab\0x" with capacity 4 gives 2.
    int length = 0;
    while (length < capacity && text[length] != 0) ++length;
    return length;
}

// A fixed string into a C-string field: the bytes up to its first zero, cut at N.
template <int N, size_t Room>
uint16_t copyToCString(const _kqString8_allSize<N>& from, char (&to)[Room]) {
    // The field has at least one byte more than the longest copy. Since the target record was
    // zeroed, that byte stays a terminator.
    static_assert(Room > N);
    // The stored length is capped at N and cut at an embedded zero.
    const int length = terminatedLength(from.data(), std::min<int>(from.length, N));
    std::memcpy(to, from.data(), size_t(length));
    return uint16_t(length);
}

// A C-string field into a fixed string.
template <int N, size_t Room>
void copyFromCString(const char (&from)[Room], _kqString8_allSize<N>& to) {
    to.clear();
    // At most the smaller of N and Room bytes are read, so a field filled to its end without a
    // terminator is still bounded.
    to.append(from, terminatedLength(from, std::min<int>(N, int(Room))));
}

// The fields two layouts share under the same names, copied in either direction.
template <class From, class To>
void copyVersionAndReserved(const From& from, To& to) {
    to.verMajor = from.verMajor;
    to.verMinor = from.verMinor;
    std::memcpy(to.verBuild, from.verBuild, sizeof to.verBuild);
    to.reservedWord = from.reservedWord;
}

// 0x0D05 is the current layout without its reserved bytes: everything but the version.
template <class From, class To>
void copy0D05Fields(const From& from, To& to) {
    to.compressed = from.compressed;
    to.scrambled = from.scrambled;
    to.sizeWire = from.sizeWire;
    to.sizeRaw = from.sizeRaw;
    to.count = from.count;
    to.dataType = from.dataType;
    to.senderKind = from.senderKind;
    to.machine = from.machine;
    to.timeOffset = from.timeOffset;
    to.user = from.user;
    to.crc = from.crc;
    to.passHash = from.passHash;
    copyVersionAndReserved(from, to);
}

// The numbers 0x0D03 and 0x0D04 have; their names are kept apart.
template <class From, class To>
void copy0D03Numbers(const From& from, To& to) {
    to.sizeWire = from.sizeWire;
    to.sizeRaw = from.sizeRaw;
    to.compressed = from.compressed;
    to.scrambled = from.scrambled;
    to.dataType = from.dataType;
    to.count = from.count;
    to.senderKind = from.senderKind;
    to.timeOffset = from.timeOffset;
    to.passHash = from.passHash;
    to.crc = from.crc;
}

// Only these numbers pass to or from the version0D02 layout. The other fields keep the zeros of a
// fresh record.
template <class From, class To>
void copy0D02Numbers(const From& from, To& to) {
    to.sizeWire = from.sizeWire;
    to.sizeRaw = from.sizeRaw;
    to.compressed = from.compressed;
    to.senderKind = from.senderKind;
    to.dataType = from.dataType;
    to.count = from.count;
    to.timeOffset = from.timeOffset;
}

// The body shared by version0D03 and version0D04. The latter holds it as its common member.
_KQN_TCP_HeaderData_0D03 common0D03(const _KQN_TCP_HeaderData& h, uint16_t version) {
    _KQN_TCP_HeaderData_0D03 old;
    kqZeroRecord(old);
    old.version = version;
    copy0D03Numbers(h, old);
    old.machineLength = copyToCString(h.machine, old.machine);
    old.userLength = copyToCString(h.user, old.user);
    return old;
}

void from0D05(const _KQN_TCP_HeaderData_0D05& old, _KQN_TCP_HeaderData& h) { copy0D05Fields(old, h); }

void from0D03(const _KQN_TCP_HeaderData_0D03& old, _KQN_TCP_HeaderData& h) {
    copy0D03Numbers(old, h);
    copyFromCString(old.machine, h.machine);
    copyFromCString(old.user, h.user);
}

void from0D04(const _KQN_TCP_HeaderData_0D04& old, _KQN_TCP_HeaderData& h) {
    from0D03(old.common, h);
    copyVersionAndReserved(old, h);
}

void from0D02(const _KQN_TCP_HeaderData_0D02& old, _KQN_TCP_HeaderData& h) {
    copy0D02Numbers(old, h);
    char16_t units[26];
    // The machine name is stored as 26 little-endian UTF-16 units. For example, bytes
    // 'P',0,'C',0,0,0 give "PC".
    for (int i = 0; i < 26; ++i) units[i] = char16_t(old.machine[2 * i] | old.machine[2 * i + 1] << 8);
    h.machine = QString::fromUtf16(units, terminatedLength(units, 26));  // Latin-1, cut at 50
}

// Reads a packed record of type Old from the buffer and converts it.
template <class Old>
void convert(const char* buffer, _KQN_TCP_HeaderData& h, void (*from)(const Old&, _KQN_TCP_HeaderData&)) {
    Old old;
    // Copying into a local reads the packed record without relying on the buffer's alignment.
    std::memcpy(static_cast<void*>(&old), buffer, sizeof old);
    from(old, h);
}

}  // namespace

_KQN_TCP_HeaderData::_KQN_TCP_HeaderData() {
    kqZeroRecord(*this);
    // A fresh header carries the current version, so it writes the current layout unless
    // setHeaderLayout changes it.
    version = kqWire::currentVersion;
}

_KQN_TCP_HeaderData_0D05 headerTo0D05(const _KQN_TCP_HeaderData& h) {
    _KQN_TCP_HeaderData_0D05 old;
    kqZeroRecord(old);
    old.version = kqWire::version0D05;
    copy0D05Fields(h, old);
    return old;
}

_KQN_TCP_HeaderData_0D04 headerTo0D04(const _KQN_TCP_HeaderData& h) {
    _KQN_TCP_HeaderData_0D04 old;
    kqZeroRecord(old);
    old.common = common0D03(h, kqWire::version0D04);
    return old;
}

_KQN_TCP_HeaderData_0D03 headerTo0D03(const _KQN_TCP_HeaderData& h) { return common0D03(h, kqWire::version0D03); }

_KQN_TCP_HeaderData_0D02 headerTo0D02(const _KQN_TCP_HeaderData& h) {
    _KQN_TCP_HeaderData_0D02 old;
    kqZeroRecord(old);
    old.version = kqWire::version0D02;
    copy0D02Numbers(h, old);
    // Latin-1 bytes are the UTF-16 units of the same characters.
    const int units = std::min(terminatedLength(h.machine.data(), std::min<int>(h.machine.length, 50)), 25);
    for (int i = 0; i < units; ++i) old.machine[2 * i] = uint8_t(h.machine.data()[i]);
    old.machineLength = uint16_t(units);
    return old;
}

int headerSizeOfVersion(uint16_t version) {
    switch (version) {
    case kqWire::version0D02: return int(sizeof(_KQN_TCP_HeaderData_0D02));
    case kqWire::version0D03: return int(sizeof(_KQN_TCP_HeaderData_0D03));
    case kqWire::version0D04: return int(sizeof(_KQN_TCP_HeaderData_0D04));
    case kqWire::version0D05: return int(sizeof(_KQN_TCP_HeaderData_0D05));
    case kqWire::currentVersion: return int(sizeof(_KQN_TCP_HeaderData));
    default: return 0;
    }
}

bool toCurrent(const char* buffer, size_t size, _KQN_TCP_HeaderData& target) {
    if (!buffer || size < 2) return false;
    uint16_t version;
    std::memcpy(&version, buffer, sizeof version);
    const int layoutSize = headerSizeOfVersion(version);
    // A buffer shorter than the layout its version names is refused before any byte is copied.
    if (layoutSize == 0 || size < size_t(layoutSize)) return false;

    _KQN_TCP_HeaderData h;
    switch (version) {
    case kqWire::currentVersion: std::memcpy(static_cast<void*>(&h), buffer, sizeof h); break;
    case kqWire::version0D05: convert<_KQN_TCP_HeaderData_0D05>(buffer, h, from0D05); break;
    case kqWire::version0D04: convert<_KQN_TCP_HeaderData_0D04>(buffer, h, from0D04); break;
    case kqWire::version0D03: convert<_KQN_TCP_HeaderData_0D03>(buffer, h, from0D03); break;
    case kqWire::version0D02: convert<_KQN_TCP_HeaderData_0D02>(buffer, h, from0D02); break;
    }
    // The version read is kept, so currentHeader() shows which layout arrived.
    h.version = version;
    // Lengths taken from the wire are clamped to the fixed capacities of the strings.
    h.machine.clampLength();
    h.user.clampLength();
    target = h;
    return true;
}

int writeHeaderLayout(const _KQN_TCP_HeaderData& header, char* out) {
    // Copies the record's bytes to out and returns their count, the size of the layout written.
    const auto put = [out](const auto& record) {
        std::memcpy(out, static_cast<const void*>(&record), sizeof record);
        return int(sizeof record);
    };
    switch (header.version) {
    case kqWire::version0D02: return put(headerTo0D02(header));
    case kqWire::version0D03: return put(headerTo0D03(header));
    case kqWire::version0D04: return put(headerTo0D04(header));
    case kqWire::version0D05: return put(headerTo0D05(header));
    // An unknown version is also written as the current layout, matching the fallback size in
    // writeData.
    default: return put(header);
    }
}

QString headerVersionText(uint8_t verMajor, uint8_t verMinor, const char (&verBuild)[4]) {
    // At most four bytes, stopping at the first zero, so the build need not be terminated.
    const QString build = QString::fromLatin1(verBuild, terminatedLength(verBuild, 4));
    return QStringLiteral("%1.%2.%3").arg(verMajor).arg(verMinor).arg(build);
}
