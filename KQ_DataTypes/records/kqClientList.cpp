/*
 * Keeps the last ClientMulti answer's records on the heap, a table of entries that point into
 * those records in the server's order, and a sorted copy of that table. copyFromAnswer reads the
 * answer's head from the raw bytes, checks it, copies every record and, only when the counts or
 * the order changed, rebuilds the table through setTableEntry. sort then fills the sorted table
 * from the first entryCount table entries. Because the records never move, pointers held by
 * entries stay valid, and their content refreshes with each answer even when the table is not
 * rebuilt.
 */
#include "kqClientList.h"

#include "kqRecord.h"

#include <algorithm>
#include <compare>
#include <numeric>

_ClientMultiAnswer::_ClientMultiAnswer() {
    // The record is zeroed before the version word is set, so the carried bytes and unused slots
    // are zero too.
    kqZeroRecord(*this);
    version = versionWord;
}

std::unique_ptr<_ClientMultiAnswer> _ClientMultiAnswer::create() {
    // The constructor is private, so std::make_unique cannot call it; the object is created with
    // new here instead.
    return std::unique_ptr<_ClientMultiAnswer>(new _ClientMultiAnswer);
}

#pragma pack(push, 4)
// Mirrors the answer's record arrays, with a list position beside each status; setTableEntry fills
// that position and otherwise it stays -1.
struct _ClientList::Records {
    struct ConnectorEntry {
        qint32 listPosition;
        _CloudConnectorStatus status;
    };
    struct ClientEntry {
        qint32 listPosition;
        _ClientStatus status;
    };
    ConnectorEntry connectors[connectorCapacity];
    ClientEntry clients[clientCapacity];

    static_assert(sizeof(ConnectorEntry) == 96164 && sizeof(ClientEntry) == 932);
};
#pragma pack(pop)

namespace {

using Answer = _ClientMultiAnswer;

// Values 0..1499 name clients and 10000..10029 name connectors. Example: 10005 is connector 5,
// while 1500 or 10030 names nothing.
bool namesRecord(quint16 value) {
    return value < Answer::clientCapacity ||
           (value >= Answer::connectorBase && value < Answer::connectorBase + Answer::connectorCapacity);
}

template <class Entry>
_ClientListEntry entryOf(const Entry& entry) {
    return {&entry.listPosition, &entry.status.basic, entry.status.threads, entry.status.threadCount};
}

// Every record of the answer, whatever the counts, with its texts clamped.
template <class Entry, size_t N>
void takeRecords(Entry (&entries)[N], const unsigned char* from) {
    for (Entry& entry : entries) {
        // The answer holds the statuses back to back, while each entry here also holds a list
        // position, so they are copied one at a time as `from` advances by one status.
        std::memcpy(static_cast<void*>(&entry.status), from, sizeof entry.status);
        // The lengths are clamped so that later text reads, such as compareTexts, stay within each
        // field's capacity.
        entry.status.basic.clampLengths();
        from += sizeof entry.status;
    }
}

template <class Text>
std::strong_ordering compareTexts(const Text& a, const Text& b) {
    // Compares unit by unit up to each stored length; a text that is a prefix of the other sorts
    // first.
    return std::lexicographical_compare_three_way(
        a.data(), a.data() + a.length, b.data(), b.data() + b.length,
        [](auto x, auto y) { return kqFixedText::value(x) <=> kqFixedText::value(y); });
}

}  // namespace

_ClientList::_ClientList() : records(new Records) { initialize(); }

_ClientList::~_ClientList() = default;

void _ClientList::initialize() {
    for (auto& entry : records->connectors) {
        entry.status.clear();
        entry.listPosition = -1;
    }
    for (auto& entry : records->clients) {
        entry.status.clear();
        entry.listPosition = -1;
    }
    entryCount = clients = connectors = sorted = 0;
    column = scServerOrder;
    direction = 0;
    // With both counts at 0 after the reset, the default table is clients 0..1499 followed by
    // connectors 10000..10029.
    buildDefaultTable();
}

