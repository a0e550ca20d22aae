/*
 * Clears, fills and copies the fixed-layout job records, and keeps large-path records in a
 * growable array. Records are handled as flat bytes: zeroed after their structure identifiers with
 * memset, copied with memcpy, and grown with calloc and realloc. Channel file names and extensions
 * share one pool of units in which channelAdd only appends, so channelRemove rebuilds the pool
 * from the kept channels. toJobsBasic turns a large-path record into the compact 0409 one, cutting
 * each text to the smaller field.
 */
#include "jobRecord0409.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kqJ {

namespace {

// Every record cleared with it keeps this many leading bytes, the size of the structureIDs array.
constexpr int structureIDBytes = sizeof(_JobBasics_noSettings_noPaths::structureIDs);

// Zeroes a record's bytes after its ten structure-identifier words.
template <class Record>
void zeroAfterStructureIDs(Record& record) {
    // Only records that pass kqIsFlatRecord may be zeroed byte by byte.
    static_assert(kqIsFlatRecord<Record>);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    std::memset(bytes + structureIDBytes, 0, sizeof(Record) - structureIDBytes);
}

// A text measured up to its first zero unit and cut to the target's capacity.
template <int Target, int Source>
_kqString<Target> cutText(const _kqString<Source>& source) {
    // A length word above Source is capped, so the scan stays within units. With length 10, a zero
    // at index 6 and Target 5, the result holds 5 units.
    const int limit = std::min<int>(source.length, Source);
    int length = 0;
    while (length < limit && source.units[length] != 0) ++length;
    _kqString<Target> result;
    result.append(source.units, std::min(length, Target));
    return result;
}

}  // namespace

void _JobBasics_noSettings_noPaths::setStructureIDs() {
    // Every word is zeroed before the first two are set.
    std::fill(std::begin(structureIDs), std::end(structureIDs), quint16(0));
    structureIDs[0] = structureIDWord;
    structureIDs[1] = 1;
}

void _JobBasics_noSettings_noPaths::setWaitForPreID(int index, quint8 id) {
    // The index is clamped into the array and the count becomes index + 1, which can shrink it:
    // with 5 ids held, setting index 2 leaves a count of 3.
    index = std::clamp(index, 0, waitForCapacity - 1);
    waitForPreIDs[index] = id;
    maxWaitForPreID = quint8(index + 1);
}

void _JobBasics0409::kqClearBasics() {
    // The structure identifiers survive, and the defaults below are set on the zeroed rest.
    zeroAfterStructureIDs(*this);
    common.kqJobOS = 2;
    common.imageFramePadding = 4;
    scene.seqStart = 1.0;
    scene.seqEnd = 1.0;
    scene.seqStep = 1;
    for (auto& text : scene.autoTexts) text = "<auto>";
}

void _JobBasics0409::channelSetFileName(int i, const _kqString<500>& name) {
    if (name.length == 0) return;
    channels.replace(channelCount, i, _ChannelPool::Part::fileName, name.units, name.length);
}

void _JobBasics0409::channelSetExtension(int i, const _kqString<25>& extension) {
    if (extension.length == 0) return;
    channels.replace(channelCount, i, _ChannelPool::Part::extension, extension.units, extension.length);
}

void _JobBasics0409::channelClear() {
    channelCount = 0;
    channels.used = 0;
    // The whole pool is zeroed, so no text of a removed channel stays in its units.
    std::fill(std::begin(channels.units), std::end(channels.units), char16_t(0));
}

void _JobBasics0409::channelClearUnusedBuffer() {
    if (channels.used >= _ChannelPool::maxUsed) return;
    std::fill(channels.units + channels.used, channels.units + _ChannelPool::maxUsed, char16_t(0));
}

void _JobBasics0409::channelAdd(const _kqString<500>& name, const _kqString<25>& extension) {
    // An empty name, a full channel table, or texts that would pass maxUsed leave the record
    // unchanged. With used 40, a 20-unit name and a 4-unit extension, the texts fill units 40 to
    // 63 and used becomes 64.
    if (name.length == 0 || channelCount >= _ChannelPool::channelCapacity) return;
    const int start = std::min<int>(channels.used, _ChannelPool::maxUsed);
    const int end = start + name.length + extension.length;
    if (end > _ChannelPool::maxUsed) return;
    const int c = channelCount;
    channels.start[c] = qint16(start);
    channels.nameLength[c] = qint16(name.length);
    channels.extensionLength[c] = qint16(extension.length);
    std::copy_n(name.units, name.length, channels.units + start);
    std::copy_n(extension.units, extension.length, channels.units + start + name.length);
    channelCount = quint8(c + 1);
    channels.used = quint16(end);
}

