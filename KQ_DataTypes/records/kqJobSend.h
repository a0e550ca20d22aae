#pragma once
// The full record of one job as the farm server sends it: the job basics, the whole
// job settings, the submission part and the run-time information the server keeps.
// 77,468 bytes; made on the heap only. Also the frame-number and preview arithmetic,
// the job list's text filter and the merge of a jobModify change set. Flags are bytes,
// 0 for false, as in the job basics.

#include "kqJobBasics.h"
#include "kqJobSettings.h"
#include "kqString.h"
#include "kqTime.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

namespace kqJ {

// Search terms of the job list's text filter, upper-case, each in its wide and its
// 8-bit form.
struct _ContainsTerms {
    static constexpr int capacity = 10;
    static constexpr int termLength = 50;

    int count = 0;
    _kqString<termLength> wide[capacity];
    _kqString8_allSize<termLength> narrow[capacity];  // the low byte of each character

    // Adds the term cut at 50 characters; nothing for an empty term or when 10 are held.
    void add(const QString& upperCaseTerm);
};

#pragma pack(push, 4)

// One render client's place in the job: byte 0 marks the client as assigned.
struct _JobClientEntry {
    quint8 assigned;
    quint8 carried[11];
};

struct _JobLogTime {
    qint16 carried0;
    quint8 carried2;
    quint8 padding3;
    _kqTime time;
};

struct _JobFrameEntry {
    qint32 carried0;
    quint8 carried4[16];
};

// What the server learns while the job runs; clearInfo zeroes all of it.
struct _JobRunInfo {
    quint32 carried0;
    _kqString8_allSize<150> carriedText4;
    qint8 errorCountServer;
    qint8 errorCount;
    _JobLogTime carriedTimes[50];
    qint16 logCount;
    quint8 padding762[2];
    _JobFrameEntry carriedFrames[750];
    quint8 carried15764[6432];
    qint16 infoTotalSend;
    qint16 infoTotalCrashed;
    qint16 infoTotalAborted;
    qint16 carried22202;
    qint16 infoTotalLimitsReached;
    qint16 carried22206[10];
    quint8 carried22226[2];
    quint32 carried22228;
    float infoAverageClients;
    float infoAverageClientPS;
    qint32 infoAverageFrameTime;
    quint8 infoAnalyse_done;
    quint8 infoAnalyse_error;
    quint8 infoAnalyse_warning;
    quint8 infoAnalyse_info;
    qint64 rendertime_seconds;
    qint64 renderTime_PS;
    float renderTime_Ghz_h;
    quint64 carried22268;
    quint32 carried22276[2];
    quint64 carried22284[3];
    quint32 carried22308[2];
    _kqTime lastSettingsChanged;
    _kqTime lastInfoChanged;
    _kqTime lastErrorEmail;
    qint32 framesDone;
    quint32 carried22344;
    quint8 carried22348;
    quint8 status;
    quint8 padding22350[2];
    _kqTime timeFinished;
    quint8 userApproved;
    quint8 carried22361[3];
    quint8 scriptPreviewExecuted;
    quint8 padding22365;
    quint16 seqDivMinCopy;
    quint16 seqDivMaxCopy;
    quint8 padding22370[2];
    _kqTime carriedTime22372;
    qint32 previewStart;
    qint32 previewStep;
    qint32 carried22388;
    _kqTime carriedTimes22392[20];
    _kqString<25> carriedTexts22552[20];
    quint16 carried23672;
    quint16 carried23674;  // 20 after clearInfo
    qint32 carried23676;
    quint8 carried23680[51];
    quint8 padding23731;
};

struct _JobSend {
    static constexpr int clientCapacity = 1500;

    _JobBasics basics;  // with the scene part of the settings
    _JobSettingsSubmit submit;  // the rest of the settings
    quint32 carried34992;
    _kqString<25> submitMachine;
    _kqTime carriedTime35052;
    quint8 seqDivideEnabled;
    quint8 disabled;
    quint8 padding35062[2];
    _JobClientEntry clients[clientCapacity];
    _kqString<250> jobFilesFolderName;
    quint8 padding53570[2];
    qint32 localTexturesCount;
    qint32 localTexturesSizeMB;
    _JobRunInfo info;
    qint32 carried77312;
    qint64 rendertime_remaining_seconds;
    qint64 renderTime_remaining_PS;
    qint32 framesLeft;
    qint32 framesTotal;
    qint32 framesTotalNonMulti;  // frames of one image set
    qint32 framesPlaceholderFound;
    qint32 lastFrameDone;
    qint32 averageMemoryUsage;
    qint32 queueIDAtServer;
    qint32 framesUnAssignedFoundNr;
    _kqTime check_lastExecution;
    _kqTime nextCheck;
    qint32 check_interval;
    qint32 check_next_seconds;
    float clientNeed;
    quint32 carried77392[3];
    qint16 clientsRenderingCount;
    quint16 fileserverTimeDifference;
    qint16 fileserverTimeDifferenceOffset;
    quint16 foldersearchtime;
    quint8 carried77412;
    quint8 isRendering;
    quint16 carried77414;
    qint32 framesTotalCopy;
    quint32 carried77420;
    qint32 carried77424;
    quint8 carried77428;
    quint8 carried77429[38];
    quint8 padding77467;

