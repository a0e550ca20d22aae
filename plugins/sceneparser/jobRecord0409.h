#pragma once
// The job records a submission program and this plug-in share in memory. Both sides
// are built separately, so every layout is pinned to the byte.
//
// _JobBasics_largePath is what the plug-in fills: the common job fields, then
// 1000-character paths and 100 fixed channel entries. _JobBasics0409 is the job basics
// record of this build (structure 0x0409, shorter paths and a shared channel pool);
// toJobsBasic converts one into the other.

#include "records/kqChannelPool.h"
#include "records/kqCustomData.h"
#include "records/kqRenderApp.h"
#include "jobVariables.h"
#include "kqJobID.h"
#include "kqRecord.h"
#include "kqString.h"

#include <QtGlobal>
#include <cstddef>

namespace kqJ {

#pragma pack(push, 4)

// A 16-byte password digest as the farm-server connection sends it.
struct _passHash {
    quint8 bytes[16];
};

// The fields every job record of this version starts with. 3,686 bytes of data; its
// own size is 3,688, and the large-path record places sceneName over the last two.
struct _JobBasics_noSettings_noPaths {
    static constexpr quint16 structureIDWord = 0x0409;
    static constexpr int waitForCapacity = 30;
    static constexpr int dataSize = 3686;

    quint16 structureIDs[10];
    quint8 kqJobOS;
    quint8 sceneOS;
    _RenderAppBasic renderApp;
    _kqString<150> camera;
    _kqString<150> layer;
    _kqString<100> channel;
    _kqString<100> sceneState;
    _kqString<100> colorSpace;
    _kqString<200> requiredLicenses;
    _kqString8_allSize<16> commandPasswordDigest;  // 16 raw bytes; length 0 while unset
    quint16 imageWidth;
    quint16 imageHeight;
    bool imageSingleOutputFile;
    _kqString<15> imageFormatOverride;
    qint8 imageMulti;
    _kqString<10> imageStereoL;
    _kqString<10> imageStereoM;
    _kqString<10> imageStereoR;
    quint64 ID;
    quint8 maxWaitForPreID;  // entries of waitForPreIDs in use
    quint8 waitForPreIDs[waitForCapacity];
    quint8 uiIsChecked;
    _kqString8_allSize<50> shotgunID;
    quint8 imagePreNumberLetter;
    quint8 imageFramePadding;
    quint8 reserved[1526];  // fields of the server's own use; carried unchanged

    // 0x0409, 1, then eight zero words.
    void setStructureIDs();
    // Entry index (held to 0..29) := id; the list ends after it.
    void setWaitForPreID(int index, quint8 id);
    // Appends id; a full list stays as it is.
    void addWaitForPreID(const quint8& id);

    // Keeps the password's 16-byte digest, never the password.
    void setCommandPassword(const _kqString8_allSize<40>& password);
    // All 16 bytes compared in constant time; a job without a password accepts none.
    bool isRightCommandPW(const _passHash& hash) const;
};

// The scene part of the job settings in this version.
struct _JobSettingsScene0409 {
    static constexpr int autoTextCount = 3;

    quint32 carried0;
    double seqStart;
    double seqEnd;
    double seqFileOffset;
    _kqString8_allSize<150> seqFrameSet;
    quint16 seqStep;
    quint8 carried184;
    quint8 padding185[3];
    _CustomDataBlock customData;
    bool seqIsFloatFrames;
    quint8 padding4201[3];
    _kqString<50> autoTexts[autoTextCount];  // "<auto>" in a cleared job basics record
    quint8 reserved[466];

