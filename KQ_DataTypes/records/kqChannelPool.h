#pragma once
// The extra output channels of a job: for each of up to 100 channels a file name and
// an extension, kept without terminators in one shared pool of UTF-16 units. Channel
// i's file name starts at start[i] and its extension follows it directly; channels
// follow each other in index order.
//
// The channel count lives in the job record beside the pool and is passed in. Counts,
// starts, lengths and the used length come from the farm server: every operation
// checks them against the pool and leaves what it cannot place alone.

#include "kqString.h"

#include <QtGlobal>
#include <cstddef>

namespace kqJ {

#pragma pack(push, 4)

struct _ChannelPool {
    static constexpr int channelCapacity = 100;
    static constexpr int unitCapacity = 8000;
    static constexpr int maxUsed = 7999;  // units in use at most
    static constexpr int nameCapacity = 500;
    static constexpr int extensionCapacity = 25;

    enum class Part { fileName, extension };

    qint16 start[channelCapacity];  // position of the channel's file name in the pool
    qint16 nameLength[channelCapacity];
    qint16 extensionLength[channelCapacity];
    char16_t units[unitCapacity];
    quint16 used;

    // Empty when i is not a channel, the stored length is not 1..500 (1..25 for the
    // extension) or the text does not lie inside the units used.
    _kqString<nameCapacity> fileName(int count, int i) const;
    _kqString<extensionCapacity> extension(int count, int i) const;

    // Replaces one text of channel i, moving every later text and start by the change
    // of length. False, and the pool unchanged, when i is not a channel, when the
    // channel's or a later channel's texts do not lie in order inside the units used,
    // or when the pool would pass 7,999 units. An empty text is stored as empty.
    bool replace(int count, int i, Part part, const char16_t* text, int length);

    // For a pool from outside: the used length inside the pool's room.
    void clampUsed();

private:
    int usedUnits() const { return used > maxUsed ? maxUsed : used; }
    // Channel i's texts lie inside the units used, from `from` on.
    bool liesInside(int i, int from) const;
};

#pragma pack(pop)

static_assert(sizeof(_ChannelPool) == 16602);
static_assert(offsetof(_ChannelPool, nameLength) == 200 && offsetof(_ChannelPool, extensionLength) == 400 &&
              offsetof(_ChannelPool, units) == 600 && offsetof(_ChannelPool, used) == 16600);

}  // namespace kqJ
