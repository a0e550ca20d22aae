// Merging a jobModify change set into a job of the local job list, once the server has
// taken it: the marked settings that a user may change, then what depends on them.
#include "kqJobSend.h"

#include "kqConstants.h"
#include "kqHash.h"
#include "kqRecord.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <memory>

namespace kqJ {

namespace {

// Options fixed at submission (or no longer used) stay as the job has them.
bool optionMayChange(int option) {
    switch (option) {
        case kqRS::kqoSendSMS_Deprecated:
        case kqRS::kqoNoFrameChecking:
        case kqRS::kqoMultipleInstances_DeprecatedB:
        case kqRS::kqoOverwriteExisting:
        case kqRS::kqoPreviewContiguous:
        case kqRS::kqoIsOverrideSize_Deprecated:
        case kqRS::kqoIsOverrideType_Deprecated:
            return false;
        default:
            return true;
    }
}

// The name's prefix ("co", "pp" or "os") and its capitals, digits but 0, "_" and "-".
_kqString8_allSize<50> normalizedEntryName(const _kqString8_allSize<50>& name) {
    const bool colorOrCompany = name.isEqual(_kqString8_allSize<50>("Color_ID")) ||
                                name.isEqual(_kqString8_allSize<50>("CompanyProjectName"));
    const char* prefix = nullptr;
    if (name.startsWith("co") && !colorOrCompany)
        prefix = "co";
    else if (name.startsWith("pp"))
        prefix = "pp";
    else if (name.startsWith("os"))
        prefix = "os";

    _kqString8_allSize<50> reduced(prefix);
    for (int i = prefix ? 2 : 0; i < name.length; ++i)
        if (nameFilterLetters.contains(QChar(uchar(name.chars[i])))) reduced.append(&name.chars[i], 1);
    return reduced.isEmpty() ? name : reduced;
}

// A pre/post command or custom option of the change set replaces the job's entry of
// the same name, or joins the job's entries while there is room.
template <class Entry, size_t Slots>
void mergeEntries(Entry (&jobEntries)[Slots], quint8& jobCount, const Entry (&newEntries)[Slots],
                  const Entry (&flags)[Slots], _kqString8_allSize<50> Entry::*name) {
    for (size_t n = 0; n < Slots; ++n) {
        if (flags[n].carried54 == 0) continue;
        _kqString8_allSize<50> wanted = newEntries[n].*name;
        wanted.makeUpper();
        Entry* const held = std::min<size_t>(jobCount, Slots) + jobEntries;
        Entry* const match = std::find_if(jobEntries, held, [&](const Entry& entry) {
            return entryNamesMatch(wanted, entry.*name);
        });
        if (match != held)
            *match = newEntries[n];
        else if (jobCount < Slots)
            jobEntries[jobCount++] = newEntries[n];
    }
}

// Every entry the flags name takes the new value, or goes when the new settings lack it.
void mergeCustomData(_CustomDataBlock& job, const _CustomDataBlock& newValues, const _CustomDataBlock& flags) {
    QStringList names, values;
    newValues.customData_All(names, values);
    for (const _CustomDataEntry& flag : flags.entries()) {
        if (flag.name.isEmpty()) continue;
        const qsizetype found = names.indexOf(flag.name);  // exactly this name
        job.customDataSet_Str(flag.name, found >= 0 ? values[found] : QString());
    }
}

template <class Value>
void takeWhenMarked(Value& target, const Value& newValue, const Value& flag) {
    if (flag != Value(0)) target = newValue;
}

template <int N>
void takeWhenMarked(_kqString<N>& target, const _kqString<N>& newValue, const _kqString<N>& flag) {
    if (flag.hasData()) target = newValue;
}

template <int N>
void takeWhenMarked(_kqString8_allSize<N>& target, const _kqString8_allSize<N>& newValue,
                    const _kqString8_allSize<N>& flag) {
    if (flag.hasData()) target = newValue;
}

// Each field the flags mark (not 0, or a text not empty) takes the new value.
template <class Part, class... Fields>
void takeMarked(Part& target, const Part& newValues, const Part& flags, Fields Part::*... fields) {
    (takeWhenMarked(target.*fields, newValues.*fields, flags.*fields), ...);
}

// A colour 1..7 from the UTF-16 bytes of a text.
qint32 colorOf(const char16_t* units, int length) {
    QByteArray bytes;
    bytes.reserve(2 * length);
    for (int i = 0; i < length; ++i) bytes.append(char(units[i] & 0xFF)).append(char(units[i] >> 8));
    return qint32(byteSumHash(reinterpret_cast<const quint8*>(bytes.constData()), quint32(bytes.size())) % 7 + 1);
}

}  // namespace

bool entryNamesMatch(const _kqString8_allSize<50>& a, const _kqString8_allSize<50>& b) {
    _kqString8_allSize<50> compact(b);
    compact.remove(' ');
    if (a.isEqual(compact)) return true;
    if (a.length > 9 && compact.length > 9) return false;
    return normalizedEntryName(a).isEqualSameCase(normalizedEntryName(compact));
}

void _JobSend::applyModifiedSettings(const _JobSettings& newSettings, const _JobSettings& changeFlags) {
    // The change set may have crossed the wire: its texts are held inside their room first.
    const auto newValues = std::make_unique<_JobSettings>(newSettings);
    const auto flags = std::make_unique<_JobSettings>(changeFlags);
    newValues->clampLengths();
    flags->clampLengths();

    _JobSettingsScene& scene = basics.scene;
    const _JobSettingsScene &newScene = newValues->scene, &sceneFlags = flags->scene;
    const _JobSettingsSubmit &newSubmit = newValues->submit, &submitFlags = flags->submit;

    // Doubles are copied through locals: packed, they may not bind to a reference.
    double seqStart = scene.seqStart, seqEnd = scene.seqEnd, seqFileOffset = scene.seqFileOffset;
    takeWhenMarked(seqStart, double(newScene.seqStart), double(sceneFlags.seqStart));
    takeWhenMarked(seqEnd, double(newScene.seqEnd), double(sceneFlags.seqEnd));
    takeWhenMarked(seqFileOffset, double(newScene.seqFileOffset), double(sceneFlags.seqFileOffset));
    scene.seqStart = seqStart;
    scene.seqEnd = seqEnd;
    scene.seqFileOffset = seqFileOffset;
    takeMarked(scene, newScene, sceneFlags, &_JobSettingsScene::seqStep, &_JobSettingsScene::seqFrameSet);
    using Submit = _JobSettingsSubmit;
    takeMarked(submit, newSubmit, submitFlags, &Submit::priority, &Submit::notifyFinishClientName, &Submit::userName,
               &Submit::customSeqName, &Submit::customShotName, &Submit::customVersionName,
               &Submit::companyProjectName, &Submit::notifyFinish, &Submit::notifyFinishWhen,
               &Submit::notifyFinishParam);
    if (submitFlags.timeToEnable.seconds != 0) submit.timeToEnable = newSubmit.timeToEnable;

    mergeCustomData(scene.customData, newScene.customData, sceneFlags.customData);

    if (submitFlags.seqDivMin != 0) info.seqDivMinCopy = submit.seqDivMin = newSubmit.seqDivMin;
    if (submitFlags.seqDivMax != 0) info.seqDivMaxCopy = submit.seqDivMax = newSubmit.seqDivMax;

    for (int i = 0; i < kqRS::kqoTotalkqOptions; ++i)
        if (submitFlags.options[i] != 0 && optionMayChange(i)) submit.options[i] = newSubmit.options[i];
    // Only the parameters whose definition lets them change after submission.
    for (int i = 0; i < kqRS::kqpTotalkqParameter; ++i)
        if (submitFlags.params[i] > 0 && kqRS::kqParamArray[i].flagB) submit.params[i] = newSubmit.params[i];
    updateColorParam();

    mergeEntries(submit.prePostCommands, submit.prePostCommandMax, newSubmit.prePostCommands,
                 submitFlags.prePostCommands, &_PrePostCommand::command);
    mergeEntries(submit.customOptions, submit.customOptionsMax, newSubmit.customOptions, submitFlags.customOptions,
                 &_CustomOption::name);

    // Unlike resetFrameCounters, a negative image count multiplies here too.
    countFrames(basics.imageMulti != 0 ? basics.imageMulti : 1);

    // The 240-byte block the server keeps for the job: a change set that brings one
    // replaces it, and a job that then holds one gets status 40.
    if (kqFieldAt<quint64>(submitFlags.carried5396, 0) != 0) {
        std::memcpy(submit.carried5396, newSubmit.carried5396, sizeof submit.carried5396);
        if (kqFieldAt<quint64>(submit.carried5396, 0) != 0) info.status = 40;
        std::fill(std::begin(submit.carried5636), std::end(submit.carried5636), 0);
    }
}

void _JobSend::updateColorParam() {
    qint32& color = submit.params[kqRS::kqpColor];
    switch (color) {
        case 11:
            color = colorOf(basics.sceneName.units, basics.sceneName.length);
            return;
        case 12:
            color = colorOf(submit.companyProjectName.units, submit.companyProjectName.length);
            return;
        case 13:
            color = colorOf(submit.userName.units, submit.userName.length);
            return;
        case 14: {
            _kqString<250> application;
            application.append(basics.renderApp.name).append(basics.renderApp.rendererName);
            application.append(QString::number(basics.renderApp.version));
            color = colorOf(application.units, application.length);
            return;
        }
        default:
            if (color > 10) color = 0;  // 0..10 are colours already
    }
}

}  // namespace kqJ
