#pragma once
// The message header in front of every data block exchanged with the farm server:
// the current layout (0x0D06, 214 bytes) and the four older ones the program can still
// write and read, with their conversions. The offsets pinned below are the format; all
// integers are little-endian. The two newest layouts put 32-bit fields at offsets that
// are only even (pack 2, which keeps the fixed strings aligned); the older ones have
// 16-bit fields at odd offsets (pack 1, and so no member wider than a byte is addressed).

#include "kqPassHash.h"
#include "kqString.h"

#include <QString>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "headers are copied to the wire as they are");

namespace kqWire {

constexpr uint16_t version0D02 = 0x0D02;
constexpr uint16_t version0D03 = 0x0D03;
constexpr uint16_t version0D04 = 0x0D04;
constexpr uint16_t version0D05 = 0x0D05;
constexpr uint16_t currentVersion = 0x0D06;

// Every layout starts with these bytes; a reader takes them first and learns the layout.
constexpr int headerLead = 75;

// What this program writes into the version bytes: 8, 0, "03".
constexpr uint8_t programVerMajor = 8;
constexpr uint8_t programVerMinor = 0;
constexpr char programVerBuild[4] = {'0', '3', 0, 0};

// The kind of program this one is, in every header it sends.
constexpr uint8_t ownSenderKind = 17;

// The largest data block a reader accepts behind a header.
constexpr uint32_t sizeWireLimit = 262144000;
// Data up to this size travels plain, larger data compressed.
constexpr int plainUpTo = 40;

}  // namespace kqWire

#pragma pack(push, 2)

struct _KQN_TCP_HeaderData {
    uint16_t version;
    uint8_t reserved[8];
    uint8_t compressed;  // 1: the data block is zlib data
    uint8_t scrambled;   // 1: the data block is scrambled with the login password
    uint32_t sizeWire;   // data bytes behind the header
    uint32_t sizeRaw;    // size of the plain data
    uint16_t count;
    uint8_t dataType;    // _KQN_TCP_DataType
    uint8_t senderKind;
    _kqString8_allSize<50> machine;  // its last byte is the pad at 77
    int32_t timeOffset;
    _kqString8_allSize<100> user;    // its last byte is the pad at 185
    int16_t reservedWord;
    uint32_t crc;  // of the first min(sizeRaw, 1024) plain bytes
    _passHash passHash;
    uint8_t verMajor;
    uint8_t verMinor;
    char verBuild[4];

    // Every byte zero, version 0x0D06.
    _KQN_TCP_HeaderData();
};

struct _KQN_TCP_HeaderData_0D05 {
    uint16_t version;
    uint8_t compressed;
    uint8_t scrambled;
    uint32_t sizeWire;
    uint32_t sizeRaw;
    uint16_t count;
    uint8_t dataType;
    uint8_t senderKind;
    _kqString8_allSize<50> machine;
    int32_t timeOffset;
    _kqString8_allSize<100> user;
    int16_t reservedWord;
    uint32_t crc;
    _passHash passHash;
    uint8_t verMajor;
    uint8_t verMinor;
    char verBuild[4];
};

#pragma pack(pop)
#pragma pack(push, 1)

// 0x0D03 is 0x0D04 cut after `crc`. Names are zero-terminated with their length apart.
struct _KQN_TCP_HeaderData_0D03 {
    uint16_t version;
    uint32_t sizeWire;
    uint32_t sizeRaw;
    uint8_t compressed;
    uint8_t scrambled;
    uint8_t dataType;
    uint16_t count;
    uint8_t senderKind;
    char machine[52];
    uint16_t machineLength;
    int32_t timeOffset;
    char user[102];
    uint16_t userLength;
    _passHash passHash;
    uint32_t crc;
};

struct _KQN_TCP_HeaderData_0D04 {
    _KQN_TCP_HeaderData_0D03 common;
    uint8_t verMajor;
    uint8_t verMinor;
    char verBuild[4];
    int16_t reservedWord;
};

