/*
 * Lays out the farm-wide info record byte for byte. The static_asserts pin every size and offset
 * of the packed layout. _GlobalInfo holds three _GlobalInfoList tables of 150 named entries each,
 * then one _GlobalInfoBlock of 100 entries. Carried and padding fields are kept as raw bytes so
 * the layout stays whole.
 */
#pragma once
// Farm-wide information from the server: its time, wake-on-LAN and render-segment
// figures, and tables that only the server interprets (carried unchanged).

#include "kqString.h"
#include "kqTime.h"

#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 4)

struct _GlobalInfoListEntry {
    qint32 carried0;
    quint16 carried4;
    quint8 carried6;
    quint8 carried7;
    // From offset 8 up to carried114 at 114, this text takes 106 bytes.
    _kqString<50> name;
    quint16 carried114;
};

struct _GlobalInfoList {
    static constexpr int entryCount = 150;

    // 150 entries of 116 bytes make 17400 bytes, so carriedTotal follows at 17400.
    _GlobalInfoListEntry entries[entryCount];
    quint32 carriedTotal;
    quint32 carried17404;

    _GlobalInfoList();
    void clampLengths();
};

struct _GlobalInfoBlockEntry {
    _kqString<25> carriedText0;
    _kqString<25> carriedText56;
    quint16 carried112[5];
    quint8 carried122[8];
    // The padding is explicit so that carried132 lands at offset 132.
    quint8 padding130[2];
    quint32 carried132[4];
    // 24 byte pairs fill offsets 148 to 196, the end of the entry.
    quint8 carried148[24][2];
};

struct _GlobalInfoBlock {
    static constexpr int entryCount = 100;

    _GlobalInfoBlockEntry entries[entryCount];
    // 100 entries of 196 bytes end at 19600, where this field sits.
    quint16 carried19600;
    quint8 padding19602[2];
    _kqTime carriedTime;

    _GlobalInfoBlock();
    void clampLengths();
};

struct _GlobalInfo {
    static constexpr quint16 versionWord = 0xC503;

    quint16 version;
    // Every padding field in this record is explicit, so each field sits where the asserts say
    // under pack 4.
    quint8 padding2[2];
    _kqTime time;  // server time
    qint16 WOlAble;
    quint8 padding14[2];
    float totalClientNeed;
    _kqTime LastWOLExecute;
    quint16 RenderSegmentsDone;
    quint8 padding30[2];
    quint32 RenderSegmentsTime;
    quint32 carried36;
    // Three lists from offset 40 end at 40 + 3 * 17408 = 52264, where carried52264 begins.
    _GlobalInfoList lists[3];
    quint8 carried52264[1600];
    // 52264 + 1600 = 53864 is the block's offset, and 53864 + 19612 = 73476 is the record's size.
    _GlobalInfoBlock block;

    // Zeroed, with the version word and the current time.
    _GlobalInfo();

    // For a record taken from the wire: every text inside its capacity.
    void clampLengths();
};

#pragma pack(pop)

// Any change to a field's type or order fails these asserts instead of shifting the layout.
static_assert(sizeof(_GlobalInfoListEntry) == 116 && offsetof(_GlobalInfoListEntry, name) == 8 &&
              offsetof(_GlobalInfoListEntry, carried114) == 114);
static_assert(sizeof(_GlobalInfoList) == 17408 && offsetof(_GlobalInfoList, carriedTotal) == 17400);
static_assert(sizeof(_GlobalInfoBlockEntry) == 196);
static_assert(offsetof(_GlobalInfoBlockEntry, carriedText56) == 56 && offsetof(_GlobalInfoBlockEntry, carried112) == 112 &&
              offsetof(_GlobalInfoBlockEntry, carried122) == 122 && offsetof(_GlobalInfoBlockEntry, carried132) == 132 &&
              offsetof(_GlobalInfoBlockEntry, carried148) == 148);
static_assert(sizeof(_GlobalInfoBlock) == 19612 && offsetof(_GlobalInfoBlock, carried19600) == 19600 &&
              offsetof(_GlobalInfoBlock, carriedTime) == 19604);

static_assert(sizeof(_GlobalInfo) == 73476);
static_assert(offsetof(_GlobalInfo, time) == 4);
static_assert(offsetof(_GlobalInfo, WOlAble) == 12);
static_assert(offsetof(_GlobalInfo, totalClientNeed) == 16);
static_assert(offsetof(_GlobalInfo, LastWOLExecute) == 20);
static_assert(offsetof(_GlobalInfo, RenderSegmentsDone) == 28);
static_assert(offsetof(_GlobalInfo, RenderSegmentsTime) == 32);
static_assert(offsetof(_GlobalInfo, carried36) == 36);
static_assert(offsetof(_GlobalInfo, lists) == 40);
static_assert(offsetof(_GlobalInfo, lists) + sizeof(_GlobalInfoList) == 17448);
static_assert(offsetof(_GlobalInfo, lists) + 2 * sizeof(_GlobalInfoList) == 34856);
static_assert(offsetof(_GlobalInfo, carried52264) == 52264);
static_assert(offsetof(_GlobalInfo, block) == 53864);