void _JobBasics0409::channelRemove(int index) {
    if (index < 0 || index >= channelCount) return;
    // Rebuilding the pool from the kept channels moves every later one down in order,
    // empty extensions included.
    _kqString<500> names[_ChannelPool::channelCapacity];
    _kqString<25> extensions[_ChannelPool::channelCapacity];
    int kept = 0;
    for (int i = 0; i < channelCount; ++i) {
        if (i == index) continue;
        names[kept] = channelFileName(i);
        extensions[kept] = channelExtension(i);
        ++kept;
    }
    // The texts were copied out above because clearing wipes the pool they were read from.
    channelClear();
    for (int i = 0; i < kept; ++i) channelAdd(names[i], extensions[i]);
}

void _JobBasics_largePath::initialize() {
    // setStructureIDs runs first, and kqClearBasics leaves the first structureIDBytes bytes
    // untouched.
    common().setStructureIDs();
    kqClearBasics();
}

void _JobBasics_largePath::kqClearBasics() {
    zeroAfterStructureIDs(*this);
    common().kqJobOS = 2;
    common().imageFramePadding = 4;
    scene.seqStart = 1.0;
    scene.seqEnd = 1.0;
    scene.seqStep = 1;
}

void _JobBasics_largePath::toJobsBasic(_JobBasics0409& out) const {
    std::memcpy(static_cast<void*>(&out.scene), &scene, sizeof scene);
    // The whole common part, two bytes of sceneName's length word included; the paths
    // that follow overwrite them.
    std::memcpy(static_cast<void*>(&out.common), commonBytes, sizeof out.common);
    // Each text keeps the units before its first zero, cut to its 0409 field of 500, 250 or 25
    // units.
    out.sceneName = cutText<500>(sceneName);
    out.sceneDatabaseDir = cutText<500>(sceneDatabaseDir);
    out.localTexturesFile = cutText<500>(localTexturesFile);
    out.imageDir = cutText<500>(imageDir);
    out.imageFileName = cutText<250>(imageFileName);
    out.imageFileNameVariables = cutText<250>(imageFileNameVariables);
    out.imageExtension = cutText<25>(imageExtension);
    out.channelClear();
    // channelAdd drops a channel with an empty name or one whose texts no longer fit the pool.
    for (const Channel& channel : channels)
        out.channelAdd(cutText<500>(channel.fileName), cutText<25>(channel.extension));
}

_JobBasicsArray::_JobBasicsArray()
    : structureID(structureIDWord), version(currentVersion), padding2010{}, recordSize(expectedRecordSize),
      count(0), allocated(0), records(nullptr) {}

// Only frees the block; the records get no destructor calls.
_JobBasicsArray::~_JobBasicsArray() { std::free(records); }

void _JobBasicsArray::clear() {
    // Only the count resets; the allocated records and their memory stay, and getNewJob clears
    // each one before reuse.
    count = 0;
    text.clear();
}

bool _JobBasicsArray::setArraySize(const int& n) {
    // The array never shrinks. With allocated 4 and n 6, the block is reallocated and only records
    // 4 and 5 are initialized. On failure, the old block and allocated are kept.
    if (n <= allocated) return true;
    const size_t bytes = size_t(n) * sizeof(_JobBasics_largePath);
    const bool fresh = allocated == 0 || !records;
    void* block = fresh ? std::calloc(size_t(n), sizeof(_JobBasics_largePath))
                        : std::realloc(static_cast<void*>(records), bytes);
    if (!block) return false;
    records = static_cast<_JobBasics_largePath*>(block);
    const int first = fresh ? 0 : allocated;
    for (int i = first; i < n; ++i) records[i].initialize();
    allocated = n;
    return true;
}

_JobBasics_largePath* _JobBasicsArray::at(const int& i) {
    if (i < 0 || i >= allocated || !records) return nullptr;
    return records + i;
}

bool _JobBasicsArray::isVersionSupported(quint8 minimumVersion) const {
    return structureID == structureIDWord && version >= minimumVersion && recordSize == expectedRecordSize;
}

bool _JobBasicsArray::getNewJob(_JobBasics_largePath*& job) {
    job = nullptr;
    // Refused at INT_MAX so the increment cannot overflow.
    if (count < 0 || count == INT_MAX) return false;
    ++count;
    // The array grows to exactly count, one record per new job.
    job = setArraySize(count) ? at(count - 1) : nullptr;
    if (!job) {
        --count;  // a failed growth must not leave a blank job behind
        return false;
    }
    job->kqClearBasics();
    return true;
}

}  // namespace kqJ
