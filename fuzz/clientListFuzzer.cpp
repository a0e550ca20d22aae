// Hands a client list, cleared for every input, up to three ClientMulti answers, each built
// here from a compact plan in the input (AnswerPlan): the version, the counts, whether the
// list takes them, the order (the clients counted, turned, one of them dropped for the first
// not counted or none, then the connectors counted, then the rest), the size handed over,
// text lengths, the status of every job slot, and a few patches over the head, the client
// records, the connector records or the order; and whether the answer is offered once more
// after it with the client it dropped listed again. Every record is a pattern that tells where
// each of its bytes is and which answer brought it (fillPattern), its texts of lengths inside
// and beyond their capacities. So every count, order value and field, and a client that one
// answer drops and a later one lists again, are a few mutations away from a seed, and a
// failing input fails alone. Every other input changes one choice of one answer alone
// (mutatePlans): the client it drops, whether it lists it again, whether the list takes its
// counts, or its slots' status; so a client dropped and listed again is common among the few
// inputs a second that answers of 4 MB allow.
//
// What the answer holds is read here on its own (soundAnswer, checkTaken): it is taken
// exactly when it is whole, its version is the list's, its counts are inside the
// capacities and each position the list will show names a client or a connector. A taken
// answer shows the counts (when the list takes them), the order, and at each position the
// record it names, texts clamped; a refused one leaves all the list shows as it was. The
// sorted table holds the list's entries, each once.

#include "fuzzInput.h"
#include "fuzzRecords.h"
#include "kqRecord.h"
#include "records/kqClientList.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The answer's layout: the version at 0, the three counts at 12, the client records from
// 20, the connector records after them, then the order, one value for every position.
constexpr size_t answerSize = sizeof(_ClientMultiAnswer);
constexpr size_t countsAt = 12;
constexpr size_t clientsAt = 20;
constexpr int clientCapacity = 1500;
constexpr int connectorCapacity = 30;
constexpr int positions = clientCapacity + connectorCapacity;
constexpr size_t headSize = 160;
constexpr size_t slotSize = 96;
constexpr int clientSlots = 8;
constexpr int connectorSlots = 1000;
constexpr size_t clientSize = headSize + clientSlots * slotSize;
constexpr size_t connectorSize = headSize + connectorSlots * slotSize;
constexpr size_t connectorsAt = clientsAt + clientCapacity * clientSize;
constexpr size_t orderAt = connectorsAt + connectorCapacity * connectorSize;
constexpr uint16_t versionWord = 0xC106;
constexpr uint16_t connectorBase = 10000;
constexpr int maxAnswers = 3;
static_assert(orderAt + positions * sizeof(uint16_t) == answerSize);

constexpr FixedText statusTexts[] = {
    FixedText::at<decltype(_ClientStatusBasic::name)>(offsetof(_ClientStatusBasic, name)),
    FixedText::at<decltype(_ClientStatusBasic::version)>(offsetof(_ClientStatusBasic, version)),
    FixedText::at<decltype(_ClientStatusBasic::loggedUser)>(offsetof(_ClientStatusBasic, loggedUser)),
};

#pragma pack(push, 1)
// One answer, as the input describes it.
struct AnswerPlan {
    enum Flags : uint8_t { takeCounts = 1 };

    uint8_t flags;
    uint16_t versionXor;  // XORed into the version word
    int16_t clientCount;
    int16_t connectorCount;
    int16_t entryOff;     // the entry count minus the clients and connectors counted
    uint8_t turn;         // the counted clients' order turned by this many positions
    int8_t sizeOff;       // the size handed over minus the answer's
    uint8_t textLengths;  // moves every text's length (fillRecord)
    uint8_t sortColumn;
    uint8_t sortDirection;
    FuzzPatch patches[4];  // over the head, the client records, the connector records or the order
    // The counted client (dropped - 1) % clients, once turned, changes places with the first
    // client not counted; 0: none.
    uint8_t dropped;
    // With bit 0 the answer is offered once more right after it, alike but for the drop: the
    // client it dropped is listed again in its place, every record of a later answer's pattern.
    uint8_t relisted;
    // The status of every job slot: the ClientStatusList code threadStatus % 32 - 1 (30: one
    // past the last); 0: the pattern's.
    uint8_t threadStatus;
};
#pragma pack(pop)
static_assert(sizeof(AnswerPlan) == 53);

// The bytes handed over, exactly as many as the list is told.
struct Answer {
    const char* bytes = nullptr;
    size_t size = 0;
};

