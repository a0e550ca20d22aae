// Hands a new user list up to three UserList answers, each built here from a compact plan in
// the input (AnswerPlan): the version, a count of users and as many records, one user of the
// list they come from left out or none, the size handed over, text lengths, and a few patches
// over the head, the fixed records or the users. Every record is a pattern that tells which
// user it is, where each of its bytes is and which answer brought it (fillPattern), its texts
// of lengths inside and beyond their capacities. So every count and every field, and a user
// that one answer drops and the next lists again, are a few mutations away from a seed, and a
// failing input fails alone.
//
// What the answer holds is read here on its own (soundAnswer, checkTaken): it is taken
// exactly when its version is the list's, its count is not negative and its size holds the
// head, the three fixed records and the users it counts. A taken answer shows its server
// time, the preset and anonymous records and every user sent, texts clamped, our own record
// as before, and the time it was taken less a second; a refused one leaves all a script
// reads as it was.

#include "fuzzInput.h"
#include "fuzzRecords.h"
#include "kqRecord.h"
#include "kqTime.h"
#include "kqUserList.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// The answer's layout: the version at 0, the server time at 4, the count at 12, the three
// fixed records from 16 and the users after them.
constexpr size_t recordSize = sizeof(_UserSettings);
constexpr size_t serverTimeAt = 4;
constexpr size_t countAt = 12;
constexpr size_t fixedAt = 16;
constexpr int fixedRecords = 3;
constexpr size_t usersAt = fixedAt + fixedRecords * recordSize;
constexpr uint16_t versionWord = 0xC302;
constexpr int maxAnswers = 3;

constexpr FixedText userTexts[] = {
    FixedText::at<decltype(_UserSettings::name)>(offsetof(_UserSettings, name)),
    FixedText::at<decltype(_UserSettings::emailAddress)>(offsetof(_UserSettings, emailAddress)),
    FixedText::at<decltype(_UserSettings::carriedText310)>(offsetof(_UserSettings, carriedText310)),
    FixedText::at<decltype(_UserSettings::mapUNC)>(offsetof(_UserSettings, mapUNC)),
    FixedText::at<decltype(_UserSettings::mapLocal)>(offsetof(_UserSettings, mapLocal)),
    FixedText::at<decltype(_UserSettings::userGroup)>(offsetof(_UserSettings, userGroup)),
    FixedText::at<decltype(_UserSettings::loginUser)>(offsetof(_UserSettings, loginUser)),
    FixedText::at<decltype(_UserSettings::carriedText736)>(offsetof(_UserSettings, carriedText736)),
};

#pragma pack(push, 1)
// One answer, as the input describes it.
struct AnswerPlan {
    uint16_t versionXor;  // XORed into the version word
    uint8_t users;  // users counted and sent (countOf; none for a negative count)
    int16_t sizeOff;      // the size handed over minus the size sent
    uint8_t textLengths;  // moves every text's length (fillRecord)
    FuzzPatch patches[4]; // over the head, the fixed records or the users
    // The users sent are the list's users 0 to users but the one this picks: (dropped - 1) %
    // (users + 1); 0: the last.
    uint8_t dropped;
};
#pragma pack(pop)
static_assert(sizeof(AnswerPlan) == 43);

// The count a plan's byte stands for: as a signed byte, except that -128 and 127 stand for
// the least and the most a count can be. A table, not comparisons, so that the fuzzer's
// comparison hints do not make answers of 32,767 users (a second each) common.
int16_t countOf(const AnswerPlan& plan) {
    static const auto counts = [] {
        std::array<int16_t, 256> table{};
        for (int byte = 0; byte < 256; ++byte) table[size_t(byte)] = int8_t(byte);
        table[0x7F] = INT16_MAX;
        table[0x80] = INT16_MIN;
        return table;
    }();
    return counts[plan.users];
}

// The bytes handed over, exactly as many as the list is told.
struct Answer {
    const char* bytes = nullptr;
    size_t size = 0;
};

