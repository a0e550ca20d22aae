#pragma once
// The basic description of one render job: scene and render application, output
// images and channels, the job ID and the scene part of the job settings. The first
// part of every full job record (_JobSend), and what job-list answers of the basics
// class carry. 29,184 bytes; made on the heap only.
//
// Flags are bytes, 0 for false: a byte from outside may hold any value, which a bool
// may not.

#include "kqChannelPool.h"
#include "kqJobSettings.h"
#include "kqRenderApp.h"
#include "kqRecord.h"
#include "kqString.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

namespace kqJ {

struct _JobSend;

#pragma pack(push, 4)

struct _JobBasics {
    static constexpr quint16 structureIDBasicsWord = 0x0408;
    static constexpr int waitForCapacity = 30;

    // Versions of the record's parts: 0..3 basics, 4..7 defaults, 8..11 run-time
    // information, 12..15 the send record; each written by the operation that fills the part.
    quint16 structureIDBasics;
    quint16 variablesIDBasics;
    quint16 structureIDDefaults;
    quint16 variablesIDDefaults;
    quint16 structureIDInfo;
    quint16 variablesIDInfo;
    quint16 structureIDSend;
    quint16 variablesIDSend;
    quint16 structureIDsFurther[2];
    quint8 kqJobOS;
    quint8 sceneOS;
    _RenderAppBasic renderApp;
    _kqString<150> camera;
    _kqString<150> layer;
    _kqString<100> channel;
    _kqString<100> sceneState;
    _kqString<100> carriedText1310;
    _kqString<100> colorSpace;
    _kqString<250> requiredLicenses;
    quint16 imageWidth;
    quint16 imageHeight;
    quint8 carried2232;
    quint8 imageSingleOutputFile;
    quint8 carried2234;
    quint8 padding2235;
    _kqString<15> imageFormatOverride;
    qint8 imageMulti;  // images per frame
    quint8 padding2273;
    _kqString<10> carriedTexts2274[30];
    _kqString<10> imageStereoL;
    _kqString<10> imageStereoM;
    _kqString<10> imageStereoR;
    quint64 ID;
    quint8 preID;
    quint8 maxWaitForPreID;  // entries of waitForPreIDs in use
    quint8 waitForPreIDs[waitForCapacity];
    quint8 uiIsChecked;
    quint8 padding3173;
    _kqString8_allSize<50> shotgunID;
    quint8 carried3228;
    quint8 padding3229;
    _kqString8_allSize<20> carriedText3230;
    quint8 imagePreNumberLetter;  // one Latin-1 character
    quint8 imageFramePadding;  // digits of the frame number
    _kqString8_allSize<20> carriedText3256;
    quint32 carried3280;
    _kqString<500> sceneName;
    _kqString<500> sceneDatabaseDir;
    _kqString<500> localTexturesFile;
    _kqString<500> imageDir;
    _kqString<250> imageFileName;
    _kqString<250> imageFileNameVariables;
    _kqString<25> imageExtension;
    quint8 carried8376;
    quint8 channelCount;  // set by the farm server, never changed here
    _ChannelPool channels;
    _JobSettingsScene scene;  // the first part of the job settings

    // Cleared, with the basics' structure IDs.
    static std::unique_ptr<_JobBasics> create();

    // The record's bytes from outside (the whole 29,184 bytes), then clampLengths; false,
    // and the record unchanged, for fewer bytes.
    bool copyFromWire(const void* bytes, qint64 size);

    // For a record from outside: every text inside its capacity, the wait-for count at
    // most 30, the channel count at most 100 and the channel pool's used length at most 7,999.
    void clampLengths();

    void initialize();
    void setStructureIDs();
    // Every byte but the structure IDs zero; then a one-frame sequence on operating
    // system 1 with four frame digits.
    void kqClearBasics();

    QString IDstr() const;
    QString ID2str() const { return IDstr(); }
    QString IDstrFull() const;

    // Writes entry index (held to 0..29) and cuts the list after it.
    void setWaitForPreID(int index, quint8 value);

    _kqString<500> channelFileName(int i) const { return channels.fileName(channelCount, i); }
    _kqString<25> channelExtension(int i) const { return channels.extension(channelCount, i); }
    // Nothing for an empty text, an index that is not a channel, a pool whose texts are
    // out of order, or a pool that would pass 7,999 units.
    void channelSetFileName(int i, const _kqString<500>& name);
    void channelSetExtension(int i, const _kqString<25>& ext);
    void channelSet(int i, const _kqString<500>& name, const _kqString<25>& ext);

    // The channels, then imageFileName into imageDir, imageFileName, imageExtension,
    // imageSingleOutputFile and imageFramePadding.
    void splitImageFileInto_DirFileExt(const bool& percentPadding);
    // Each channel's name (relative ones below imageDir) into its name and extension.
    void splitImageFileInto_DirFileExt_Channel(const bool& percentPadding);

