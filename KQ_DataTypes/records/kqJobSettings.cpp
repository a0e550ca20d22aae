/*
 * Sets up the packed job settings records and reads and writes their per-job options and
 * parameters. Both parts start from kqZeroRecord. clampLengths walks every text field. The option
 * and parameter accessors check each id against the fixed slot count before they touch the array.
 */
#include "kqJobSettings.h"

#include "kqRecord.h"

namespace kqJ {

_JobSettingsScene::_JobSettingsScene() { kqZeroRecord(*this); }

void _JobSettingsScene::clampLengths() { seqFrameSet.clampLength(); }

_JobSettingsSubmit::_JobSettingsSubmit() { kqZeroRecord(*this); }

void _JobSettingsSubmit::clampLengths() {
    userName.clampLength();
    carriedText.clampLength();
    customSeqName.clampLength();
    customShotName.clampLength();
    customVersionName.clampLength();
    companyProjectName.clampLength();
    notifyFinish.clampLength();
    notifyFinishClientName.clampLength();
    // All 40 slots are clamped, not only the first prePostCommandMax in use, and all 30 custom
    // option names below likewise.
    for (_PrePostCommand& entry : prePostCommands) entry.command.clampLength();
    for (_CustomOption& entry : customOptions) entry.name.clampLength();
}

// Any nonzero byte reads true, while the setter stores only 1 or 0. Id 44 reads false.
bool _JobSettingsSubmit::kqOption(int id) const { return id >= 0 && id < optionSlots && options[id] != 0; }

bool _JobSettingsSubmit::kqOption_Set(int id, bool value) {
    if (id < 0 || id >= optionSlots) return false;
    options[id] = value ? 1 : 0;
    return true;
}

// An id out of range gives 0, the same as a stored zero.
qint32 _JobSettingsSubmit::kqParam(int id) const { return id >= 0 && id < paramSlots ? params[id] : 0; }

bool _JobSettingsSubmit::kqParam_Set(int id, qint32 value) {
    if (id < 0 || id >= paramSlots) return false;
    params[id] = value;
    return true;
}

void _JobSettings::clampLengths() {
    scene.clampLengths();
    submit.clampLengths();
}

}  // namespace kqJ
