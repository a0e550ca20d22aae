#pragma once
// The farm's render clients and cloud connectors as the server last sent them, in the
// server's order: the ClientMulti answer, the list that takes it over, and its sort.

#include "kqClientStatus.h"
#include "kqTime.h"

#include <QString>
#include <array>
#include <compare>
#include <memory>

#pragma pack(push, 4)

// The ClientMulti answer as it travels. About 4 MB: made on the heap only.
struct _ClientMultiAnswer {
    static constexpr quint16 versionWord = 0xC106;
    static constexpr int clientCapacity = 1500;
    static constexpr int connectorCapacity = 30;
    static constexpr int entryCapacity = clientCapacity + connectorCapacity;
    // Order values from this one on name a connector (value - connectorBase).
    static constexpr quint16 connectorBase = 10000;

    quint16 version;
    quint8 carried2[2];
    _kqTime serverTime;
    qint16 entryCount;  // clients and connectors together
    qint16 clientCount;
    qint16 connectorCount;
    quint8 carried18[2];
    _ClientStatus clients[clientCapacity];
    _CloudConnectorStatus connectors[connectorCapacity];
    quint16 order[entryCapacity];  // entry j: client k as k, connector k as 10000 + k

    // Zeroed, with the version word.
    static std::unique_ptr<_ClientMultiAnswer> create();

    _ClientMultiAnswer(const _ClientMultiAnswer&) = delete;
    _ClientMultiAnswer& operator=(const _ClientMultiAnswer&) = default;

private:
    _ClientMultiAnswer();
};

#pragma pack(pop)

static_assert(sizeof(_ClientMultiAnswer) == 4279880);
static_assert(offsetof(_ClientMultiAnswer, serverTime) == 4);
static_assert(offsetof(_ClientMultiAnswer, entryCount) == 12);
static_assert(offsetof(_ClientMultiAnswer, clientCount) == 14);
static_assert(offsetof(_ClientMultiAnswer, connectorCount) == 16);
static_assert(offsetof(_ClientMultiAnswer, clients) == 20);
static_assert(offsetof(_ClientMultiAnswer, connectors) == 1392020);
static_assert(offsetof(_ClientMultiAnswer, order) == 4276820);

// One entry of the list, a client or a connector: its list position, its status head
// and its own slots. What the script views read.
struct _ClientListEntry {
    const qint32* listPosition = nullptr;
    const _ClientStatusBasic* basic = nullptr;
    const _ClientStatusThread* threads = nullptr;
    int threadCount = 0;  // 8 for a client, 1000 for a connector

    // Slot n; null outside the record's slots.
    const _ClientStatusThread* jobThread(int n) const { return n >= 0 && n < threadCount ? threads + n : nullptr; }
    QString clientStatusAsString() const { return ::clientStatusAsString(*basic, threads, threadCount); }
};

// Lives in the connection object; the records (about 4 MB) sit on the heap and stay in
// place for the list's life, so entries handed out stay valid (their content changes
// with the next answer).
class _ClientList {
public:
    static constexpr int clientCapacity = _ClientMultiAnswer::clientCapacity;
    static constexpr int connectorCapacity = _ClientMultiAnswer::connectorCapacity;
    static constexpr int entryCapacity = _ClientMultiAnswer::entryCapacity;

    // Sort columns; any other column sorts by the server's order.
    enum SortColumn {
        scName = 0,
        scServerOrder = 1,
        scStatus = 2,
        scCPU = 4,
        scAvailMemory = 5,
        scLoggedUser = 7,
        scVersion = 8,
        scTempHDD = 9
    };

    enum class Update { rejected, unchanged, changed };

    _ClientList();
    ~_ClientList();
    _ClientList(const _ClientList&) = delete;
    _ClientList& operator=(const _ClientList&) = delete;

    // Every record cleared, every list position -1, no entries, the server's order.
    void initialize();

    // Takes over a ClientMulti answer of `size` bytes. An answer that is short, of
    // another version, has counts outside 0..capacity or an order value at a reachable
    // position that names no client or connector is rejected: the list stays as it was
    // and `error` tells why. Otherwise every record is copied (texts clamped to their
    // capacities); with takeCounts the counts are taken too. `changed` when the counts
    // or the order differ from before; the entry table is rebuilt only then.
    Update copyFromAnswer(const void* answer, qint64 size, bool takeCounts, QString& error);

    int count() const { return entryCount; }
    int clientCount() const { return clients; }
    int connectorCount() const { return connectors; }

    // The entry at a list position; null outside 0..count()-1.
    const _ClientListEntry* at(int position) const;
    // Its status text; empty outside 0..count()-1.
    QString clientStatus(int position) const;

    // Sorts the reachable entries into the sorted table by a column; direction 0
    // ascending, else descending. Equal keys keep the list order (ascending) or its
    // reverse (descending). For the server's order only direction 1 reverses.
    void setSort(int column, int direction);
    void sort();

    int sortColumn() const { return column; }
    int sortDirection() const { return direction; }
    int sortedCount() const { return sorted; }
    // The sorted entries and order values (null and 0 outside 0..sortedCount()-1), and
    // the order value of each list position (0 outside the table).
    const _ClientListEntry* sortedAt(int position) const;
    quint16 sortedOrderValue(int position) const;
    quint16 orderValue(int position) const {
        return position >= 0 && position < entryCapacity ? order[position] : 0;
    }

private:
    struct Records;
    struct AnswerHead;

    void buildDefaultTable();
    void setTableEntry(int position, quint16 orderValue, bool placeEntry);
    QString check(const AnswerHead& head, bool takeCounts) const;
    std::strong_ordering compareKeys(const _ClientListEntry& a, const _ClientListEntry& b) const;

    std::unique_ptr<Records> records;
    int column = scServerOrder;
    int direction = 0;
    qint16 entryCount = 0;
    qint16 clients = 0;
    qint16 connectors = 0;
    qint16 sorted = 0;
    std::array<_ClientListEntry, entryCapacity> table;
    std::array<quint16, entryCapacity> order;
    std::array<_ClientListEntry, entryCapacity> sortedTable;
    std::array<quint16, entryCapacity> sortedOrder;
};
