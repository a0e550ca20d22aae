/*
 * Defines the constants the header only declares and builds the table of per-job parameter
 * definitions. buildParamTable lists the 17 named parameters as ParamRow values, then copies each
 * one into the slot its index names in a zero-initialised 28-slot table. kqParamArray keeps that
 * table; it is built once when this unit's globals are initialised and is const afterwards.
 */
#include "kqConstants.h"

#include <initializer_list>

const _kqString8_allSize<10> defaultLocaleName("C");

const _kqString8_allSize<50> kqJ::noAccessDescriptionShort("?update?");
const _kqString8_allSize<50> kqJ::noAccessDescriptionShort_noprojectroot("!NoProjectRootAccess!");

namespace {

// The largest qint32 value, used as the maximum of parameters that have no smaller bound.
constexpr qint32 unlimited = 2147483647;

// One parameter in source form: the numbers of _kqParamDefinition without its reserved bytes, plus
// up to six choice texts, the size of _kqParamDefinition::labels (the longest list here has five).
struct ParamRow {
    kqRS::_kqParam index;
    const char* name;
    qint32 kind, group;
    quint8 flagA, flagB;
    qint32 defaultValue, minValue, maxValue;
    std::initializer_list<const char*> labels;
};

kqRS::_kqParamTable buildParamTable() {
    using namespace kqRS;
    // Rows may stand in any order, since each is placed by its index and not by its position.
    const ParamRow rows[] = {
        {kqpPreviewNumberOfFrames, "Number of Preview frames", 1, 1, 0, 0, 7, 1, 18, {}},
        {kqpMaxClientsAtATime, "Max Clients At A Time", 1, 1, 0, 1, 1500, 1, 1500, {}},
        {kqpRequiredMemoryGB, "Required Memory (GB)", 1, 1, 0, 1, 0, 0, 500, {}},
        {kqpMaxFrameTime, "Max Frame Time (minutes)", 1, 1, 0, 1, 0, 0, 7200, {}},
        {kqpMinFileSizeKb, "Min File Size Kb", 1, 1, 0, 1, 0, 0, unlimited, {}},
        {kqpMaxCrashes, "Max Crashes", 1, 1, 0, 1, 30, 0, unlimited, {}},
        {kqpMaxLimitsReached, "Max Thresholds", 1, 1, 0, 1, 30, 0, unlimited, {}},
        {kqpVerboseLevel, "Render Verbose", 3, 2, 0, 1, 0, 0, unlimited,
         {"Default", "No Verbose", "Errors & Warnings", "Information", "Progress"}},
        {kqpRenderQuality, "Render Quality", 3, 2, 0, 1, 0, 0, unlimited,
         {"Default", "Preview", "Normal", "Production", "Best"}},
        {kqpColor, "Color", 2, 2, 1, 1, 13, 0, unlimited, {}},
        {kqApproveJob, "Approve Job", 2, 2, 0, 1, 0, 0, unlimited, {"-", "After Preview", "After frames done", "After both"}},
        {kqReExecute, "Re-Execute Job After Hours", 2, 1, 0, 1, 0, 0, unlimited, {}},
        {kqpMultipleInstances, "Start Multiple Instances", 1, 1, 0, 1, 1, 1, 10, {}},
        {kqpOverrideImageWidth, "Override Image Width", 3, 1, 1, 0, 0, 0, 100000, {}},
        {kqpOverrideImageHeight, "Override Image Height", 3, 1, 1, 0, 0, 0, 100000, {}},
        {kqpOverrideCoreCount, "Restrict Core Count", 3, 1, 1, 1, 0, 0, 256, {}},
        {kqpOverrideMemoryGB, "Restrict Memory (GB)", 3, 1, 1, 1, 0, 0, 1000, {}},
    };

    _kqParamTable table{};  // zero-initialised: rows 17-27 keep empty texts and numbers 0
    for (const ParamRow& row : rows) {
        // All indexes used here (0 to 16) lie below kqParamSlots.
        _kqParamDefinition& entry = table[row.index];
        entry.kind = row.kind;
        entry.group = row.group;
        entry.flagA = row.flagA;
        entry.flagB = row.flagB;
        entry.defaultValue = row.defaultValue;
        entry.minValue = row.minValue;
        entry.maxValue = row.maxValue;
        entry.name = row.name;
        // Labels fill the slots from 0. For kqApproveJob four texts go to slots 0-3, and slots 4-5
        // keep the empty texts of the zero-initialisation.
        int label = 0;
        for (const char* text : row.labels) entry.labels[label++] = text;
    }
    return table;
}

}  // namespace

const kqRS::_kqParamTable kqRS::kqParamArray = buildParamTable();
