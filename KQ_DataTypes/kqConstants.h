#pragma once
// Named constants of the job-data model, created before main and never changed.
// The QString constants are inline so that every unit that includes this header sees
// them initialised before its own globals.

#include "kqString.h"

#include <QString>
#include <array>

// Line end of written text files.
inline const QString LineEnd = QStringLiteral("\r\n");

// Path delimiter of farm paths: a backslash, or "/" in the builds that link
// KQ_DataTypes_slashPaths (which define KQ_SLASH_PATHS).
#ifdef KQ_SLASH_PATHS
inline const QString PDs = QStringLiteral("/");
#else
inline const QString PDs = QStringLiteral("\\");
#endif

// Characters kept by the setting-name comparison of the job send record (no "0").
inline const QString nameFilterLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789_-");

extern const _kqString8_allSize<10> defaultLocaleName;

namespace kqJ {

inline const QString NoOutputCheckname_new = QStringLiteral("no_check.file");
inline const QString NoOutputExecOnce_new = QStringLiteral("execOnce.file");
inline const QString NoOutputExecEachClient_new = QStringLiteral("execEachClient.file");
inline const QString ExecuteSoftName = QStringLiteral("Execute");
inline const QString PythonSoftName = QStringLiteral("Python");
inline const QString CommandJobName = QStringLiteral("CommandJob");
inline const QString CUSTOMEnvName = QStringLiteral("kqEnvFile");
inline const QString CUSTOMEnvLineName_deprecated = QStringLiteral("kqEnvLine");
inline const QString CUSTOMEnvLineName = QStringLiteral("kqEnvList");
inline const QString CUSTOMSubmitterParameter = QStringLiteral("kqSubmitterParameter");
inline const QString CUSTOMSubmitClientGroup = QStringLiteral("SubmitClientGroup");
inline const QString CUSTOMSubmitter_NoSceneExistCheck = QStringLiteral("NoSceneExistCheck");
inline const QString CUSTOMAdditionalCommandlineFlags = QStringLiteral("AddCmdFlags");
inline const QString CUSTOMCommentInfoName = QStringLiteral("Comment");
inline const QString CUSTOMUserInfoName = QStringLiteral("UserInfo");

// Digits of the job-ID texts: A-Z without I, then 1-9, "+", "-".
inline const QString ID_letters = QStringLiteral("ABCDEFGHJKLMNOPQRSTUVWXYZ123456789+-");
// Prefix letters of the job-ID texts: a-z without i and m.
inline const QString ID_letters_small = QStringLiteral("abcdefghjklnopqrstuvwxyz");

extern const _kqString8_allSize<50> noAccessDescriptionShort;
extern const _kqString8_allSize<50> noAccessDescriptionShort_noprojectroot;

}  // namespace kqJ

namespace kqRS {

// Indexes of the per-job integer parameters.
enum _kqParam {
    kqpPreviewNumberOfFrames = 0,
    kqpMaxClientsAtATime = 1,
    kqpRequiredMemoryGB = 2,
    kqpMaxFrameTime = 3,
    kqpMinFileSizeKb = 4,
    kqpMaxCrashes = 5,
    kqpMaxLimitsReached = 6,
    kqpVerboseLevel = 7,
    kqpRenderQuality = 8,
    kqpColor = 9,
    kqApproveJob = 10,
    kqReExecute = 11,
    kqpMultipleInstances = 12,
    kqpOverrideImageWidth = 13,
    kqpOverrideImageHeight = 14,
    kqpOverrideCoreCount = 15,
    kqpOverrideMemoryGB = 16,
    kqpTotalkqParameter = 17
};

// Room for parameters in the job settings, of which _kqParam names the first 17.
constexpr int kqParamSlots = 28;

// Indexes of the per-job option flags.
enum _kqOptions {
    kqoAbortLowJobs = 0,
    kqoIgnoreCrashes = 1,
    kqoAutoApprove = 2,
    kqoSendSMS_Deprecated = 3,
    kqoPreviewRendering = 4,
    kqoNoWebsiteJpegs = 5,
    kqoNoFrameChecking = 6,
    kqoLittleJob = 7,
    kqoMultipleInstances_DeprecatedB = 8,
    kqoKeepSceneOpen = 9,
    kqoAllowToDeleteCrashedFrame = 10,
    kqoLocalSceneCopy = 11,
    kqoTextureReplacements = 12,
    kqoLocalRenderOut = 13,
    kqoPreviewGamma22 = 14,
    kqoCropEXR = 15,
    kqoMultiOSScene = 16,
    kqoNoProcessTreeCheck = 17,
    kqoOverwriteExisting = 18,
    kqoNoFreezeDetection = 19,
    kqoIsGPURender = 20,
    kqoDisStartToEnd = 21,
    kqoPreviewContiguous = 22,
    kqoAutoRequiredMem = 23,
    kqoIsOverrideSize_Deprecated = 24,
    kqoIsOverrideType_Deprecated = 25,
    kqoNoPerFrameLoop = 26,
    kqoOverrideImageSize_Deprecated = 27,
    kqoLogWorkload = 28,
    kqoTotalkqOptions = 29
};

#pragma pack(push, 4)
// The definition of one per-job parameter. Only flagB is read (by the merge of changed
// job settings); the other numbers are carried as the farm defines them.
struct _kqParamDefinition {
    qint32 kind;
    qint32 group;
    quint8 flagA;
    quint8 flagB;
    quint8 reserved[2];
    qint32 defaultValue;
    qint32 minValue;
    qint32 maxValue;
    _kqString8_allSize<50> name;
    _kqString8_allSize<100> labels[6];  // texts of the choices of a list parameter
};
#pragma pack(pop)
static_assert(sizeof(_kqParamDefinition) == 704);
static_assert(offsetof(_kqParamDefinition, defaultValue) == 12);
static_assert(offsetof(_kqParamDefinition, name) == 24);
static_assert(offsetof(_kqParamDefinition, labels) == 78);

using _kqParamTable = std::array<_kqParamDefinition, kqParamSlots>;
static_assert(sizeof(_kqParamTable) == 19712);

extern const _kqParamTable kqParamArray;

}  // namespace kqRS
