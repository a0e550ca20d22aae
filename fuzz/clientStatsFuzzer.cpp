// The client statistics reader over a file built from a short plan (ClientStatsPlan): a
// record container (fuzzContainer.h) of the whole image, its structure id the plan's, every
// day a template of its own header and a shared body in which every byte tells where it is,
// up to three days planned (their header, a sample's job-thread statuses, an hour's slots)
// and patched, and the bytes at the error text a pattern; the image may lack bytes at its
// end, and the container has the plan's faults. So every day, sample, hour and slot count,
// and every way the file is refused, is a few mutations from a seed, compressing only the
// planned days.
//
// What the content holds is read here on its own, by the image's byte offsets: it is taken
// exactly when its stream is whole, its tag is right, it is the image to the byte and its
// structure id is a known one; then every day holds what was sent (the planned days field by
// field, with the slots in use counted from the status bytes) and the error text is empty;
// a refused file leaves the image cleared (every slot free), nothing of the one before, and
// says why: of a whole stream, the reason its content calls for.

#include "fuzzContainer.h"
#include "fuzzFields.h"
#include "fuzzFile.h"
#include "fuzzInput.h"
#include "kqClientStats.h"
#include "kqDataError.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int dayCount = 180;
constexpr int sampleCount = 2880;
constexpr int hourCount = 24;
constexpr int slotCount = 8;
constexpr qsizetype imageSize = 39607712;
constexpr qsizetype daysAt = 4;
constexpr qsizetype daySize = 220040;
constexpr qsizetype dayHeaderSize = 8;
constexpr qsizetype bodySize = daySize - dayHeaderSize;
constexpr qsizetype sampleSize = 76;
constexpr qsizetype slotsAt = 12;  // in a sample, 8 bytes a slot
constexpr qsizetype hoursAt = sampleCount * sampleSize;  // in the body, 48 bytes an hour
constexpr qsizetype hourSize = 48;
constexpr qsizetype errorTextAt = daysAt + dayCount * daySize;
constexpr qsizetype tailSize = imageSize - errorTextAt;  // the error text and the padding
constexpr int plannedDays = 3;
constexpr uint32_t structureIDs[] = {0xA103, 0xA102, 0xA101};
constexpr uint8_t before = 0xC3;  // every byte of the image before the file is read
static_assert(errorTextAt == 39607204 && tailSize == 508);

#pragma pack(push, 1)
struct DayPlan {
    uint8_t day;  // day % 180; of two plans for one day, the later counts
    uint8_t daySet;
    int32_t number;
    uint16_t sample;  // sample % 2880: the one whose slots' statuses are planned
    uint8_t hour;     // hour % 24: the one whose slots' results are planned
    int8_t status[slotCount];
    int8_t successful[slotCount];
};

struct ClientStatsPlan {
    ContainerPlan container;
    uint8_t structure;  // structureIDs[structure % 3]
    uint16_t missing;   // bytes missing at the image's end: missing % (the error text's and padding's + 1)
    DayPlan days[plannedDays];
    // Over the planned days' bodies, in the order of their days, and the error text's bytes.
    FuzzPatch patches[4];
};
#pragma pack(pop)
static_assert(sizeof(ClientStatsPlan) == 9 + 3 + 3 * 25 + 4 * 9);

// Every byte of a day's body tells where in the body it is.
const QByteArray& templateBodyBytes() {
    static const QByteArray body = patternBytes(bodySize);
    return body;
}

// The template body whole, for the days the plan leaves alone, and in chunks, for the planned
// days: a chunk the plan left alone is its piece here, so that an input compresses nothing.
const ContainerPiece& templateBody() {
    static const ContainerPiece piece = ContainerPiece::deflated(templateBodyBytes());
    return piece;
}

constexpr qsizetype chunkSize = 4096;

const std::vector<ContainerPiece>& templateChunks() {
    static const std::vector<ContainerPiece> chunks = [] {
        std::vector<ContainerPiece> pieces;
        for (qsizetype at = 0; at < bodySize; at += chunkSize)
            pieces.push_back(ContainerPiece::deflated(templateBodyBytes().mid(at, chunkSize)));
        return pieces;
    }();
    return chunks;
}

QByteArray dayHeader(int day, uint8_t daySet, int32_t number) {
    QByteArray header(dayHeaderSize, '\0');
    const uint8_t bytes[4] = {daySet, uint8_t(day), uint8_t(day >> 8), 0x5A};
    std::memcpy(header.data(), bytes, sizeof bytes);
    put(header, 4, number);
    return header;
}

