// Hands a new user list up to three UserList answers, each built here from a compact plan in
// the input (AnswerPlan): the version, a count of users and as many records, the size handed
// over, text lengths, and a few patches over the head, the fixed records or the users. Every
// record is a pattern that tells where each of its bytes is and which answer brought it
// (fillPattern), its texts of lengths inside and beyond their capacities. So every count and
// every field is a few mutations away from a seed, and a failing input fails alone.
//
// What the answer holds is read here on its own (soundAnswer, expectedAfter): it is taken
// exactly when its version is the list's, its count is not negative and its size holds the
// head, the three fixed records and the users it counts. A taken answer shows its server
// time, the preset and anonymous records and every user sent, texts clamped, our own record
// as before, and the time it was taken less a second; a refused one leaves all a script reads as it was.

#include "fuzzInput.h"
#include "fuzzRecords.h"
#include "kqRecord.h"
#include "kqTime.h"
#include "kqUserList.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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
};
#pragma pack(pop)
static_assert(sizeof(AnswerPlan) == 42);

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
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

Answer answerOf(const AnswerPlan& plan, int answer) {
    const int16_t count = countOf(plan);
    const size_t users = size_t(std::max<int16_t>(count, 0));
    const size_t sent = usersAt + users * recordSize;
    std::unique_ptr<char[]> built(new char[sent]);
    fillPattern({built.get(), fixedAt}, size_t(answer) * 31);
    const uint16_t version = versionWord ^ plan.versionXor;
    std::memcpy(built.get(), &version, sizeof version);
    std::memcpy(built.get() + countAt, &count, sizeof count);
    for (size_t r = 0; r < fixedRecords + users; ++r)
        fillRecord({built.get() + fixedAt + r * recordSize, recordSize}, r, answer, userTexts, plan.textLengths);
    for (const FuzzPatch& patch : plan.patches)
        patch.applyTo({{built.get(), fixedAt}, {built.get() + fixedAt, fixedRecords * recordSize},
                       {built.get() + usersAt, users * recordSize}});

    const size_t handed = size_t(std::max<int64_t>(0, int64_t(sent) + plan.sizeOff));
    if (handed == sent) return {std::move(built), sent};
    Answer cut{std::unique_ptr<char[]>(new char[std::max<size_t>(handed, 1)]), handed};
    std::memcpy(cut.bytes.get(), built.get(), std::min(handed, sent));
    if (handed > sent) std::memset(cut.bytes.get() + sent, 0, handed - sent);
    return cut;
}

// Whether the list must take the answer, read from its bytes.
bool soundAnswer(const Answer& answer) {
    if (answer.size < sizeof(uint16_t) || kqFieldAt<uint16_t>(answer.bytes.get(), 0) != versionWord) return false;
    if (answer.size < usersAt) return false;
    const int16_t count = kqFieldAt<int16_t>(answer.bytes.get(), countAt);
    return count >= 0 && answer.size >= usersAt + size_t(count) * recordSize;
}

// ---- What the list shows

// Everything a script reads of the list: its times, its count, the three fixed records
// and the users, one after the other.
struct Shown {
    uint64_t generation = 0;
    qint64 serverTime = 0;
    qint64 localTime = 0;
    int count = 0;
    QByteArray records;
};

Shown shownOf(const _UserList& list) {
    Shown shown{list.generation(), list.serverTime().seconds, list.localTime().seconds, list.count(), {}};
    shown.records.reserve(qsizetype((fixedRecords + list.count()) * recordSize));
    for (const _UserSettings* record : {&list.newUserPreset(), &list.anonymous(), &list.ourUser()})
        shown.records.append(reinterpret_cast<const char*>(record), qsizetype(recordSize));
    for (int i = 0; i < list.count(); ++i)
        shown.records.append(reinterpret_cast<const char*>(list.at(i)), qsizetype(recordSize));
    return shown;
}

// What a script must read after the list took the sound answer: the answer's server time,
// count, preset and anonymous records and users, texts clamped; our own record as before.
Shown expectedAfter(const Shown& before, const Answer& answer) {
    Shown expected;
    expected.serverTime = kqFieldAt<qint64>(answer.bytes.get(), serverTimeAt);
    expected.count = kqFieldAt<int16_t>(answer.bytes.get(), countAt);
    expected.records = before.records.left(qsizetype(fixedRecords * recordSize));
    std::memcpy(expected.records.data(), answer.bytes.get() + fixedAt, 2 * recordSize);
    expected.records.append(answer.bytes.get() + usersAt, qsizetype(size_t(expected.count) * recordSize));
    for (int r = 0; r < fixedRecords + expected.count; ++r)
        if (r != 2) clampTexts(expected.records.data() + size_t(r) * recordSize, userTexts);
    return expected;
}

void requireSameRecords(const Shown& shown, const Shown& expected) {
    if (shown.count != expected.count || shown.records.size() != expected.records.size()) std::abort();
    for (qsizetype at = 0; at < shown.records.size(); at += qsizetype(recordSize))
        requireSameBytes(shown.records.constData() + at, expected.records.constData() + at, recordSize,
                         "userlist: record (0-2 fixed, then users)", long(at / qsizetype(recordSize)));
}

void offer(_UserList& list, const AnswerPlan& plan, int answer) {
    const Answer bytes = answerOf(plan, answer);
    const Shown before = shownOf(list);
    _kqTime start, end;
    start.setCurrentTime();
    QString error;
    const bool taken = list.takeAnswer(bytes.bytes.get(), int64_t(bytes.size), error);
    end.setCurrentTime();
    const Shown after = shownOf(list);
    if (taken != soundAnswer(bytes)) std::abort();
    if (!taken) {
        if (error.isEmpty() || after.generation != before.generation || after.serverTime != before.serverTime ||
            after.localTime != before.localTime)
            std::abort();
        requireSameRecords(after, before);
        return;
    }
    const Shown expected = expectedAfter(before, bytes);
    if (after.generation == before.generation || after.serverTime != expected.serverTime ||
        after.localTime < start.seconds - 1 || after.localTime > end.seconds - 1)
        std::abort();
    requireSameRecords(after, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _UserList list;
    FuzzInput input(data, size);
    for (int answers = 0; answers < maxAnswers && (answers == 0 || input.left() > 0); ++answers)
        offer(list, input.next<AnswerPlan>(), answers);
    return 0;
}