// A status record of the pattern, of its kind, with a few slots in use, each of the plan's
// status: the status text of an entry is made of a text for each slot in use, which for a
// connector read as a client is up to a thousand (a patch still makes one).
void fillStatus(std::span<char> record, size_t place, int answer, const AnswerPlan& plan) {
    fillRecord(record, place, answer, statusTexts, plan.textLengths);
    const uint8_t kind = record.size() == clientSize ? 0x80 : 0;
    const auto inUse = uint16_t(place % 10);
    std::memcpy(record.data() + offsetof(_ClientStatusBasic, kindFlags), &kind, sizeof kind);
    std::memcpy(record.data() + offsetof(_ClientStatusBasic, maxJobThreads), &inUse, sizeof inUse);
    if (plan.threadStatus % 32 == 0) return;
    for (size_t at = headSize + offsetof(_ClientStatusThread, clientStatus); at < record.size(); at += slotSize)
        record[at] = char(plan.threadStatus % 32 - 1);
}

// The clients counted (turned, one dropped as the plan asks), then the connectors counted,
// then the other clients and connectors: every record once.
void fillOrder(char* order, const AnswerPlan& plan) {
    const int clients = std::clamp<int>(plan.clientCount, 0, clientCapacity);
    const int connectors = std::clamp<int>(plan.connectorCount, 0, connectorCapacity);
    std::vector<uint16_t> values;
    values.reserve(positions);
    for (int k = 0; k < clients; ++k) values.push_back(uint16_t((k + plan.turn) % clients));
    for (int k = 0; k < connectors; ++k) values.push_back(uint16_t(connectorBase + k));
    const size_t firstNotCounted = values.size();
    for (int k = clients; k < clientCapacity; ++k) values.push_back(uint16_t(k));
    for (int k = connectors; k < connectorCapacity; ++k) values.push_back(uint16_t(connectorBase + k));
    if (plan.dropped != 0 && clients > 0 && clients < clientCapacity)
        std::swap(values[size_t(plan.dropped - 1) % size_t(clients)], values[firstNotCounted]);
    std::memcpy(order, values.data(), values.size() * sizeof values[0]);
}

Answer answerOf(const AnswerPlan& plan, int answer) {
    static const HandedMemory built(answerSize), resized(answerSize + INT8_MAX);
    char* const bytes = built.place(answerSize);
    fillPattern({bytes, clientsAt}, size_t(answer) * 31);
    const uint16_t version = versionWord ^ plan.versionXor;
    const int16_t counts[] = {int16_t(plan.clientCount + plan.connectorCount + plan.entryOff), plan.clientCount,
                              plan.connectorCount};
    std::memcpy(bytes, &version, sizeof version);
    std::memcpy(bytes + countsAt, counts, sizeof counts);
    for (size_t k = 0; k < clientCapacity; ++k)
        fillStatus({bytes + clientsAt + k * clientSize, clientSize}, k, answer, plan);
    for (size_t k = 0; k < connectorCapacity; ++k)
        fillStatus({bytes + connectorsAt + k * connectorSize, connectorSize}, clientCapacity + k, answer, plan);
    fillOrder(bytes + orderAt, plan);
    for (const FuzzPatch& patch : plan.patches)
        patch.applyTo({{bytes, clientsAt},
                       {bytes + clientsAt, connectorsAt - clientsAt},
                       {bytes + connectorsAt, orderAt - connectorsAt},
                       {bytes + orderAt, answerSize - orderAt}});
    const size_t handed = answerSize + size_t(ptrdiff_t(plan.sizeOff));
    return {handed == answerSize ? bytes : resized.copy(bytes, answerSize, handed), handed};
}

// ---- What the list shows

// Everything the list shows: its counts, the order value of every position, and at each
// position it shows the record there, by its slot count and the hash of its bytes (copying
// up to 4 MB of records for every answer would cost more than the answer).
struct Shown {
    int count = 0, clients = 0, connectors = 0;
    std::vector<uint16_t> order;
    std::vector<std::pair<int, size_t>> entries;
    bool operator==(const Shown&) const = default;
};

std::span<const char> recordOf(const _ClientListEntry& entry) {
    const auto* record = reinterpret_cast<const char*>(entry.basic);
    if (reinterpret_cast<const char*>(entry.threads) != record + headSize) std::abort();
    return {record, headSize + size_t(entry.threadCount) * slotSize};
}

Shown shownOf(const _ClientList& list) {
    Shown shown{list.count(), list.clientCount(), list.connectorCount(), {}, {}};
    for (int j = 0; j < positions; ++j) shown.order.push_back(list.orderValue(j));
    for (int j = 0; j < list.count(); ++j) {
        const std::span<const char> record = recordOf(*list.at(j));
        const size_t hash = std::hash<std::string_view>()({record.data(), record.size()});
        shown.entries.emplace_back(list.at(j)->threadCount, hash);
    }
    return shown;
}

bool namesRecord(uint16_t value) {
    return value < clientCapacity || (value >= connectorBase && value < connectorBase + connectorCapacity);
}