// A cleared day's body: every byte zero, but each slot's status and each hourly slot's result
// -1 (free).
const QByteArray& clearedBody() {
    static const QByteArray body = [] {
        QByteArray bytes(bodySize, '\0');
        for (int s = 0; s < sampleCount; ++s)
            for (int k = 0; k < slotCount; ++k) bytes[s * sampleSize + slotsAt + 8 * k] = char(-1);
        for (int h = 0; h < hourCount; ++h)
            for (int k = 0; k < slotCount; ++k) bytes[hoursAt + h * hourSize + 6 * k + 4] = char(-1);
        return bytes;
    }();
    return body;
}

// A planned day's body: its bytes, and its pieces, the chunks the plan changed stored.
struct PlannedBody {
    QByteArray bytes;
    std::vector<ContainerPiece> changed;
    std::vector<const ContainerPiece*> pieces;

    void makePieces() {
        const std::vector<ContainerPiece>& chunks = templateChunks();
        changed.reserve(chunks.size());
        for (size_t n = 0; n < chunks.size(); ++n) {
            const QByteArray chunk = bytes.mid(qsizetype(n) * chunkSize, chunkSize);
            if (chunk == chunks[n].bytes) {
                pieces.push_back(&chunks[n]);
                continue;
            }
            changed.push_back(ContainerPiece::stored(chunk));
            pieces.push_back(&changed.back());
        }
    }
};

// The file's content pieces beyond the tag, as the plan makes them.
struct Image {
    ContainerPiece structure;
    std::vector<ContainerPiece> headers;
    std::map<int, PlannedBody> planned;  // by day
    ContainerPiece tail;

    const QByteArray& body(int day) const {
        const auto found = planned.find(day);
        return found == planned.end() ? templateBodyBytes() : found->second.bytes;
    }

    void addTo(ContainerFile& container) const {
        container.add(structure);
        for (int day = 0; day < dayCount; ++day) {
            container.add(headers[size_t(day)]);
            const auto found = planned.find(day);
            if (found == planned.end()) {
                container.add(templateBody());
                continue;
            }
            for (const ContainerPiece* piece : found->second.pieces) container.add(*piece);
        }
        container.add(tail);
    }
};

Image imageOf(const ClientStatsPlan& plan) {
    Image image;
    QByteArray structure(4, '\0');
    put(structure, 0, structureIDs[plan.structure % std::size(structureIDs)]);
    image.structure = ContainerPiece::stored(structure);

    std::map<int, const DayPlan*> dayPlans;
    for (const DayPlan& day : plan.days) dayPlans[day.day % dayCount] = &day;
    std::array<std::span<char>, plannedDays> areas{};
    size_t area = 0;
    for (const auto& [day, dayPlan] : dayPlans) {
        QByteArray& body = image.planned[day].bytes;
        body = templateBodyBytes();
        const qsizetype sampleAt = dayPlan->sample % sampleCount * sampleSize;
        const qsizetype hourAt = hoursAt + dayPlan->hour % hourCount * hourSize;
        for (int k = 0; k < slotCount; ++k) {
            body[sampleAt + slotsAt + 8 * k] = char(dayPlan->status[k]);
            body[hourAt + 6 * k + 4] = char(dayPlan->successful[k]);
        }
        areas[area++] = body;
    }
    QByteArray tail(tailSize, '\0');
    for (qsizetype i = 0; i < tailSize; ++i) tail[i] = char(0x30 + i % 71);
    for (const FuzzPatch& patch : plan.patches) patch.applyTo({areas[0], areas[1], areas[2], tail});
    tail.chop(plan.missing % (tailSize + 1));
    image.tail = ContainerPiece::stored(tail);
    for (auto& [day, body] : image.planned) body.makePieces();

    for (int day = 0; day < dayCount; ++day) {
        const auto dayPlan = dayPlans.find(day);
        image.headers.push_back(ContainerPiece::stored(
            dayPlan == dayPlans.end() ? dayHeader(day, uint8_t(day % 3), 20000 + day)
                                      : dayHeader(day, dayPlan->second->daySet, dayPlan->second->number)));
    }
    return image;
}

// ---- What the image holds after

// The slots in use, as the status bytes say: those before the first free (negative) one.
int slotsInUse(const char* first, qsizetype step) {
    for (int k = 0; k < slotCount; ++k)
        if (int8_t(first[k * step]) < 0) return k;
    return slotCount;
}

bool sampleHolds(const _ClientStatsDayData& sample, const char* b) {
    if (!holds(b, 0, sample.userLoggedIn) || !holds(b, 1, sample.cpuTotal) || !holds(b, 2, sample.carried2) ||
        !holds(b, 8, sample.memTotal10MB) || !holds(b, 10, sample.carried10) ||
        sample.jobThreadsInUse() != slotsInUse(b + slotsAt, 8))
        return false;
    for (int k = 0; k < slotCount; ++k) {
        const _ClientStatsDayDataJobthread slot = sample.jobThread(k);
        const char* s = b + slotsAt + 8 * k;
        if (!holds(s, 0, slot.status) || !holds(s, 1, slot.cpuRender) || !holds(s, 2, slot.memRender10MB) ||
            !holds(s, 4, slot.jobIDShort))
            return false;
    }
    return true;
}

