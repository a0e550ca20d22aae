// The daily statistics reader over files built from a short plan (DailyFilePlan), up to two
// an input, read one after the other by the same model: a container (fuzzContainer.h) of a
// header of the plan's type id and up to six day records, each of the plan's type and name
// length over a template in which every byte tells where it is, with a few patches, then up
// to 255 records of a template of their own (the bulk, up to 1.9 MB: a fault behind it is met
// in a later read than the content before it, also after more than 512 KiB came, which takes
// a member of more than 1 MiB or a later member). So every kind of record, either layout, each
// list and its count, a record cut short and every fault of the container, wherever it lies,
// are a few mutations from a seed, and a failing input fails alone.
//
// What the content holds is read here on its own, by the layout's byte offsets: a file is
// taken exactly when its stream is whole, its tag and type id are right and its data is whole
// records; then each list holds the records of its type in the file's order, field by field
// as they came (the older layout converted, names clamped to 50 characters); a refused file
// leaves the lists empty and says why: of a whole stream, the reason its content calls for.

#include "fuzzContainer.h"
#include "fuzzFields.h"
#include "fuzzFile.h"
#include "fuzzInput.h"
#include "kqDailyStats.h"
#include "kqDataError.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype headerAt = 4;
constexpr qsizetype recordsAt = headerAt + 32;
constexpr qsizetype recordSize = 7408;
constexpr int maxRecords = 6;
constexpr int maxBulkRecords = 255;
constexpr int nameCapacity = 50;
// Type ids the plan picks from: the current and older layouts, then three refused.
constexpr uint32_t typeIDs[] = {0xA203, 0xA202, 0xA201, 0, 0xA204};

bool isOlderLayout(uint32_t typeID) { return typeID == 0xA202; }

#pragma pack(push, 1)
struct RecordPlan {
    uint8_t type;
    uint16_t nameLength;
};

struct DailyFilePlan {
    ContainerPlan container;
    uint8_t typeID;   // typeIDs[typeID % 5]
    uint8_t records;  // records % (maxRecords + 1)
    RecordPlan record[maxRecords];
    FuzzPatch patches[3];  // over the header and the records
    uint8_t bulk;          // bulk % (maxBulkRecords + 1) records of the bulk after the planned ones

    uint32_t headerTypeID() const { return typeIDs[typeID % std::size(typeIDs)]; }
    int recordCount() const { return records % (maxRecords + 1); }
    int bulkCount() const { return bulk % (maxBulkRecords + 1); }
};
#pragma pack(pop)
static_assert(sizeof(DailyFilePlan) == 9 + 2 + 3 * maxRecords + 3 * 9 + 1);

// The n-th record of a file: its name's units letters, the rest a pattern of its own, the
// plan's type and name length where the layout keeps them.
QByteArray recordOf(const RecordPlan& plan, int n, bool older) {
    QByteArray bytes(recordSize, '\0');
    fillPattern(bytes, size_t(37 * n));
    const qsizetype unitsAt = older ? 0 : 4;
    for (int i = 0; i <= nameCapacity; ++i) put(bytes, unitsAt + 2 * i, char16_t(u'a' + (i + 5 * n) % 26));
    put(bytes, older ? 102 : 0, plan.nameLength);
    bytes[106] = char(plan.type);
    return bytes;
}

// The bulk's n-th record of a layout, deflated once: of each type in turn (3 is no list's), its
// name of a length of its own.
const ContainerPiece& bulkRecord(int n, bool older) {
    static const auto pieces = [] {
        std::array<std::vector<ContainerPiece>, 2> made;
        for (const bool layout : {false, true})
            for (int k = 0; k < maxBulkRecords; ++k)
                made[layout].push_back(ContainerPiece::deflated(
                    recordOf({uint8_t(k % 4), uint16_t(k % (nameCapacity + 3))}, maxRecords + k, layout)));
        return made;
    }();
    return pieces[older][size_t(n)];
}

// The file's content pieces: the header, then each planned record as two pieces (name and
// type, then samples), so that a second gzip member may start inside a record; the bulk's
// records are added to the container after them.
std::vector<ContainerPiece> piecesOf(const DailyFilePlan& plan) {
    QByteArray header(32, '\0');
    put(header, 0, plan.headerTypeID());
    put(header, 4, int32_t((plan.recordCount() + plan.bulkCount()) * recordSize));
    QByteArray records;
    for (int n = 0; n < plan.recordCount(); ++n)
        records += recordOf(plan.record[n], n, isOlderLayout(plan.headerTypeID()));
    for (const FuzzPatch& patch : plan.patches) patch.applyTo({header, records});

    std::vector<ContainerPiece> pieces{ContainerPiece::stored(header)};
    for (qsizetype at = 0; at < records.size(); at += recordSize) {
        pieces.push_back(ContainerPiece::stored(records.mid(at, 112)));
        pieces.push_back(ContainerPiece::deflated(records.mid(at + 112, recordSize - 112)));
    }
    return pieces;
}

// ---- The records as read from the content

