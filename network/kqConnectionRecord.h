#pragma once
// What the connection remembers of one exchange with the farm server, and the text and
// JSON forms of its last ten exchanges.

#include "kqString.h"
#include "kqTime.h"

#include <QString>
#include <array>
#include <cstdint>

struct _KQN_ConnectionRecord {
    // Timings are kept in 16 bits: one minute is the largest value shown.
    static constexpr int msCap = 60000;

    _kqTime time;  // start of the exchange less one second; 0: the record is unused
    uint16_t connectMs = 0;
    uint16_t writeMs = 0;
    uint16_t headerMs = 0;
    uint16_t readMs = 0;
    uint16_t disconnectMs = 0;
    uint16_t totalMs = 0;
    uint32_t sent = 0;      // data bytes handed to the request, before compression
    uint32_t received = 0;  // 214 for an answer header, plus its sizeWire when its data was read
    uint32_t memoryAfter = 0;
    uint32_t memoryPeak = 0;
    uint8_t success = 0;
    _kqString<50> functionText;

    bool isUsed() const { return time.seconds != 0; }
    static uint16_t cappedMs(int ms) { return uint16_t(ms < 0 ? 0 : (ms > msCap ? msCap : ms)); }

    QString connectionRecordText() const;
    // The record's fields as JSON members (without braces); the function text goes in
    // as it is: it is always one of the connection's own texts.
    QString connectionRecordJSON() const;
};

// The last ten exchanges, newest first.
class _KQN_ConnectionRing {
public:
    static constexpr int size = 10;

    // Drops the oldest record and returns the new, cleared newest one.
    _KQN_ConnectionRecord& startRecord();

    _KQN_ConnectionRecord& newest() { return records[0]; }
    const _KQN_ConnectionRecord& at(int index) const { return records[size_t(index)]; }

    // "Last Connections: \n" and one line block per used record.
    QString connectionStats() const;
    QString connectionStatsJSON() const;

private:
    std::array<_KQN_ConnectionRecord, size> records;
};