    // The scene path shortened for lists: "...\    film\    shot010".
    QString getSceneDisplayName() const;

    _JobBasics& operator=(const _JobBasics&) = default;
    _JobBasics(const _JobBasics&) = delete;

private:
    friend struct _JobSend;
    _JobBasics();
};

#pragma pack(pop)

static_assert(kqIsFlatRecord<_JobBasics>);
static_assert(sizeof(_JobBasics) == 29184);
static_assert(offsetof(_JobBasics, variablesIDBasics) == 2);
static_assert(offsetof(_JobBasics, structureIDDefaults) == 4);
static_assert(offsetof(_JobBasics, structureIDInfo) == 8);
static_assert(offsetof(_JobBasics, structureIDSend) == 12);
static_assert(offsetof(_JobBasics, variablesIDSend) == 14);
static_assert(offsetof(_JobBasics, structureIDsFurther) == 16);
static_assert(offsetof(_JobBasics, kqJobOS) == 20);
static_assert(offsetof(_JobBasics, sceneOS) == 21);
static_assert(offsetof(_JobBasics, renderApp) == 22);
static_assert(offsetof(_JobBasics, camera) == 286);
static_assert(offsetof(_JobBasics, layer) == 592);
static_assert(offsetof(_JobBasics, channel) == 898);
static_assert(offsetof(_JobBasics, sceneState) == 1104);
static_assert(offsetof(_JobBasics, carriedText1310) == 1310);
static_assert(offsetof(_JobBasics, colorSpace) == 1516);
static_assert(offsetof(_JobBasics, requiredLicenses) == 1722);
static_assert(offsetof(_JobBasics, imageWidth) == 2228);
static_assert(offsetof(_JobBasics, imageHeight) == 2230);
static_assert(offsetof(_JobBasics, carried2232) == 2232);
static_assert(offsetof(_JobBasics, imageSingleOutputFile) == 2233);
static_assert(offsetof(_JobBasics, carried2234) == 2234);
static_assert(offsetof(_JobBasics, imageFormatOverride) == 2236);
static_assert(offsetof(_JobBasics, imageMulti) == 2272);
static_assert(offsetof(_JobBasics, carriedTexts2274) == 2274);
static_assert(offsetof(_JobBasics, imageStereoL) == 3054);
static_assert(offsetof(_JobBasics, imageStereoM) == 3080);
static_assert(offsetof(_JobBasics, imageStereoR) == 3106);
static_assert(offsetof(_JobBasics, ID) == 3132);
static_assert(offsetof(_JobBasics, preID) == 3140);
static_assert(offsetof(_JobBasics, maxWaitForPreID) == 3141);
static_assert(offsetof(_JobBasics, waitForPreIDs) == 3142);
static_assert(offsetof(_JobBasics, uiIsChecked) == 3172);
static_assert(offsetof(_JobBasics, shotgunID) == 3174);
static_assert(offsetof(_JobBasics, carried3228) == 3228);
static_assert(offsetof(_JobBasics, carriedText3230) == 3230);
static_assert(offsetof(_JobBasics, imagePreNumberLetter) == 3254);
static_assert(offsetof(_JobBasics, imageFramePadding) == 3255);
static_assert(offsetof(_JobBasics, carriedText3256) == 3256);
static_assert(offsetof(_JobBasics, carried3280) == 3280);
static_assert(offsetof(_JobBasics, sceneName) == 3284);
static_assert(offsetof(_JobBasics, sceneDatabaseDir) == 4290);
static_assert(offsetof(_JobBasics, localTexturesFile) == 5296);
static_assert(offsetof(_JobBasics, imageDir) == 6302);
static_assert(offsetof(_JobBasics, imageFileName) == 7308);
static_assert(offsetof(_JobBasics, imageFileNameVariables) == 7814);
static_assert(offsetof(_JobBasics, imageExtension) == 8320);
static_assert(offsetof(_JobBasics, carried8376) == 8376);
static_assert(offsetof(_JobBasics, channelCount) == 8377);
static_assert(offsetof(_JobBasics, channels) == 8378);
static_assert(offsetof(_JobBasics, channels) + offsetof(_ChannelPool, nameLength) == 8578);
static_assert(offsetof(_JobBasics, channels) + offsetof(_ChannelPool, extensionLength) == 8778);
static_assert(offsetof(_JobBasics, channels) + offsetof(_ChannelPool, units) == 8978);
static_assert(offsetof(_JobBasics, channels) + offsetof(_ChannelPool, used) == 24978);
// The job settings start here in every job record.
constexpr size_t kqJobSettingsAt = 24980;
static_assert(offsetof(_JobBasics, scene) == kqJobSettingsAt);
static_assert(kqJobSettingsAt + offsetof(_JobSettingsScene, seqIsFloatFrames) == 29180);

}  // namespace kqJ