struct _KQN_TCP_HeaderData_0D02 {
    uint16_t version;
    uint32_t sizeWire;
    uint32_t sizeRaw;
    uint8_t compressed;
    uint8_t senderKind;
    uint8_t machine[52];  // UTF-16 units, at most 25, zero-terminated
    uint16_t machineLength;
    uint8_t zero[2];
    uint8_t dataType;
    uint16_t count;
    int32_t timeOffset;
};

#pragma pack(pop)

static_assert(sizeof(_KQN_TCP_HeaderData) == 214 && std::is_trivially_copyable_v<_KQN_TCP_HeaderData> &&
              std::is_standard_layout_v<_KQN_TCP_HeaderData>);
static_assert(offsetof(_KQN_TCP_HeaderData, reserved) == 2 && offsetof(_KQN_TCP_HeaderData, compressed) == 10 &&
              offsetof(_KQN_TCP_HeaderData, scrambled) == 11 && offsetof(_KQN_TCP_HeaderData, sizeWire) == 12 &&
              offsetof(_KQN_TCP_HeaderData, sizeRaw) == 16 && offsetof(_KQN_TCP_HeaderData, count) == 20 &&
              offsetof(_KQN_TCP_HeaderData, dataType) == 22 && offsetof(_KQN_TCP_HeaderData, senderKind) == 23 &&
              offsetof(_KQN_TCP_HeaderData, machine) == 24 && offsetof(_KQN_TCP_HeaderData, timeOffset) == 78 &&
              offsetof(_KQN_TCP_HeaderData, user) == 82 && offsetof(_KQN_TCP_HeaderData, reservedWord) == 186 &&
              offsetof(_KQN_TCP_HeaderData, crc) == 188 && offsetof(_KQN_TCP_HeaderData, passHash) == 192 &&
              offsetof(_KQN_TCP_HeaderData, verMajor) == 208 && offsetof(_KQN_TCP_HeaderData, verMinor) == 209 &&
              offsetof(_KQN_TCP_HeaderData, verBuild) == 210);

static_assert(sizeof(_KQN_TCP_HeaderData_0D05) == 206);
static_assert(
    offsetof(_KQN_TCP_HeaderData_0D05, compressed) == 2 && offsetof(_KQN_TCP_HeaderData_0D05, scrambled) == 3 &&
    offsetof(_KQN_TCP_HeaderData_0D05, sizeWire) == 4 && offsetof(_KQN_TCP_HeaderData_0D05, sizeRaw) == 8 &&
    offsetof(_KQN_TCP_HeaderData_0D05, count) == 12 && offsetof(_KQN_TCP_HeaderData_0D05, dataType) == 14 &&
    offsetof(_KQN_TCP_HeaderData_0D05, senderKind) == 15 && offsetof(_KQN_TCP_HeaderData_0D05, machine) == 16 &&
    offsetof(_KQN_TCP_HeaderData_0D05, timeOffset) == 70 && offsetof(_KQN_TCP_HeaderData_0D05, user) == 74 &&
    offsetof(_KQN_TCP_HeaderData_0D05, reservedWord) == 178 && offsetof(_KQN_TCP_HeaderData_0D05, crc) == 180 &&
    offsetof(_KQN_TCP_HeaderData_0D05, passHash) == 184 && offsetof(_KQN_TCP_HeaderData_0D05, verMajor) == 200 &&
    offsetof(_KQN_TCP_HeaderData_0D05, verMinor) == 201 && offsetof(_KQN_TCP_HeaderData_0D05, verBuild) == 202);