    // Custom data beyond the block's own operations; all go through its bounded walk.
    bool customData_Contains(const QString& name) const;
    bool customData_ContainCommentInfo() const { return customData_Contains(commentName()); }
    QString customData_CommentInfo() const { return customData.customData_Str(commentName()); }
    void customDataSet_CommentInfo(const QString& value) { customData.customDataSet_Str(commentName(), value); }
    // The entry's value (empty when absent) followed by text.
    void customDataAppend_Str(const QString& name, const QString& text);
    // All 4,000 bytes of both blocks equal.
    bool customData_isEqual(const _JobSettingsScene0409* other) const;
    _kqString8_allSize<5000> customData_allValuesAsBlock_Uppercase() const {
        return customData.customData_allValuesAsBlock_Uppercase();
    }
    // The block rebuilt from the pairs in order / every entry as a pair.
    void customDataSet_All(const _varValList& list);
    void customData_All(_varValList& list) const;

private:
    static QString commentName();
};

// The job basics record of this version: 30,376 bytes.
struct _JobBasics0409 {
    _JobBasics_noSettings_noPaths common;
    _kqString<500> sceneName;
    _kqString<500> sceneDatabaseDir;
    _kqString<500> localTexturesFile;
    _kqString<500> imageDir;
    _kqString<250> imageFileName;
    _kqString<250> imageFileNameVariables;
    _kqString<25> imageExtension;
    quint8 carried8780;
    quint8 channelCount;
    _ChannelPool channels;
    quint32 carried25384;
    _JobSettingsScene0409 scene;

    // Every byte but the structure IDs zero; then the defaults of a new job.
    void kqClearBasics();

    // The job's variables, in the order paths and commands look them up.
    _varValList exportJobVarList_Basic(const bool& unused) const;

    // The job ID without / with only its prefix letter byte.
    _IDDecomp IDmain() const;
    quint8 IDpre() const;
    // "auth" + the full ID text of (checksum of sceneName XOR job ID) + "auth".
    QString authStr() const;

    _kqString<500> channelFileName(int i) const { return channels.fileName(channelCount, i); }
    _kqString<25> channelExtension(int i) const { return channels.extension(channelCount, i); }
    void channelSetFileName(int i, const _kqString<500>& name);
    void channelSetExtension(int i, const _kqString<25>& extension);

    // Channel count and pool length 0, every pool unit 0.
    void channelClear();
    // The pool units after the used length, up to unit 7,998, become 0.
    void channelClearUnusedBuffer();
    // Appends a channel; nothing for an empty name, a full list or a full pool.
    void channelAdd(const _kqString<500>& name, const _kqString<25>& extension);
    // Removes channel index; later channels move down keeping their texts.
    void channelRemove(int index);
};

// One job as the plug-in fills it: 226,968 bytes.
struct _JobBasics_largePath {
    static constexpr int channelCapacity = 100;

    struct Channel {
        _kqString<1000> fileName;  // in use when not empty
        _kqString<25> extension;
    };

    quint8 commonBytes[_JobBasics_noSettings_noPaths::dataSize];
    _kqString<1000> sceneName;
    _kqString<1000> sceneDatabaseDir;
    _kqString<1000> localTexturesFile;
    _kqString<1000> imageDir;
    _kqString<1000> imageFileName;
    _kqString<1000> imageFileNameVariables;
    _kqString<25> imageExtension;
    quint16 reserved15778;
    Channel channels[channelCapacity];
    _JobSettingsScene0409 scene;

    // The common fields. Only their data bytes lie here: the record's last two bytes
    // belong to sceneName, so the common part is never assigned as a whole.
    _JobBasics_noSettings_noPaths& common() {
        return *reinterpret_cast<_JobBasics_noSettings_noPaths*>(commonBytes);
    }
    const _JobBasics_noSettings_noPaths& common() const {
        return *reinterpret_cast<const _JobBasics_noSettings_noPaths*>(commonBytes);
    }

    // Structure IDs, then kqClearBasics.
    void initialize();
    // Every byte but the structure IDs zero; then the defaults of a new job.
    void kqClearBasics();
    // Copies the job into a job basics record, paths and channels cut to its room.
    void toJobsBasic(_JobBasics0409& out) const;

    // The channels (relative names below imageDir), then the main image, each split
    // into folder, file name, padding and extension.
    void splitImageFileInto_DirFileExt(const bool& percentPadding);
    void splitImageFileInto_DirFileExt_Channel(const bool& percentPadding);