bool sampleHolds(const _SingleStat& s, const char* b) {
    return holds(b, 0, s.jobsWaiting) && holds(b, 2, s.jobsDisabled) && holds(b, 4, s.jobsIdle) &&
           holds(b, 6, s.jobsRendering) && holds(b, 8, s.jobsDone) && holds(b, 10, s.carried10) &&
           holds(b, 12, s.avMemUsageMB) && holds(b, 16, s.maxMemUsageMB) && holds(b, 20, s.avFrameTime) &&
           holds(b, 24, s.carried24) && holds(b, 28, s.avPSUsage) && holds(b, 32, s.maxPSUsage) &&
           holds(b, 36, s.framesRendered) && holds(b, 40, s.framesLeft) && holds(b, 44, s.timesSended) &&
           holds(b, 46, s.timesFinished) && holds(b, 48, s.PSneeded) && holds(b, 52, s.renderLicNeeded) &&
           holds(b, 56, s.carried56);
}

// The record read holds the one sent: its name (the current layout keeps the length in
// front of the units, the older one after them), cut to 50 characters, and every other field.
bool recordHolds(const _SingleStatDay& record, const char* bytes, bool older) {
    const int length = std::min<int>(kqFieldAt<uint16_t>(bytes, older ? 102 : 0), nameCapacity);
    char16_t units[nameCapacity];
    std::memcpy(units, bytes + (older ? 0 : 4), sizeof units);
    if (record.name.length != length || record.name.toQString() != QString::fromUtf16(units, length)) return false;
    if (!holds(bytes, 106, record.type) || !holds(bytes, 107, record.carried107)) return false;
    for (int s = 0; s < _SingleStatDay::sampleCount; ++s)
        if (!sampleHolds(record.samples[s], bytes + 112 + 76 * s)) return false;
    return true;
}

// The reason a refusal of the content names, when its stream is whole; empty for a file taken.
QString reasonFor(const QByteArray& content) {
    if (content.size() < headerAt) return dataErrorText(deEndOfFile).toQString();
    if (!content.startsWith(ContainerFile::tag)) return dataErrorText(deWrongHeader).toQString();
    if (content.size() < recordsAt) return dataErrorText(deEndOfFile).toQString();
    switch (kqFieldAt<uint32_t>(content.constData(), headerAt)) {
    case 0: return QStringLiteral("Wrong/Old Header");
    case 0xA203:
    case 0xA202: break;
    case 0xA201: return QStringLiteral("Old version");
    default: return QStringLiteral("Wrong Magic ID/Version");
    }
    const qsizetype dataSize = content.size() - recordsAt;
    if (dataSize % recordSize == 0) return {};
    return QStringLiteral("data size %1 is not a multiple of the record size %2").arg(dataSize).arg(recordSize);
}

// A refusal names its reason after the loader's beginning: the one the content calls for when
// the stream is whole; else the stream's fault (a wrong length in words of its own), or what
// the content calls for when the tag or the header came before the fault.
bool saysWhy(const QString& error, const QString& path, const ContainerFile& container, const QByteArray& content) {
    const QString beginning = "Unable to load stat file '" + path + "': ";
    if (!error.startsWith(beginning)) return false;
    const QString reason = error.mid(beginning.size());
    const QString contentReason = reasonFor(content);
    if (container.streamWhole()) return reason == contentReason;
    if (container.namesStreamFault(reason, kqStreamFault::wrongLength)) return true;
    return !contentReason.isEmpty() && reason == contentReason;
}

// Reads the planned file and checks what the model holds after.
void readFile(_dailyStats_data& daily, const FuzzFile& file, const DailyFilePlan& plan) {
    const std::vector<ContainerPiece> pieces = piecesOf(plan);
    ContainerFile container(plan.container);
    for (const ContainerPiece& piece : pieces) container.add(piece);
    for (int n = 0; n < plan.bulkCount(); ++n) container.add(bulkRecord(n, isOlderLayout(plan.headerTypeID())));
    if (!file.write(container.parts())) return;
    const bool loaded = daily.loadFromFile(file.qPath(), true);

    const QByteArray content = container.content();
    const uint32_t typeID = content.size() >= recordsAt ? kqFieldAt<uint32_t>(content.constData(), headerAt) : 0;
    const bool whole = container.streamWhole() && container.tagRight() && content.size() >= recordsAt &&
                       (typeID == 0xA203 || isOlderLayout(typeID)) && (content.size() - recordsAt) % recordSize == 0;
    if (loaded != whole || loaded != daily.errorText.isEmpty()) std::abort();
    if (!loaded && !saysWhy(daily.errorText, file.qPath(), container, content)) std::abort();

    std::array<std::vector<const char*>, _dailyStats_data::listCount> expected;
    for (qsizetype at = recordsAt; whole && at < content.size(); at += recordSize) {
        const uint8_t type = uint8_t(content[at + 106]);
        if (type < expected.size()) expected[type].push_back(content.constData() + at);
    }
    for (int list = 0; list < _dailyStats_data::listCount; ++list) {
        const QList<_SingleStatDay> records = daily.singleStats(list);
        if (size_t(records.size()) != expected[list].size()) std::abort();
        for (qsizetype i = 0; i < records.size(); ++i)
            if (!recordHolds(records[i], expected[list][size_t(i)], isOlderLayout(typeID))) std::abort();
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutatePlans(data, size, maxSize, seed, {offsetof(DailyFilePlan, container), sizeof(DailyFilePlan), 2},
                       sizeof(ContainerPlan), containerPlanFields);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("dailystats");
    _dailyStats_data daily;
    FuzzInput input(data, size);
    for (int files = 0; files < 2 && (files == 0 || input.left() > 0); ++files)
        readFile(daily, file, input.next<DailyFilePlan>());
    return 0;
}