// Whether the list must take the answer, read from its bytes: whole, of the list's
// version, counts inside the capacities, and every position it will show naming a record.
bool soundAnswer(const Answer& answer, const AnswerPlan& plan, const Shown& before) {
    if (answer.size < answerSize || kqFieldAt<uint16_t>(answer.bytes, 0) != versionWord) return false;
    const auto count = [&](int k) { return kqFieldAt<int16_t>(answer.bytes, countsAt + 2 * size_t(k)); };
    if (count(0) < 0 || count(0) > positions || count(1) < 0 || count(1) > clientCapacity || count(2) < 0 ||
        count(2) > connectorCapacity)
        return false;
    const int shown = plan.flags & AnswerPlan::takeCounts ? count(0) : before.count;
    for (int j = 0; j < shown; ++j)
        if (!namesRecord(kqFieldAt<uint16_t>(answer.bytes, orderAt + 2 * size_t(j)))) return false;
    return true;
}

// After the list took the sound answer: its counts (the answer's when the list takes them),
// the answer's order, and at each position the list shows, the record the order names
// there, texts clamped.
void checkTaken(const _ClientList& list, const Shown& before, const Answer& answer, const AnswerPlan& plan) {
    const bool countsTaken = plan.flags & AnswerPlan::takeCounts;
    const auto countAt = [&](int k, int kept) {
        return countsTaken ? int(kqFieldAt<int16_t>(answer.bytes, countsAt + 2 * size_t(k))) : kept;
    };
    if (list.count() != countAt(0, before.count) || list.clientCount() != countAt(1, before.clients) ||
        list.connectorCount() != countAt(2, before.connectors))
        std::abort();
    static const std::unique_ptr<char[]> expected(new char[connectorSize]);
    for (int j = 0; j < positions; ++j) {
        const auto value = kqFieldAt<uint16_t>(answer.bytes, orderAt + 2 * size_t(j));
        if (list.orderValue(j) != value) std::abort();
        if (j >= list.count()) continue;
        const bool client = value < clientCapacity;
        const size_t at =
            client ? clientsAt + value * clientSize : connectorsAt + (value - connectorBase) * connectorSize;
        const std::span<const char> record = recordOf(*list.at(j));
        if (list.at(j)->threadCount != (client ? clientSlots : connectorSlots)) std::abort();
        std::memcpy(expected.get(), answer.bytes + at, record.size());
        clampTexts(expected.get(), statusTexts);
        requireSameBytes(record.data(), expected.get(), record.size(), "clientlist: the record at position", j);
    }
}

// The sorted table holds the list's entries, each once.
void checkSort(_ClientList& list, const AnswerPlan& plan) {
    list.setSort(plan.sortColumn % 11, plan.sortDirection % 3);
    if (list.sortedCount() != list.count()) std::abort();
    std::vector<const _ClientStatusBasic*> listed, sorted;
    for (int j = 0; j < list.count(); ++j) {
        listed.push_back(list.at(j)->basic);
        sorted.push_back(list.sortedAt(j)->basic);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    if (listed != sorted) std::abort();
}

void offer(_ClientList& list, const AnswerPlan& plan, int answer) {
    const Answer bytes = answerOf(plan, answer);
    const Shown before = shownOf(list);
    QString error;
    const bool taken = list.copyFromAnswer(bytes.bytes, qint64(bytes.size), plan.flags & AnswerPlan::takeCounts,
                                           error) != _ClientList::Update::rejected;
    if (taken != soundAnswer(bytes, plan, before) || taken != error.isEmpty()) std::abort();
    if (taken)
        checkTaken(list, before, bytes, plan);
    else if (!(shownOf(list) == before))
        std::abort();
    checkSort(list, plan);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    static constexpr PlanField fields[] = {
        {offsetof(AnswerPlan, dropped), 1, PlanField::drawn, 0, 2},
        {offsetof(AnswerPlan, relisted), 1, PlanField::flip, 0x01, 2},
        {offsetof(AnswerPlan, flags), 1, PlanField::flip, AnswerPlan::takeCounts},
        {offsetof(AnswerPlan, threadStatus), 1},
    };
    return mutatePlans(data, size, maxSize, seed, {0, sizeof(AnswerPlan), maxAnswers}, sizeof(AnswerPlan), fields);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Cleared as a new list is: making its 4 MB anew would cost more than the input.
    static _ClientList list;
    list.initialize();
    FuzzInput input(data, size);
    // Each answer's records of a pattern of their own, its relisting's too.
    for (int answers = 0; answers < maxAnswers && (answers == 0 || input.left() > 0); ++answers) {
        AnswerPlan plan = input.next<AnswerPlan>();
        offer(list, plan, 2 * answers);
        if (!(plan.relisted & 1)) continue;
        plan.dropped = 0;
        offer(list, plan, 2 * answers + 1);
    }
    // The status texts of the list the input left (each made of a text per slot in use:
    // made after every answer, they would cost more than the rest).
    for (int j = -1; j <= list.count(); ++j) list.clientStatus(j);
    return 0;
}