    // "[Camera]" and the other square-bracket variables of the image paths and channel
    // names become their angle-bracket form.
    void replaceSquareBracketVariables();
};

// The submission program's array of jobs. The block lives on the C heap, so host and
// plug-in can both grow and free it.
struct _JobBasicsArray {
    static constexpr quint16 structureIDWord = 0x0409;
    static constexpr quint16 currentVersion = 1;
    static constexpr quint32 expectedRecordSize = 226968;

    quint16 structureID;
    quint16 version;
    _kqString<1000> text;
    quint8 padding2010[2];
    quint32 recordSize;
    qint32 count;  // jobs in use
    qint32 allocated;  // records in the block
    _JobBasics_largePath* records;

    _JobBasicsArray();
    ~_JobBasicsArray();
    _JobBasicsArray(const _JobBasicsArray&) = delete;
    _JobBasicsArray& operator=(const _JobBasicsArray&) = delete;

    // count := 0; the records stay for reuse.
    void clear();
    // Room for n records; the array never shrinks. False, and nothing changed, when
    // the block cannot grow.
    bool setArraySize(const int& n);
    // Record i; null outside 0..allocated - 1.
    _JobBasics_largePath* at(const int& i);
    bool isVersionSupported(quint8 minimumVersion) const;
    // Appends one cleared job; false, and the count as before, when there is no room.
    bool getNewJob(_JobBasics_largePath*& job);
};

#pragma pack(pop)

static_assert(offsetof(_JobBasics_noSettings_noPaths, renderApp) == 22);
static_assert(offsetof(_JobBasics_noSettings_noPaths, camera) == 286);
static_assert(offsetof(_JobBasics_noSettings_noPaths, ID) % 4 == 0);
static_assert(offsetof(_JobBasics_noSettings_noPaths, reserved) + sizeof(_JobBasics_noSettings_noPaths::reserved) ==
              _JobBasics_noSettings_noPaths::dataSize);
static_assert(sizeof(_JobBasics_noSettings_noPaths) == 3688);

static_assert(sizeof(_JobSettingsScene0409) == 4988);
static_assert(offsetof(_JobSettingsScene0409, seqStep) == 182 && offsetof(_JobSettingsScene0409, customData) == 188);

static_assert(kqIsFlatRecord<_JobBasics0409>);
static_assert(offsetof(_JobBasics0409, sceneName) == 3688);
static_assert(offsetof(_JobBasics0409, imageExtension) == 8724);
static_assert(offsetof(_JobBasics0409, channels) == 8782);
static_assert(offsetof(_JobBasics0409, scene) == 25388);
static_assert(sizeof(_JobBasics0409) == 30376);

static_assert(kqIsFlatRecord<_JobBasics_largePath>);
static_assert(offsetof(_JobBasics_largePath, sceneName) == 3686);
static_assert(offsetof(_JobBasics_largePath, sceneDatabaseDir) == 5692);
static_assert(offsetof(_JobBasics_largePath, localTexturesFile) == 7698);
static_assert(offsetof(_JobBasics_largePath, imageDir) == 9704);
static_assert(offsetof(_JobBasics_largePath, imageFileName) == 11710);
static_assert(offsetof(_JobBasics_largePath, imageFileNameVariables) == 13716);
static_assert(offsetof(_JobBasics_largePath, imageExtension) == 15722);
static_assert(offsetof(_JobBasics_largePath, reserved15778) == 15778);
static_assert(offsetof(_JobBasics_largePath, channels) == 15780);
static_assert(sizeof(_JobBasics_largePath::Channel) == 2062 &&
              offsetof(_JobBasics_largePath::Channel, extension) == 2006);
static_assert(offsetof(_JobBasics_largePath, scene) == 221980);
static_assert(sizeof(_JobBasics_largePath) == _JobBasicsArray::expectedRecordSize);

static_assert(offsetof(_JobBasicsArray, text) == 4 && offsetof(_JobBasicsArray, recordSize) == 2012 &&
              offsetof(_JobBasicsArray, count) == 2016 && offsetof(_JobBasicsArray, allocated) == 2020 &&
              offsetof(_JobBasicsArray, records) == 2024);
static_assert(sizeof(_JobBasicsArray) == 2032);

}  // namespace kqJ
