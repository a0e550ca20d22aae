/*
 * Lays out a job's changeable settings as two packed records, scene then submit, and the
 * static_asserts pin the byte offset of every field. Under pack(4) a double aligns to 4, so
 * seqStart lies at 4 and not at 8. The explicit padding members bring each following field to the
 * offset its assert demands. The submit part's offsets are checked as positions in the whole
 * _JobSettings, where the part starts at 4204 (kqSubmitAt). Options and parameters are reached by
 * id through the bound-checked accessors.
 */
#pragma once
// What a user may change on a job after submission: the frame sequence, names,
// notification, pre/post commands, custom options, the per-job options and
// parameters, and the custom data. Part of every job record; the jobModify request
// carries two of them.

#include "kqCustomData.h"
#include "kqString.h"
#include "kqTime.h"

#include <QtGlobal>
#include <cstddef>

namespace kqJ {

#pragma pack(push, 4)

struct _JobSettingsScene {
    quint32 carried0;
    double seqStart;
    double seqEnd;
    double seqFileOffset;  // added to frame numbers to form file numbers
    _kqString8_allSize<150> seqFrameSet;
    quint16 seqStep;
    quint8 carried184;
    // Brings customData from 185 up to 188.
    quint8 padding185[3];
    _CustomDataBlock customData;
    bool seqIsFloatFrames;
    // Ends the scene part at 4204, where the submit part begins. customData spans 188 to 4200.
    quint8 padding4201[3];

    _JobSettingsScene();
    void clampLengths();
};

struct _PrePostCommand {
    _kqString8_allSize<50> command;
    quint8 carried54;
    quint8 carried55;
    quint32 carried56;
    quint32 carried60;
};

struct _CustomOption {
    _kqString8_allSize<50> name;
    quint8 carried54;
    quint8 padding55;
    quint32 carried56;
};

struct _JobSettingsSubmit {
    static constexpr int prePostCommandSlots = 40;
    static constexpr int customOptionSlots = 30;
    static constexpr int optionSlots = 44;  // _kqOptions names the first 29
    static constexpr int paramSlots = 28;  // _kqParam names the first 17

    quint32 carried0;
    _kqString<25> userName;
    _kqString<50> carriedText;
    _kqString<50> customSeqName;
    _kqString<50> customShotName;
    _kqString<50> customVersionName;
    _kqString<50> companyProjectName;
    _kqString<25> notifyFinish;
    _kqString<150> notifyFinishClientName;
    qint8 notifyFinishParam;
    quint8 notifyFinishWhen;
    quint16 seqDivMin;
    quint16 seqDivMax;
    qint8 priority;
    // Puts prePostCommands at 960 in the part, 5164 in the whole record. Its 40 entries of 64
    // bytes end at 7724.
    quint8 padding959;
    _PrePostCommand prePostCommands[prePostCommandSlots];
    quint8 prePostCommandMax;  // entries in use
    quint8 options[optionSlots];  // 0 false, else true
    // The 44 option bytes start at 7725, right after the one-byte count, and with these 3 bytes
    // customOptions lands at 7772.
    quint8 padding3565[3];
    _CustomOption customOptions[customOptionSlots];
    quint8 customOptionsMax;  // entries in use
    // The number in each carried name is its offset in the submit part: 9573 minus 4204 gives
    // 5369.
    quint8 carried5369[24];
    quint8 padding5393[3];
    quint8 carried5396[15][16];
    quint16 carried5636[15];
    // The 15 words end at 9870, so these 2 bytes put timeToEnable at 9872.
    quint8 padding5666[2];
    _kqTime timeToEnable;
    // 28 slots of 4 bytes, from 9880 to 9992 in the whole record.
    qint32 params[paramSlots];
    quint8 carried5788[18];
    quint8 padding5806[2];

    _JobSettingsSubmit();
    void clampLengths();

    // Options and parameters by id; an id outside the record's room reads false or 0
    // and is not written (the setters then give false).
    bool kqOption(int id) const;
    bool kqOption_Set(int id, bool value);
    qint32 kqParam(int id) const;
    bool kqParam_Set(int id, qint32 value);
};

struct _JobSettings {
    _JobSettingsScene scene;
    _JobSettingsSubmit submit;

    // The default runs each part's own constructor.
    _JobSettings() = default;  // every byte zero
    void clampLengths();
};

#pragma pack(pop)

// Text sizes follow from the asserted offsets: _kqString<N> takes 2N+6 bytes (userName from 4208
// to 4264 is 56), and _kqString8_allSize<N> takes N+4 (command ends at 54).
static_assert(sizeof(_JobSettingsScene) == 4204 && sizeof(_JobSettingsSubmit) == 5808 && sizeof(_JobSettings) == 10012);
static_assert(sizeof(_PrePostCommand) == 64 && sizeof(_CustomOption) == 60);
static_assert(offsetof(_PrePostCommand, carried54) == 54 && offsetof(_PrePostCommand, carried56) == 56 &&
              offsetof(_PrePostCommand, carried60) == 60);
static_assert(offsetof(_CustomOption, carried54) == 54 && offsetof(_CustomOption, carried56) == 56);

static_assert(offsetof(_JobSettingsScene, seqStart) == 4);
static_assert(offsetof(_JobSettingsScene, seqEnd) == 12);
static_assert(offsetof(_JobSettingsScene, seqFileOffset) == 20);
static_assert(offsetof(_JobSettingsScene, seqFrameSet) == 28);
static_assert(offsetof(_JobSettingsScene, seqStep) == 182);
static_assert(offsetof(_JobSettingsScene, carried184) == 184);
static_assert(offsetof(_JobSettingsScene, customData) == 188);
// The data block proper starts 12 bytes into _CustomDataBlock, so the whole block takes 4012
// bytes.
static_assert(offsetof(_JobSettingsScene, customData) + offsetof(_CustomDataBlock, block) == 200);
static_assert(offsetof(_JobSettingsScene, seqIsFloatFrames) == 4200);

// Offsets of the submit part as they lie in the whole settings record.
constexpr size_t kqSubmitAt = 4204;
static_assert(offsetof(_JobSettings, submit) == kqSubmitAt);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, userName) == 4208);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, carriedText) == 4264);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, customSeqName) == 4370);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, customShotName) == 4476);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, customVersionName) == 4582);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, companyProjectName) == 4688);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, notifyFinish) == 4794);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, notifyFinishClientName) == 4850);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, notifyFinishParam) == 5156);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, notifyFinishWhen) == 5157);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, seqDivMin) == 5158);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, seqDivMax) == 5160);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, priority) == 5162);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, prePostCommands) == 5164);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, prePostCommandMax) == 7724);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, options) == 7725);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, customOptions) == 7772);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, customOptionsMax) == 9572);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, carried5369) == 9573);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, carried5396) == 9600);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, carried5636) == 9840);
// timeToEnable at 9872 and params at 9880 show that _kqTime takes 8 bytes.
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, timeToEnable) == 9872);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, params) == 9880);
static_assert(kqSubmitAt + offsetof(_JobSettingsSubmit, carried5788) == 9992);

}  // namespace kqJ
