#pragma once
// The properties of the job records, shared by the classes that show them: the basics of a
// job (offsets in kqJ::_JobBasics, which opens every job record), and the sequence and
// submit settings (offsets in kqJ::_JobSettings, which lies at kqJobSettingsAt in a job
// record). A wrong type is ignored by every setter here but maxWaitForPreID's.

#include "recordProperties.h"

#include "records/kqJobBasics.h"
#include "records/kqJobSettings.h"

#include <array>

namespace kqjs::jobProperties {

using K = FieldKind;
using A = Accepts;

inline constexpr std::array<PropertyRow, 32> basics = {{
    {"ID", K::jobId, 3132, 0, A::readOnly},
    {"preID", K::uint8, 3140, 0, A::int32},
    {"structureIDBasics", K::uint16, 0, 0, A::readOnly},
    {"variablesIDBasics", K::uint16, 2, 0, A::readOnly},
    {"structureIDSend", K::uint16, 12, 0, A::readOnly},
    {"variablesIDSend", K::uint16, 14, 0, A::readOnly},
    {"kqJobOS", K::uint8, 20, 0, A::int32},
    {"sceneOS", K::uint8, 21, 0, A::int32},
    {"renderApp", K::renderApp, 22, 0, A::readOnly},
    {"sceneName", K::wideText, 3284, 500, A::string},
    {"sceneDatabaseDir", K::wideText, 4290, 500, A::string},
    {"camera", K::wideText, 286, 150, A::string},
    {"layer", K::wideText, 592, 150, A::string},
    {"channel", K::wideText, 898, 100, A::string},
    {"requiredLicenses", K::wideText, 1722, 250, A::string},
    {"imageDir", K::wideText, 6302, 500, A::string},
    {"imageFileName", K::wideText, 7308, 250, A::string},
    {"imageFileNameVariables", K::wideText, 7814, 250, A::string},
    {"imageExtension", K::wideText, 8320, 25, A::string},
    {"imagePreNumberLetter", K::letter, 3254, 0, A::string},
    {"imageFramePadding", K::uint8, 3255, 0, A::int32},
    {"imageWidth", K::uint16, 2228, 0, A::int32},
    {"imageHeight", K::uint16, 2230, 0, A::int32},
    {"imageSingleOutputFile", K::flagByte, 2233, 0, A::boolean},
    {"imageMulti", K::int8, 2272, 0, A::int32},
    {"imageFormatOverride", K::wideText, 2236, 15, A::string},
    {"imageStereoL", K::wideText, 3054, 10, A::string},
    {"imageStereoR", K::wideText, 3106, 10, A::string},
    {"localTexturesFile", K::wideText, 5296, 500, A::string},
    {"maxWaitForPreID", K::uint8, 3141, 0, A::int32, "maxWaitForPreID expects Int32 maximum number of waitForPreID"},
    {"uiIsChecked", K::flagByte, 3172, 0, A::boolean},
    {"shotgunID", K::byteText, 3174, 50, A::string},
}};

inline constexpr std::array<PropertyRow, 6> sequence = {{
    {"seqStart", K::float64, 4, 0, A::number},
    {"seqEnd", K::float64, 12, 0, A::number},
    {"seqStep", K::uint16, 182, 0, A::int32},
    {"seqFileOffset", K::float64, 20, 0, A::number},
    {"seqFrameSet", K::byteText, 28, 150, A::string},
    {"seqIsFloatFrames", K::flagByte, 4200, 0, A::boolean},
}};

inline constexpr std::array<PropertyRow, 15> submit = {{
    {"notifyFinishParam", K::int8, 5156, 0, A::int32},
    {"notifyFinishWhen", K::uint8, 5157, 0, A::int32},
    {"notifyFinishClientName", K::wideText, 4850, 150, A::string},
    {"priority", K::int8, 5162, 0, A::int32},
    {"seqDivMin", K::uint16, 5158, 0, A::int32},
    {"seqDivMax", K::uint16, 5160, 0, A::int32},
    {"timeToEnable", K::time, 9872, 0, A::date},
    {"prePostCommandMax", K::uint8, 7724, 0, A::int32},
    {"customOptionsMax", K::uint8, 9572, 0, A::int32},
    {"userName", K::wideText, 4208, 25, A::string},
    {"customSeqName", K::wideText, 4370, 50, A::string},
    {"customShotName", K::wideText, 4476, 50, A::string},
    {"customVersionName", K::wideText, 4582, 50, A::string},
    {"companyProjectName", K::wideText, 4688, 50, A::string},
    {"notifyFinish", K::wideText, 4794, 25, A::string},
}};

// The sequence settings as they lie in a job record (JobBasics keeps only the scene part
// of the settings; the submit part exists in full job records only).
inline constexpr std::array<PropertyRow, 6> jobSequence = atBase(sequence, uint32_t(kqJ::kqJobSettingsAt));
inline constexpr std::array<PropertyRow, 15> jobSubmit = atBase(submit, uint32_t(kqJ::kqJobSettingsAt));

static_assert(fieldsFit(basics, sizeof(kqJ::_JobBasics)) && fieldsFit(jobSequence, sizeof(kqJ::_JobBasics)));
static_assert(fieldsFit(sequence, sizeof(kqJ::_JobSettings)) && fieldsFit(submit, sizeof(kqJ::_JobSettings)));

}  // namespace kqjs::jobProperties