static_assert(sizeof(_KQN_TCP_HeaderData_0D03) == 198 && sizeof(_KQN_TCP_HeaderData_0D04) == 206);
static_assert(offsetof(_KQN_TCP_HeaderData_0D03, sizeWire) == 2 && offsetof(_KQN_TCP_HeaderData_0D03, sizeRaw) == 6 &&
              offsetof(_KQN_TCP_HeaderData_0D03, compressed) == 10 &&
              offsetof(_KQN_TCP_HeaderData_0D03, scrambled) == 11 &&
              offsetof(_KQN_TCP_HeaderData_0D03, dataType) == 12 && offsetof(_KQN_TCP_HeaderData_0D03, count) == 13 &&
              offsetof(_KQN_TCP_HeaderData_0D03, senderKind) == 15 &&
              offsetof(_KQN_TCP_HeaderData_0D03, machine) == 16 &&
              offsetof(_KQN_TCP_HeaderData_0D03, machineLength) == 68 &&
              offsetof(_KQN_TCP_HeaderData_0D03, timeOffset) == 70 && offsetof(_KQN_TCP_HeaderData_0D03, user) == 74 &&
              offsetof(_KQN_TCP_HeaderData_0D03, userLength) == 176 &&
              offsetof(_KQN_TCP_HeaderData_0D03, passHash) == 178 && offsetof(_KQN_TCP_HeaderData_0D03, crc) == 194);
static_assert(offsetof(_KQN_TCP_HeaderData_0D04, verMajor) == 198 &&
              offsetof(_KQN_TCP_HeaderData_0D04, verMinor) == 199 &&
              offsetof(_KQN_TCP_HeaderData_0D04, verBuild) == 200 &&
              offsetof(_KQN_TCP_HeaderData_0D04, reservedWord) == 204);

static_assert(sizeof(_KQN_TCP_HeaderData_0D02) == 75);
static_assert(offsetof(_KQN_TCP_HeaderData_0D02, sizeWire) == 2 && offsetof(_KQN_TCP_HeaderData_0D02, sizeRaw) == 6 &&
              offsetof(_KQN_TCP_HeaderData_0D02, compressed) == 10 &&
              offsetof(_KQN_TCP_HeaderData_0D02, senderKind) == 11 &&
              offsetof(_KQN_TCP_HeaderData_0D02, machine) == 12 &&
              offsetof(_KQN_TCP_HeaderData_0D02, machineLength) == 64 &&
              offsetof(_KQN_TCP_HeaderData_0D02, zero) == 66 && offsetof(_KQN_TCP_HeaderData_0D02, dataType) == 68 &&
              offsetof(_KQN_TCP_HeaderData_0D02, count) == 69 && offsetof(_KQN_TCP_HeaderData_0D02, timeOffset) == 71);

// From the current layout into an older one. Names go over as C strings cut at their
// capacity; 0x0D02 takes the machine name from Latin-1 into UTF-16 (25 units) and drops
// user, scrambled flag, CRC and digest; the 0x0D04 writer leaves the version bytes zero.
_KQN_TCP_HeaderData_0D05 headerTo0D05(const _KQN_TCP_HeaderData& header);
_KQN_TCP_HeaderData_0D04 headerTo0D04(const _KQN_TCP_HeaderData& header);
_KQN_TCP_HeaderData_0D03 headerTo0D03(const _KQN_TCP_HeaderData& header);
_KQN_TCP_HeaderData_0D02 headerTo0D02(const _KQN_TCP_HeaderData& header);

// The size of a known layout; 0 for any other version.
int headerSizeOfVersion(uint16_t version);

// Takes a header of any known layout (its first two bytes give the version; size bytes
// are there) into the current layout, keeping the source's version word; fields the
// layout lacks are zero. Text lengths are clamped to their capacities. False, with the
// target untouched, for an unknown version or too few bytes.
bool toCurrent(const char* buffer, size_t size, _KQN_TCP_HeaderData& target);

// Writes the header in the layout its version names (the current one for any other
// version, with its version word kept) and returns the number of bytes written; out must
// have room for 214 bytes.
int writeHeaderLayout(const _KQN_TCP_HeaderData& header, char* out);

// The sender's version text "major.minor.build"; build is read as a text of at most its
// four bytes, up to the first zero.
QString headerVersionText(uint8_t verMajor, uint8_t verMinor, const char (&verBuild)[4]);
