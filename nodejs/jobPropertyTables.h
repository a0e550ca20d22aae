/*
 * Each row gives the script property name, its field kind, its offset in the record, a fourth
 * value (a character capacity for text kinds, zero for numbers and times), and what a setter
 * accepts; an optional sixth entry is the refusal text. The tables are inline constexpr arrays, so
 * the classes that join them build their combined tables at compile time.
 */
#pragma once
// The properties of the job records, shared by the classes that show them: the basics of a
// job (kqJ::_JobBasics, which opens every job record), the sequence settings (the scene
// part of the job settings, kqJ::_JobSettingsScene) and the submit settings
// (kqJ::_JobSettingsSubmit). Each table's offsets are those of its own record; a class
// places a table where that record lies in the record it shows (atBase). A wrong type is
// ignored by every setter here but maxWaitForPreID's.

#include "recordProperties.h"
#include "renderAppBasic.h"

#include "records/kqJobBasics.h"
#include "records/kqJobSettings.h"

#include <array>
#include <cstddef>

namespace kqjs::jobProperties {

using K = FieldKind;
using A = Accepts;
using kqJ::_JobBasics;
using kqJ::_JobSettingsScene;
using kqJ::_JobSettingsSubmit;

// In the basics table, ID and the four structure and variables IDs are read-only. renderApp is no
// plain field but a RenderAppBasic view at that offset, built by viewField. The other rows take
// strings, Int32 numbers or Booleans by their kind. Text capacities run from 10 for imageStereoL
// and imageStereoR to 500 for the paths and the scene name, and imagePreNumberLetter holds one
// letter yet is set from a string.
inline constexpr std::array<PropertyRow, 32> basics = {{
    {"ID", K::jobId, offsetof(_JobBasics, ID), 0, A::readOnly},
    {"preID", K::uint8, offsetof(_JobBasics, preID), 0, A::int32},
    {"structureIDBasics", K::uint16, offsetof(_JobBasics, structureIDBasics), 0, A::readOnly},
    {"variablesIDBasics", K::uint16, offsetof(_JobBasics, variablesIDBasics), 0, A::readOnly},
    {"structureIDSend", K::uint16, offsetof(_JobBasics, structureIDSend), 0, A::readOnly},
    {"variablesIDSend", K::uint16, offsetof(_JobBasics, variablesIDSend), 0, A::readOnly},
    {"kqJobOS", K::uint8, offsetof(_JobBasics, kqJobOS), 0, A::int32},
    {"sceneOS", K::uint8, offsetof(_JobBasics, sceneOS), 0, A::int32},
    viewField<RenderAppBasic>("renderApp", offsetof(_JobBasics, renderApp)),
    {"sceneName", K::wideText, offsetof(_JobBasics, sceneName), 500, A::string},
    {"sceneDatabaseDir", K::wideText, offsetof(_JobBasics, sceneDatabaseDir), 500, A::string},
    {"camera", K::wideText, offsetof(_JobBasics, camera), 150, A::string},
    {"layer", K::wideText, offsetof(_JobBasics, layer), 150, A::string},
    {"channel", K::wideText, offsetof(_JobBasics, channel), 100, A::string},
    {"requiredLicenses", K::wideText, offsetof(_JobBasics, requiredLicenses), 250, A::string},
    {"imageDir", K::wideText, offsetof(_JobBasics, imageDir), 500, A::string},
    {"imageFileName", K::wideText, offsetof(_JobBasics, imageFileName), 250, A::string},
    {"imageFileNameVariables", K::wideText, offsetof(_JobBasics, imageFileNameVariables), 250, A::string},
    {"imageExtension", K::wideText, offsetof(_JobBasics, imageExtension), 25, A::string},
    {"imagePreNumberLetter", K::letter, offsetof(_JobBasics, imagePreNumberLetter), 0, A::string},
    {"imageFramePadding", K::uint8, offsetof(_JobBasics, imageFramePadding), 0, A::int32},
    {"imageWidth", K::uint16, offsetof(_JobBasics, imageWidth), 0, A::int32},
    {"imageHeight", K::uint16, offsetof(_JobBasics, imageHeight), 0, A::int32},
    {"imageSingleOutputFile", K::flagByte, offsetof(_JobBasics, imageSingleOutputFile), 0, A::boolean},
    {"imageMulti", K::int8, offsetof(_JobBasics, imageMulti), 0, A::int32},
    {"imageFormatOverride", K::wideText, offsetof(_JobBasics, imageFormatOverride), 15, A::string},
    {"imageStereoL", K::wideText, offsetof(_JobBasics, imageStereoL), 10, A::string},
    {"imageStereoR", K::wideText, offsetof(_JobBasics, imageStereoR), 10, A::string},
    {"localTexturesFile", K::wideText, offsetof(_JobBasics, localTexturesFile), 500, A::string},
    {"maxWaitForPreID", K::uint8, offsetof(_JobBasics, maxWaitForPreID), 0, A::int32,
     "maxWaitForPreID expects Int32 maximum number of waitForPreID"},
    {"uiIsChecked", K::flagByte, offsetof(_JobBasics, uiIsChecked), 0, A::boolean},
    {"shotgunID", K::byteText, offsetof(_JobBasics, shotgunID), 50, A::string},
}};

// The sequence rows have offsets within _JobSettingsScene, and both JobBasics and JobSend shift
// them to where the scene part lies. seqStart, seqEnd and seqFileOffset are doubles that take any
// Number, seqStep is a 16-bit field set from an Int32, and seqFrameSet is 8-bit text of up to 150.
inline constexpr std::array<PropertyRow, 6> sequence = {{
    {"seqStart", K::float64, offsetof(_JobSettingsScene, seqStart), 0, A::number},
    {"seqEnd", K::float64, offsetof(_JobSettingsScene, seqEnd), 0, A::number},
    {"seqStep", K::uint16, offsetof(_JobSettingsScene, seqStep), 0, A::int32},
    {"seqFileOffset", K::float64, offsetof(_JobSettingsScene, seqFileOffset), 0, A::number},
    {"seqFrameSet", K::byteText, offsetof(_JobSettingsScene, seqFrameSet), 150, A::string},
    {"seqIsFloatFrames", K::flagByte, offsetof(_JobSettingsScene, seqIsFloatFrames), 0, A::boolean},
}};

// The submit rows have offsets within _JobSettingsSubmit, and JobSend places them at its submit
// member. priority and notifyFinishParam are signed 8-bit fields, timeToEnable is a time set from
// a Date, and the user, project and custom-name texts are wide with capacities of 25, 50 or 150.
inline constexpr std::array<PropertyRow, 15> submit = {{
    {"notifyFinishParam", K::int8, offsetof(_JobSettingsSubmit, notifyFinishParam), 0, A::int32},
    {"notifyFinishWhen", K::uint8, offsetof(_JobSettingsSubmit, notifyFinishWhen), 0, A::int32},
    {"notifyFinishClientName", K::wideText, offsetof(_JobSettingsSubmit, notifyFinishClientName), 150, A::string},
    {"priority", K::int8, offsetof(_JobSettingsSubmit, priority), 0, A::int32},
    {"seqDivMin", K::uint16, offsetof(_JobSettingsSubmit, seqDivMin), 0, A::int32},
    {"seqDivMax", K::uint16, offsetof(_JobSettingsSubmit, seqDivMax), 0, A::int32},
    {"timeToEnable", K::time, offsetof(_JobSettingsSubmit, timeToEnable), 0, A::date},
    {"prePostCommandMax", K::uint8, offsetof(_JobSettingsSubmit, prePostCommandMax), 0, A::int32},
    {"customOptionsMax", K::uint8, offsetof(_JobSettingsSubmit, customOptionsMax), 0, A::int32},
    {"userName", K::wideText, offsetof(_JobSettingsSubmit, userName), 25, A::string},
    {"customSeqName", K::wideText, offsetof(_JobSettingsSubmit, customSeqName), 50, A::string},
    {"customShotName", K::wideText, offsetof(_JobSettingsSubmit, customShotName), 50, A::string},
    {"customVersionName", K::wideText, offsetof(_JobSettingsSubmit, customVersionName), 50, A::string},
    {"companyProjectName", K::wideText, offsetof(_JobSettingsSubmit, companyProjectName), 50, A::string},
    {"notifyFinish", K::wideText, offsetof(_JobSettingsSubmit, notifyFinish), 25, A::string},
}};

// These checks cover the tables at their own offsets; JobBasics and JobSend check their combined
// tables again after atBase has moved the rows.
static_assert(fieldsFit(basics, sizeof(_JobBasics)));
static_assert(fieldsFit(sequence, sizeof(_JobSettingsScene)) && fieldsFit(submit, sizeof(_JobSettingsSubmit)));

}  // namespace kqjs::jobProperties