Answer answerOf(const AnswerPlan& plan, int answer) {
    static constexpr size_t largest = usersAt + INT16_MAX * recordSize;
    static const HandedMemory built(largest), resized(largest + INT16_MAX);
    const int16_t count = countOf(plan);
    const size_t users = size_t(std::max<int16_t>(count, 0));
    const size_t sent = usersAt + users * recordSize;
    char* const bytes = built.place(sent);
    fillPattern({bytes, fixedAt}, size_t(answer) * 31);
    const uint16_t version = versionWord ^ plan.versionXor;
    std::memcpy(bytes, &version, sizeof version);
    std::memcpy(bytes + countAt, &count, sizeof count);
    const size_t left = plan.dropped == 0 ? users : size_t(plan.dropped - 1) % (users + 1);
    for (size_t r = 0; r < fixedRecords + users; ++r) {
        const size_t user = r < fixedRecords + left ? r : r + 1;
        fillRecord({bytes + fixedAt + r * recordSize, recordSize}, user, answer, userTexts, plan.textLengths);
    }
    for (const FuzzPatch& patch : plan.patches)
        patch.applyTo({{bytes, fixedAt}, {bytes + fixedAt, fixedRecords * recordSize},
                       {bytes + usersAt, users * recordSize}});

    const size_t handed = size_t(std::max<int64_t>(0, int64_t(sent) + plan.sizeOff));
    return {handed == sent ? bytes : resized.copy(bytes, sent, handed), handed};
}

// Whether the list must take the answer, read from its bytes.
bool soundAnswer(const Answer& answer) {
    if (answer.size < sizeof(uint16_t) || kqFieldAt<uint16_t>(answer.bytes, 0) != versionWord) return false;
    if (answer.size < usersAt) return false;
    const int16_t count = kqFieldAt<int16_t>(answer.bytes, countAt);
    return count >= 0 && answer.size >= usersAt + size_t(count) * recordSize;
}

// ---- What the list shows

// Everything a script reads of the list: its times, its count, and the three fixed records
// and the users, by the hash of their bytes (copying up to 32 MB of records for every
// answer would cost more than the answer).
struct Shown {
    uint64_t generation = 0;
    qint64 serverTime = 0;
    qint64 localTime = 0;
    int count = 0;
    std::vector<size_t> records;
    bool operator==(const Shown&) const = default;
};

const _UserSettings* recordShown(const _UserList& list, int r) {
    const _UserSettings* fixed[] = {&list.newUserPreset(), &list.anonymous(), &list.ourUser()};
    return r < fixedRecords ? fixed[r] : list.at(r - fixedRecords);
}

Shown shownOf(const _UserList& list) {
    Shown shown{list.generation(), list.serverTime().seconds, list.localTime().seconds, list.count(), {}};
    for (int r = 0; r < fixedRecords + list.count(); ++r)
        shown.records.push_back(
            std::hash<std::string_view>()({reinterpret_cast<const char*>(recordShown(list, r)), recordSize}));
    return shown;
}

// After the list took the sound answer at a time from `start` to `end`: the answer's server
// time, that time less a second, the answer's count, preset and anonymous records and users,
// texts clamped, and our own record as before.
void checkTaken(const _UserList& list, const Shown& before, const Answer& answer, qint64 start, qint64 end) {
    const int count = kqFieldAt<int16_t>(answer.bytes, countAt);
    if (list.generation() == before.generation ||
        list.serverTime().seconds != kqFieldAt<qint64>(answer.bytes, serverTimeAt) ||
        list.localTime().seconds < start - 1 || list.localTime().seconds > end - 1 || list.count() != count ||
        shownOf(list).records[2] != before.records[2])
        std::abort();
    char expected[recordSize];
    for (int r = 0; r < fixedRecords + count; ++r) {
        if (r == 2) continue;
        std::memcpy(expected, answer.bytes + fixedAt + size_t(r) * recordSize, recordSize);
        clampTexts(expected, userTexts);
        requireSameBytes(recordShown(list, r), expected, recordSize, "userlist: record (0-2 fixed, then users)", r);
    }
}

void offer(_UserList& list, const AnswerPlan& plan, int answer) {
    const Answer bytes = answerOf(plan, answer);
    const Shown before = shownOf(list);
    _kqTime start, end;
    start.setCurrentTime();
    QString error;
    const bool taken = list.takeAnswer(bytes.bytes, int64_t(bytes.size), error);
    end.setCurrentTime();
    if (taken != soundAnswer(bytes) || taken != error.isEmpty()) std::abort();
    if (taken)
        checkTaken(list, before, bytes, start.seconds, end.seconds);
    else if (!(shownOf(list) == before))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _UserList list;
    FuzzInput input(data, size);
    for (int answers = 0; answers < maxAnswers && (answers == 0 || input.left() > 0); ++answers)
        offer(list, input.next<AnswerPlan>(), answers);
    return 0;
}