// Clients 0..c-1, connectors 0..n-1, then the remaining clients and connectors. The
// entries keep their list positions (-1 until an answer places them).
void _ClientList::buildDefaultTable() {
    int position = 0;
    const auto add = [&](int first, int last, quint16 base) {
        for (int i = first; i < last; ++i) setTableEntry(position++, quint16(base + i), false);
    };
    add(0, clients, 0);
    add(0, connectors, Answer::connectorBase);
    add(clients, clientCapacity, 0);
    add(connectors, connectorCapacity, Answer::connectorBase);
}

// A value that names no record (allowed only past the entry count) gives an empty
// entry, which no accessor hands out.
void _ClientList::setTableEntry(int position, quint16 value, bool placeEntry) {
    order[position] = value;
    const auto point = [&](auto& entry) {
        // The default table passes false here, so list positions stay -1 until an answer places
        // them.
        if (placeEntry) entry.listPosition = position;
        table[position] = entryOf(entry);
    };
    if (!namesRecord(value))
        table[position] = {};
    else if (value < Answer::connectorBase)
        point(records->clients[value]);
    else
        point(records->connectors[value - Answer::connectorBase]);
}

// What decides whether an answer is taken: read from its bytes before anything is used.
struct _ClientList::AnswerHead {
    quint16 version = 0;
    qint16 entryCount = 0;
    qint16 clientCount = 0;
    qint16 connectorCount = 0;
    std::array<quint16, entryCapacity> order{};

    explicit AnswerHead(const void* bytes) {
        // Only these fields are read from the bytes, so the checks can run before any record is
        // copied.
        version = kqFieldAt<quint16>(bytes, offsetof(Answer, version));
        entryCount = kqFieldAt<qint16>(bytes, offsetof(Answer, entryCount));
        clientCount = kqFieldAt<qint16>(bytes, offsetof(Answer, clientCount));
        connectorCount = kqFieldAt<qint16>(bytes, offsetof(Answer, connectorCount));
        order = kqFieldAt<decltype(order)>(bytes, offsetof(Answer, order));
    }
};

QString _ClientList::check(const AnswerHead& head, bool takeCounts) const {
    if (head.version != Answer::versionWord) return QStringLiteral("clientGetList: Incompatible kqServer version");
    if (head.entryCount < 0 || head.entryCount > entryCapacity || head.clientCount < 0 ||
        head.clientCount > clientCapacity || head.connectorCount < 0 || head.connectorCount > connectorCapacity)
        return QStringLiteral("clientGetList: kqServer sent a client list with invalid counts "
                              "(%1 entries, %2 clients, %3 cloud connectors)")
            .arg(head.entryCount)
            .arg(head.clientCount)
            .arg(head.connectorCount);
    // Without takeCounts, the current entry count decides which positions at() hands out, so only
    // those order values must name a record.
    const int reachable = takeCounts ? head.entryCount : entryCount;
    for (int j = 0; j < reachable; ++j)
        if (!namesRecord(head.order[j]))
            return QStringLiteral("clientGetList: kqServer sent a client list whose entry %1 names no client (%2)")
                .arg(j)
                .arg(head.order[j]);
    return QString();
}

_ClientList::Update _ClientList::copyFromAnswer(const void* answer, qint64 size, bool takeCounts, QString& error) {
    // Anything shorter than a whole answer is refused before any field is read.
    if (!answer || size < qint64(sizeof(Answer))) {
        error = QStringLiteral("clientGetList: kqServer returned wrong data");
        return Update::rejected;
    }
    const AnswerHead head(answer);
    error = check(head, takeCounts);
    if (!error.isEmpty()) return Update::rejected;

    bool changed = false;
    if (takeCounts) {
        changed = entryCount != head.entryCount || clients != head.clientCount;
        entryCount = head.entryCount;
        clients = head.clientCount;
        connectors = head.connectorCount;
        // The sorted count is reset because the old sorted table may reach past the new count;
        // sortedAt hands out nothing until sort runs again.
        sorted = 0;
    }

    const auto* bytes = static_cast<const unsigned char*>(answer);
    // Records are copied even when the answer turns out unchanged, so entries that already point
    // at them show the new status.
    takeRecords(records->clients, bytes + offsetof(Answer, clients));
    takeRecords(records->connectors, bytes + offsetof(Answer, connectors));

    if (head.order != order) changed = true;
    if (!changed) return Update::unchanged;
    // All 1,530 positions are rebuilt, including those past the count. A record named at two
    // positions keeps the later one as its list position.
    for (int j = 0; j < entryCapacity; ++j) setTableEntry(j, head.order[j], true);
    return Update::changed;
}