    // A new job: cleared basics, the defaults, no run-time information, fresh counters.
    static std::unique_ptr<_JobSend> create();

    // The record's bytes from outside (the whole 77,468 bytes), then clampLengths;
    // false, and the record unchanged, for fewer bytes.
    bool copyFromWire(const void* bytes, qint64 size);
    // Every text inside its capacity and the basics' counts inside their room.
    void clampLengths();

    void setDefaults();
    void clearInfo();
    void resetFrameCounters();

    // What setDefaults and clearInfo change in the basics part: a job held by its basics
    // alone gets both, and shows exactly what a full record so reset would show.
    static void setBasicsDefaults(_JobBasics& basics);
    static void clearBasicsInfo(_JobBasics& basics);
    // The submit settings of a new job (setDefaults).
    static const _JobSettingsSubmit& defaultSubmit();

    void setLastInfoChangedNow();
    int daysSinceLastInfoChanged() const;
    // 0 seconds: no check; otherwise now + seconds when forced or earlier than the check set.
    void setNextCheck(qint64 seconds, bool force);

    // Frame numbering. Job numbers count the frames to render, 0 .. framesTotal - 1;
    // job number n is frame n mod framesTotalNonMulti of image set n / framesTotalNonMulti.
    // A zero step counts as 1; with no frames in a set every job number is a frame of set 0.
    double jobNumber2fileNumber(int jobNumber, qint8* multiID = nullptr) const;
    // -1 below the first file number, framesTotal - 1 beyond the last.
    qint64 fileNumber2jobNumber(double fileNumber, qint8 multiID) const;
    int previewID2FrameNr(int previewID) const;
    // "p00012": the file number of the preview's frame.
    QString previewFrameName(int previewID) const;
    QString previewFolder() const;
    QString previewFilenameBase(int previewID) const;
    QString previewFilenameA(int previewID) const;
    QString previewFilenameRGB(int previewID) const;
    QString previewFilenameThumbnail(int previewID) const;

    // True without terms; otherwise when every required term and no excluded term
    // occurs in the job's ID text, paths, extension, renderer, custom names, camera,
    // layer, channel or custom-data values.
    bool matchesContainsFilter(const _ContainsTerms& excluded, const _ContainsTerms& required) const;
    // The same over a job's basics and submit settings held apart.
    static bool matchesContainsFilter(const _JobBasics& basics, const _JobSettingsSubmit& submit,
                                      const _ContainsTerms& excluded, const _ContainsTerms& required);

    // Takes the settings that changeFlags marks from newSettings, as far as a user may
    // change them after submission, and recomputes what depends on them.
    void applyModifiedSettings(const _JobSettings& newSettings, const _JobSettings& changeFlags);
    // Parameter kqpColor 11..14: a colour 1..7 from a name of the job; above 14: 0.
    void updateColorParam();

