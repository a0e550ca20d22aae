/*
 * Reads and rewrites the channel texts in the shared pool, checking every stored start and length
 * against the units in use (used clamped to 7,999) before touching memory. fileName and extension
 * copy a text out, and replace shifts the pool's tail and the later channels' starts by the change
 * of length.
 */
#include "kqChannelPool.h"

#include <algorithm>
#include <cstring>

namespace kqJ {

namespace {

// A count above 100 is capped, so indexes past the arrays are never channels.
bool isChannel(int count, int i) { return i >= 0 && i < std::min(count, _ChannelPool::channelCapacity); }

}  // namespace

// Requires a start at or after `from`, non-negative lengths and an end within the units in use.
bool _ChannelPool::liesInside(int i, int from) const {
    return start[i] >= from && nameLength[i] >= 0 && extensionLength[i] >= 0 &&
           start[i] + nameLength[i] + extensionLength[i] <= usedUnits();
}

_kqString<_ChannelPool::nameCapacity> _ChannelPool::fileName(int count, int i) const {
    _kqString<nameCapacity> name;
    if (!isChannel(count, i) || nameLength[i] < 1 || nameLength[i] > nameCapacity) return name;
    if (start[i] < 0 || start[i] + nameLength[i] > usedUnits()) return name;
    return name.append(units + start[i], nameLength[i]);
}

_kqString<_ChannelPool::extensionCapacity> _ChannelPool::extension(int count, int i) const {
    _kqString<extensionCapacity> ext;
    if (!isChannel(count, i) || extensionLength[i] < 1 || extensionLength[i] > extensionCapacity) return ext;
    // A negative file-name length would put the extension before the pool.
    if (nameLength[i] < 0 || nameLength[i] > nameCapacity) return ext;
    const int position = start[i] + nameLength[i];
    if (start[i] < 0 || position + extensionLength[i] > usedUnits()) return ext;
    return ext.append(units + position, extensionLength[i]);
}

bool _ChannelPool::replace(int count, int i, Part part, const char16_t* text, int length) {
    if (!isChannel(count, i) || length < 0 || (length > 0 && !text) || !liesInside(i, 0)) return false;
    const int channelEnd = start[i] + nameLength[i] + extensionLength[i];
    // Each later channel must start at or after channel i's end, so shifting its start by the
    // change keeps it on its own text.
    for (int later = i + 1; later < std::min(count, channelCapacity); ++later)
        if (!liesInside(later, channelEnd)) return false;

    qint16& storedLength = part == Part::fileName ? nameLength[i] : extensionLength[i];
    const int position = part == Part::fileName ? start[i] : start[i] + nameLength[i];
    const int oldEnd = position + storedLength;
    const int change = length - storedLength;
    const int newUsed = usedUnits() + change;
    // Example: with 7,990 units in use, replacing a 5-unit name with a 15-unit one would need
    // 8,000, so the pool is left as it was.
    if (newUsed > maxUsed) return false;

    // The source and target overlap, hence memmove. Example: at position 10 with an old length of
    // 4 and a new length of 6, the tail at 14 moves to 16, and every later start grows by 2.
    std::memmove(units + position + length, units + oldEnd, sizeof(char16_t) * size_t(usedUnits() - oldEnd));
    if (length > 0) std::memcpy(units + position, text, sizeof(char16_t) * size_t(length));
    storedLength = qint16(length);
    for (int later = i + 1; later < std::min(count, channelCapacity); ++later) start[later] = qint16(start[later] + change);
    used = quint16(newUsed);
    return true;
}

void _ChannelPool::clampUsed() {
    // Reads already clamp through usedUnits; this stores the clamp so `used` itself stays inside
    // the pool.
    if (used > maxUsed) used = maxUsed;
}

}  // namespace kqJ