const _ClientListEntry* _ClientList::at(int position) const {
    return position >= 0 && position < entryCount ? &table[position] : nullptr;
}

QString _ClientList::clientStatus(int position) const {
    const _ClientListEntry* entry = at(position);
    return entry ? entry->clientStatusAsString() : QString();
}

const _ClientListEntry* _ClientList::sortedAt(int position) const {
    return position >= 0 && position < sorted ? &sortedTable[position] : nullptr;
}

quint16 _ClientList::sortedOrderValue(int position) const {
    return position >= 0 && position < sorted ? sortedOrder[position] : 0;
}

void _ClientList::setSort(int sortColumn, int sortDirection) {
    column = sortColumn;
    direction = sortDirection;
    sort();
}

std::strong_ordering _ClientList::compareKeys(const _ClientListEntry& a, const _ClientListEntry& b) const {
    switch (column) {
        case scName:
            return compareTexts(a.basic->name, b.basic->name);
        case scStatus:
            // Status compares by the first slot's client status, read as an unsigned byte.
            return quint8(a.threads[0].clientStatus) <=> quint8(b.threads[0].clientStatus);
        case scCPU:
            return a.basic->CPU_Usage <=> b.basic->CPU_Usage;
        case scAvailMemory:
            return a.threads[0].availMemoryMB <=> b.threads[0].availMemoryMB;
        case scLoggedUser:
            return compareTexts(a.basic->loggedUser, b.basic->loggedUser);
        case scVersion:
            return compareTexts(a.basic->version, b.basic->version);
        case scTempHDD:
            return quint8(a.basic->tempHDD) <=> quint8(b.basic->tempHDD);
    }
    return std::strong_ordering::equal;
}

void _ClientList::sort() {
    const int m = entryCount;
    sorted = qint16(m);
    if (m == 0) return;
    static constexpr int keyedColumns[] = {scName, scStatus, scCPU, scAvailMemory, scLoggedUser, scVersion, scTempHDD};
    // An unknown column is stored as scServerOrder, so sortColumn afterwards reports the order
    // actually used.
    if (std::find(std::begin(keyedColumns), std::end(keyedColumns), column) == std::end(keyedColumns))
        column = scServerOrder;

    std::array<qint16, entryCapacity> scratch;
    std::iota(scratch.begin(), scratch.begin() + m, qint16(0));
    if (column == scServerOrder) {
        // Only direction 1 reverses here, while any nonzero direction makes a keyed sort
        // descending.
        if (direction == 1) std::reverse(scratch.begin(), scratch.begin() + m);
    } else {
        // Equal keys fall back to the list position, so the order is total.
        const bool descending = direction != 0;
        std::sort(scratch.begin(), scratch.begin() + m, [&](qint16 x, qint16 y) {
            const std::strong_ordering byKey = compareKeys(table[x], table[y]);
            // Example: two entries with equal CPU at positions 2 and 5 come out as 2 then 5
            // ascending, and 5 then 2 descending.
            const std::strong_ordering ordering = byKey != 0 ? byKey : x <=> y;
            return descending ? ordering > 0 : ordering < 0;
        });
    }
    for (int j = 0; j < m; ++j) {
        // The sorted order values come from `order` at the same positions, so each one stays
        // paired with its sorted entry.
        sortedTable[j] = table[scratch[j]];
        sortedOrder[j] = order[scratch[j]];
    }
}