bool hourHolds(const _ClientStatsDayDataHourly& hour, const char* b) {
    if (hour.jobThreadsInUse() != slotsInUse(b + 4, 6)) return false;
    for (int k = 0; k < slotCount; ++k) {
        const _ClientStatsDayDataHourlyJobThread slot = hour.jobThread(k);
        const char* s = b + 6 * k;
        if (!holds(s, 0, slot.framesDone) || !holds(s, 2, slot.jobCrashed) || !holds(s, 3, slot.jobAborted) ||
            !holds(s, 4, slot.jobSuccessful) || !holds(s, 5, slot.carried5))
            return false;
    }
    return true;
}

// A planned day, field by field; any other, its header so and its body byte for byte.
bool dayHolds(const _ClientStatsDay& day, const char* header, const QByteArray& body, bool planned) {
    if (!holds(header, 0, day.daySet) || !holds(header, 1, day.carried1) || !holds(header, 4, day.day)) return false;
    if (!planned) return std::memcmp(day.samples, body.constData(), size_t(bodySize)) == 0;
    for (int s = 0; s < sampleCount; ++s)
        if (!sampleHolds(day.data(s), body.constData() + s * sampleSize)) return false;
    for (int h = 0; h < hourCount; ++h)
        if (!hourHolds(day.dataHourly(h), body.constData() + hoursAt + h * hourSize)) return false;
    return true;
}

bool isCleared(const _kqClientStats_data& stats) {
    static const char zeroHeader[dayHeaderSize] = {};
    if (stats.StructureID != 0xA103) return false;
    for (const _ClientStatsDay& day : stats.days)
        if (std::memcmp(&day, zeroHeader, dayHeaderSize) != 0 ||
            std::memcmp(day.samples, clearedBody().constData(), size_t(bodySize)) != 0)
            return false;
    return true;
}

// A refusal names its reason: of a whole stream the one its content calls for (the tag, the
// image's size, the structure id), else the stream's fault (a wrong length as a wrong check
// value) or what the content calls for before it.
bool saysWhy(const QString& error, const QString& path, const ContainerFile& container, uint32_t structureID) {
    const QString beginning = "Unable to load client stat file '" + path + "' ";
    const auto reason = [&](int code) { return error == beginning + dataErrorText(code).toQString(); };
    const qsizetype size = container.contentSize();
    if (!container.streamWhole() && error.startsWith(beginning) &&
        container.namesStreamFault(error.mid(beginning.size()), kqStreamFault::none))
        return true;
    if (size < 4) return reason(deEndOfFile);
    if (!container.tagRight()) return reason(deWrongHeader);
    if (size != 4 + imageSize) return reason(size < 4 + imageSize ? deEndOfFile : deResultSize);
    return structureID != 0xA103 && structureID != 0xA102 &&
           error == "Unable to load stat file '" + path + "' Wrong Version/Magic ID";
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutatePlans(data, size, maxSize, seed, {offsetof(ClientStatsPlan, container), 0, 1}, sizeof(ContainerPlan),
                       containerPlanFields);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("clientstats");
    static const auto stats = _kqClientStats_data::create();
    FuzzInput input(data, size);
    const auto plan = input.next<ClientStatsPlan>();
    const Image image = imageOf(plan);
    ContainerFile container(plan.container);
    image.addTo(container);
    if (!file.write(container.parts())) return 0;

    std::memset(static_cast<void*>(stats.get()), before, sizeof *stats);
    const bool loaded = stats->loadFromFile(file.qPath());

    const uint32_t structureID = kqFieldAt<uint32_t>(image.structure.bytes.constData(), 0);
    const bool whole = container.streamWhole() && container.tagRight() && container.contentSize() == 4 + imageSize &&
                       (structureID == 0xA103 || structureID == 0xA102);
    if (loaded != whole || loaded != stats->errorText.isEmpty() || stats->errorText.length > 250 ||
        stats->padding[0] != 0 || stats->padding[1] != 0)
        std::abort();
    if (!loaded) {
        if (!isCleared(*stats) || !saysWhy(stats->errorText.toQString(), file.qPath(), container, structureID))
            std::abort();
        return 0;
    }
    if (stats->StructureID != structureID) std::abort();
    for (int day = 0; day < dayCount; ++day)
        if (!dayHolds(stats->days[day], image.headers[size_t(day)].bytes.constData(), image.body(day),
                      image.planned.contains(day)))
            std::abort();
    return 0;
}
