// The full job record: construction, defaults, the resets of its run-time
// information and frame counters.
#include "kqJobSend.h"

#include "kqConstants.h"
#include "kqNumbers.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cstring>

namespace kqJ {

namespace {

// Written into the basics by setBasicsDefaults, clearBasicsInfo and resetFrameCounters
// respectively.
constexpr quint16 structureIDDefaultsWord = 0x050B;
constexpr quint16 structureIDInfoWord = 0x0612;
constexpr quint16 structureIDSendWord = 0x070B;

template <class Entry, size_t Slots>
void zeroEntries(Entry (&entries)[Slots]) {
    for (Entry& entry : entries) kqZeroRecord(entry);
}

}  // namespace

// The wide and narrow forms share the index count, so TermSearch can use both for term i.
void _ContainsTerms::add(const QString& upperCaseTerm) {
    if (upperCaseTerm.isEmpty() || count >= capacity) return;
    const QString term = upperCaseTerm.left(termLength);
    wide[count] = term;
    narrow[count].clear();
    for (const QChar c : term) {
        // Only the low byte is kept, so U+00C9 becomes 0xC9 in the narrow form.
        const char lowByte = char(c.unicode() & 0xFF);
        narrow[count].append(&lowByte, 1);
    }
    ++count;
}

// The order matters: clearInfo reads the preview frame count that setDefaults sets, and
// resetFrameCounters needs the non-zero seqStep from clearBasicsInfo and the framesDone that
// clearInfo zeroed.
_JobSend::_JobSend() {
    kqZeroRecord(*this);
    basics.initialize();
    setDefaults();
    clearInfo();
    check_lastExecution = _kqTime();
    nextCheck = _kqTime();
    carried77428 = 0;
    resetFrameCounters();
}

std::unique_ptr<_JobSend> _JobSend::create() { return std::unique_ptr<_JobSend>(new _JobSend); }

bool _JobSend::copyFromWire(const void* bytes, qint64 size) {
    // Texts from outside may claim lengths beyond their capacity, so they are clamped before
    // anything reads them.
    if (!kqCopyRecordFromBytes(*this, bytes, size)) return false;
    clampLengths();
    return true;
}

void _JobSend::clampLengths() {
    basics.clampLengths();
    submit.clampLengths();
    submitMachine.clampLength();
    jobFilesFolderName.clampLength();
    info.carriedText4.clampLength();
    for (_kqString<25>& text : info.carriedTexts22552) text.clampLength();
}

void _JobSend::setDefaults() {
    carried34992 = 0;
    submitMachine.clear();
    // Stamped with the current time on every setDefaults call.
    carriedTime35052.setCurrentTime();
    seqDivideEnabled = 1;
    disabled = 0;
    zeroEntries(clients);

    submit.userName = "none";
    submit.customSeqName = "<auto>";
    submit.customShotName = "<auto>";
    submit.customVersionName = "<auto>";
    submit.companyProjectName.clear();
    submit.seqDivMin = 10;
    submit.seqDivMax = 25;
    submit.priority = 50;
    submit.notifyFinishParam = 0;
    submit.notifyFinish.clear();
    submit.notifyFinishClientName.clear();
    submit.timeToEnable = _kqTime();

    zeroEntries(submit.prePostCommands);
    zeroEntries(submit.customOptions);
    std::fill(std::begin(submit.options), std::end(submit.options), 0);
    std::fill(std::begin(submit.params), std::end(submit.params), 0);
    std::fill(std::begin(submit.carried5369), std::end(submit.carried5369), 0);
    std::memset(submit.carried5396, 0, sizeof submit.carried5396);
    std::fill(std::begin(submit.carried5636), std::end(submit.carried5636), 0);
    submit.prePostCommandMax = 0;
    submit.customOptionsMax = 0;
    // Five preview frames by default; clearInfo then keeps the count within 3..20.
    submit.params[kqRS::kqpPreviewNumberOfFrames] = 5;
    submit.params[kqRS::kqpMaxClientsAtATime] = 1500;
    submit.params[kqRS::kqpMaxCrashes] = 30;
    submit.params[kqRS::kqpMaxLimitsReached] = 30;

    jobFilesFolderName = "none";
    localTexturesCount = 0;
    localTexturesSizeMB = 0;
    setBasicsDefaults(basics);
}

void _JobSend::setBasicsDefaults(_JobBasics& basics) {
    basics.imageFormatOverride.clear();
    basics.carriedText3256.clear();
    basics.structureIDDefaults = structureIDDefaultsWord;
    basics.variablesIDDefaults = 1;
}

// Zeroes info before the fixed values are set, so every other run-time field starts at 0.
void _JobSend::clearInfo() {
    kqZeroRecord(info);
    qint32& previewFrames = submit.params[kqRS::kqpPreviewNumberOfFrames];
    // For example, 0 or 1 becomes 3 and 25 becomes 20.
    if (previewFrames <= 1) previewFrames = 3;
    if (previewFrames > 20) previewFrames = 20;
    info.previewStep = 1;
    // A negative start makes previewID2FrameNr place previews at previewStep * id.
    info.previewStart = -1;
    info.carried23672 = 0;
    info.carried23674 = 20;
    clearBasicsInfo(basics);
    setLastInfoChangedNow();
}

void _JobSend::clearBasicsInfo(_JobBasics& basics) {
    if (basics.scene.seqStep == 0) basics.scene.seqStep = 1;
    basics.structureIDInfo = structureIDInfoWord;
    basics.variablesIDInfo = 1;
}

const _JobSettingsSubmit& _JobSend::defaultSubmit() {
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid.
    static const std::unique_ptr<const _JobSend> newJob = create();
    return newJob->submit;
}

void _JobSend::resetFrameCounters() {
    // Here an imageMulti below 1 counts as one image set; applyModifiedSettings passes a negative
    // value on instead.
    countFrames(basics.imageMulti >= 1 ? basics.imageMulti : 1);
    // Taken after countFrames, so it holds the new total.
    framesTotalCopy = framesTotal;

    averageMemoryUsage = 0;
    info.infoAverageFrameTime = 0;
    clientsRenderingCount = 0;
    fileserverTimeDifferenceOffset = 0;
    framesUnAssignedFoundNr = 0;
    framesPlaceholderFound = 0;
    carried77420 = 0;
    carried77412 = 0;
    isRendering = 0;
    check_lastExecution = _kqTime();
    clientNeed = 0;
    std::fill(std::begin(carried77392), std::end(carried77392), 0u);
    foldersearchtime = 0;
    lastFrameDone = -1;
    fileserverTimeDifference = 7200;
    rendertime_remaining_seconds = -9999;
    renderTime_remaining_PS = -9999;

    basics.structureIDSend = structureIDSendWord;
    basics.variablesIDSend = 1;
    // Forced, so the next check lands 10 seconds from now even if an earlier one was set.
    setNextCheck(10, true);
}

void _JobSend::countFrames(int imageSets) {
    // For example, seqStart 1, seqEnd 100 and step 2 give 99 / 2 + 1 = 50.5, truncated to 50;
    // three image sets give 150, and with 20 frames done 130 are left.
    framesTotalNonMulti = kqTruncateClamped<qint32>((basics.scene.seqEnd - basics.scene.seqStart) / step() + 1);
    framesTotal = kqClampToInt32(qint64(framesTotalNonMulti) * imageSets);
    framesLeft = kqClampToInt32(qint64(framesTotal) - info.framesDone);
}

void _JobSend::setLastInfoChangedNow() { info.lastInfoChanged.setCurrentTime(); }

int _JobSend::daysSinceLastInfoChanged() const { return daysBetween(info.lastInfoChanged, _kqTime(true)); }

void _JobSend::setNextCheck(qint64 seconds, bool force) {
    if (seconds == 0) {
        nextCheck = _kqTime();
        return;
    }
    _kqTime at;
    at.setCurrentTime(seconds);
    // Unforced, the earlier time wins: with a check due in 60 seconds, a 10-second request moves
    // it to 10 and a 120-second request leaves it at 60.
    if (force || at.seconds < nextCheck.seconds) nextCheck = at;
}

}  // namespace kqJ
