/*
 * Formats the connection's records of past exchanges as text or as JSON, and keeps the last ten of
 * them in a ring, newest first. Both forms take their eleven values from recordValues, so timings
 * and sizes read alike in each. A successful record gets three decimals and padded columns; a
 * failed one gets two decimals and no padding. Each exchange opens its record with startRecord,
 * and unused records are left out of both listings.
 */
#include "kqConnectionRecord.h"

#include "kqStringQt.h"

#include <algorithm>

namespace {

// A width of 0 means no padding; fixed(1.5, 3, 6) gives " 1.500", right-aligned in six characters.
QString fixed(double value, int decimals, int width = 0) {
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

// The eleven numbers and the function text of a record, in the order of the texts'
// placeholders %2 to %12: padded for a successful record, plain for a failed one.
std::array<QString, 11> recordValues(const _KQN_ConnectionRecord& record) {
    const bool ok = record.success != 0;
    const int stepDecimals = ok ? 3 : 2;
    // Milliseconds become seconds: 1234 gives "1.234" for a success and "1.23" for a failure. The
    // width applies only to a success.
    const auto seconds = [&](uint16_t ms, int width) { return fixed(ms / 1000.0, stepDecimals, ok ? width : 0); };
    // Bytes become kilobytes with two decimals: 2048 gives " 2.00" padded to 5 for a success, and
    // "2.00" for a failure.
    const auto kilobytes = [&](uint32_t bytes, int width) { return fixed(bytes / 1024.0, 2, ok ? width : 0); };
    return {seconds(record.totalMs, 6),      seconds(record.connectMs, 0),   seconds(record.writeMs, 0),
            seconds(record.headerMs, 0),     seconds(record.readMs, 0),      seconds(record.disconnectMs, 0),
            kilobytes(record.sent, 5),       kilobytes(record.received, 5),  kilobytes(record.memoryAfter, 6),
            kilobytes(record.memoryPeak, 6), record.functionText.toQString()};
}

// One pass over the pattern, so that a value never gets mistaken for a placeholder.
QString filled(const QString& pattern, const _KQN_ConnectionRecord& record) {
    const std::array<QString, 11> v = recordValues(record);
    return pattern.arg(record.time.asStringShort(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
}

}  // namespace

QString _KQN_ConnectionRecord::connectionRecordText() const {
    static const QString succeeded = QStringLiteral(
        "%1      | Time taken: %2s (c%3+w%4+h%5+r%6+d%7)\n"
        "      | Traffic(Kb):  send: %8  received: %9      | Memory(Kb):   after: %10 peak: %11\n"
        "      | Function: %12");
    static const QString failed = QStringLiteral(
        "%1 FAILED       time: %2s (%3+%4+%5+%6+%7)\n"
        "      Traffic Kb send: %8  received: %9      Memory   Kb after: %10 peak: %11\n"
        "      %12");
    // Both patterns use the same placeholders %1 to %12, so a single fill serves either one.
    return filled(success ? succeeded : failed, *this);
}

QString _KQN_ConnectionRecord::connectionRecordJSON() const {
    // "Failed" holds %13. A multi-argument arg fills placeholders in numeric order, not in the
    // order they appear in the text, so it gets the last argument, which is true when success is
    // 0.
    static const QString pattern = QStringLiteral(
        "\"DateTime\":  \"%1\",\n"
        "\"Failed\":  %13,\n"
        "\"TimeTaken\": \"%2s (c%3+w%4+h%5+r%6+d%7)\",\n"
        "\"TrafficSend\":  \"%8\",\n"
        "\"TrafficReceived\":\"%9\",\n"
        "\"MemoryAfter\": \"%10\",\n"
        "\"MemoryPeak\":  \"%11\",\n"
        "\"Function\": \"%12\"\n");
    const std::array<QString, 11> v = recordValues(*this);
    return pattern.arg(time.asStringShort(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                       success ? QStringLiteral("false") : QStringLiteral("true"));
}

_KQN_ConnectionRecord& _KQN_ConnectionRing::startRecord() {
    // Records 0 to 8 move to 1 to 9 and the oldest record drops off. Slot 0 is left moved-from, so
    // it is reset to a fresh record.
    std::shift_right(records.begin(), records.end(), 1);
    records[0] = _KQN_ConnectionRecord();
    return records[0];
}

QString _KQN_ConnectionRing::connectionStats() const {
    QString text = QStringLiteral("Last Connections: \n");
    // The printed index is the record's position in the ring, 0 for the newest. Unused records are
    // skipped, so the numbering can have gaps.
    for (int i = 0; i < size; ++i) {
        if (!records[size_t(i)].isUsed()) continue;
        text += QStringLiteral("  %1: %2\n").arg(i, 2).arg(records[size_t(i)].connectionRecordText());
    }
    return text;
}

QString _KQN_ConnectionRing::connectionStatsJSON() const {
    QString text = QStringLiteral("{\n\"LastConnections\": [\n");
    bool written = false;
    for (int i = 0; i < size; ++i) {
        if (!records[size_t(i)].isUsed()) continue;
        text += QStringLiteral("{ \"idx\":%1, \n").arg(i, 2) + records[size_t(i)].connectionRecordJSON() +
                QStringLiteral("},\n");
        written = true;
    }
    // chop(2) removes the ",\n" after the last object, so the array stays valid JSON. With no used
    // record there is nothing to chop, and the result is an empty array.
    if (written) {
        text.chop(2);
        text += u'\n';
    }
    return text + QStringLiteral("]\n}\n");
}