    _JobSend& operator=(const _JobSend&) = default;
    _JobSend(const _JobSend&) = delete;

private:
    _JobSend();
    // The sequence step; a zero step from outside counts as 1, as clearInfo makes it.
    int step() const { return basics.scene.seqStep == 0 ? 1 : basics.scene.seqStep; }
    // framesTotalNonMulti := (seqEnd - seqStart) / step + 1, truncated; framesTotal := that
    // times imageSets; framesLeft := framesTotal - framesDone.
    void countFrames(int imageSets);
};

#pragma pack(pop)

// Whether a pre/post command or custom option of a change set (its name upper-cased,
// a) is the job's entry b: equal without blanks and case, or, for short names, equal
// once reduced to their prefix and capitals.
bool entryNamesMatch(const _kqString8_allSize<50>& a, const _kqString8_allSize<50>& b);

static_assert(kqIsFlatRecord<_JobSend>);
static_assert(sizeof(_JobSend) == 77468);
static_assert(sizeof(_JobClientEntry) == 12 && sizeof(_JobLogTime) == 12 && sizeof(_JobFrameEntry) == 20);
static_assert(sizeof(_JobRunInfo) == 23732);

static_assert(offsetof(_JobSend, submit) == kqJobSettingsAt + kqSubmitAt);
static_assert(offsetof(_JobSend, carried34992) == 34992);
static_assert(offsetof(_JobSend, submitMachine) == 34996);
static_assert(offsetof(_JobSend, carriedTime35052) == 35052);
static_assert(offsetof(_JobSend, seqDivideEnabled) == 35060);
static_assert(offsetof(_JobSend, disabled) == 35061);
static_assert(offsetof(_JobSend, clients) == 35064);
static_assert(offsetof(_JobSend, jobFilesFolderName) == 53064);
static_assert(offsetof(_JobSend, localTexturesCount) == 53572);
static_assert(offsetof(_JobSend, localTexturesSizeMB) == 53576);

// Offsets of the run-time information as they lie in the job record.
constexpr size_t kqRunInfoAt = 53580;
static_assert(offsetof(_JobSend, info) == kqRunInfoAt);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedText4) == 53584);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, errorCountServer) == 53738);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, errorCount) == 53739);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedTimes) == 53740);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, logCount) == 54340);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedFrames) == 54344);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried15764) == 69344);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoTotalSend) == 75776);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoTotalCrashed) == 75778);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoTotalAborted) == 75780);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoTotalLimitsReached) == 75784);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22206) == 75786);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22226) == 75806);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22228) == 75808);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAverageClients) == 75812);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAverageClientPS) == 75816);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAverageFrameTime) == 75820);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAnalyse_done) == 75824);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAnalyse_error) == 75825);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAnalyse_warning) == 75826);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, infoAnalyse_info) == 75827);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, rendertime_seconds) == 75828);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, renderTime_PS) == 75836);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, renderTime_Ghz_h) == 75844);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22268) == 75848);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22276) == 75856);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22284) == 75864);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22308) == 75888);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, lastSettingsChanged) == 75896);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, lastInfoChanged) == 75904);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, lastErrorEmail) == 75912);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, framesDone) == 75920);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22344) == 75924);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22348) == 75928);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, status) == 75929);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, timeFinished) == 75932);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, userApproved) == 75940);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22361) == 75941);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, scriptPreviewExecuted) == 75944);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, seqDivMinCopy) == 75946);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, seqDivMaxCopy) == 75948);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedTime22372) == 75952);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, previewStart) == 75960);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, previewStep) == 75964);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried22388) == 75968);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedTimes22392) == 75972);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carriedTexts22552) == 76132);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried23672) == 77252);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried23674) == 77254);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried23676) == 77256);
static_assert(kqRunInfoAt + offsetof(_JobRunInfo, carried23680) == 77260);
static_assert(kqRunInfoAt + sizeof(_JobRunInfo) == 77312);

static_assert(offsetof(_JobSend, carried77312) == 77312);
static_assert(offsetof(_JobSend, rendertime_remaining_seconds) == 77316);
static_assert(offsetof(_JobSend, renderTime_remaining_PS) == 77324);
static_assert(offsetof(_JobSend, framesLeft) == 77332);
static_assert(offsetof(_JobSend, framesTotal) == 77336);
static_assert(offsetof(_JobSend, framesTotalNonMulti) == 77340);
static_assert(offsetof(_JobSend, framesPlaceholderFound) == 77344);
static_assert(offsetof(_JobSend, lastFrameDone) == 77348);
static_assert(offsetof(_JobSend, averageMemoryUsage) == 77352);
static_assert(offsetof(_JobSend, queueIDAtServer) == 77356);
static_assert(offsetof(_JobSend, framesUnAssignedFoundNr) == 77360);
static_assert(offsetof(_JobSend, check_lastExecution) == 77364);
static_assert(offsetof(_JobSend, nextCheck) == 77372);
static_assert(offsetof(_JobSend, check_interval) == 77380);
static_assert(offsetof(_JobSend, check_next_seconds) == 77384);
static_assert(offsetof(_JobSend, clientNeed) == 77388);
static_assert(offsetof(_JobSend, carried77392) == 77392);
static_assert(offsetof(_JobSend, clientsRenderingCount) == 77404);
static_assert(offsetof(_JobSend, fileserverTimeDifference) == 77406);
static_assert(offsetof(_JobSend, fileserverTimeDifferenceOffset) == 77408);
static_assert(offsetof(_JobSend, foldersearchtime) == 77410);
static_assert(offsetof(_JobSend, carried77412) == 77412);
static_assert(offsetof(_JobSend, isRendering) == 77413);
static_assert(offsetof(_JobSend, carried77414) == 77414);
static_assert(offsetof(_JobSend, framesTotalCopy) == 77416);
static_assert(offsetof(_JobSend, carried77420) == 77420);
static_assert(offsetof(_JobSend, carried77424) == 77424);
static_assert(offsetof(_JobSend, carried77428) == 77428);
static_assert(offsetof(_JobSend, carried77429) == 77429);

}  // namespace kqJ
