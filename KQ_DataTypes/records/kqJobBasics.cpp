/*
 * Builds, clears and repairs the job's basic record, and splits its output paths. Construction
 * zeroes the record, then initialize writes the structure IDs before kqClearBasics clears
 * everything but them. A record read from outside passes through clampLengths, so every text
 * length, count and pool length is inside its capacity before anything reads it. The image split
 * runs each channel through the shared split template first, then the job's own name.
 */
#include "kqJobBasics.h"

#include "kqConstants.h"
#include "kqImageNameSplit.h"
#include "kqJobID.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cstring>

namespace kqJ {

namespace {

// The ten version words at offsets 0..19; kqJobOS starts right after them.
constexpr int structureIDBytes = 20;

// A channel name that is neither a variable, nor rooted, nor on a drive lies below imageDir.
bool isRelative(const _kqString<500>& name) {
    // With fewer than two units there is no drive colon to test, so such a name counts as
    // relative.
    if (name.length < 2) return true;
    const char16_t first = name.units[0];
    return first != u'<' && first != u'\\' && first != u'/' && name.units[1] != u':';
}

// Removes each occurrence left to right; the search goes on where the removed text stood.
void removeEach(_kqString<500>& text, const QString& needle, kqFixedText::Fold fold) {
    const _kqString<50> what(needle);
    // The next search starts where the removed text stood, so units pulled in from the right are
    // checked but earlier ones are not: removing "ab" from "aabb" leaves "ab".
    for (int at = 0; (at = kqFixedText::find(text.units, text.length, what.units, what.length, at, fold)) >= 0;)
        text.remove(at, what.length);
}

}  // namespace

_JobBasics::_JobBasics() {
    kqZeroRecord(*this);
    initialize();
}

// The constructor is private, so this, or _JobSend, is the only way to get a record.
std::unique_ptr<_JobBasics> _JobBasics::create() { return std::unique_ptr<_JobBasics>(new _JobBasics); }

bool _JobBasics::copyFromWire(const void* bytes, qint64 size) {
    if (!kqCopyRecordFromBytes(*this, bytes, size)) return false;
    // Runs only after a successful copy; lengths from outside may pass the capacities.
    clampLengths();
    return true;
}

void _JobBasics::clampLengths() {
    renderApp.clampLengths();
    for (auto* text : {&camera, &layer}) text->clampLength();
    for (auto* text : {&channel, &sceneState, &carriedText1310, &colorSpace}) text->clampLength();
    requiredLicenses.clampLength();
    imageFormatOverride.clampLength();
    for (_kqString<10>& text : carriedTexts2274) text.clampLength();
    for (auto* text : {&imageStereoL, &imageStereoM, &imageStereoR}) text->clampLength();
    shotgunID.clampLength();
    carriedText3230.clampLength();
    carriedText3256.clampLength();
    for (auto* text : {&sceneName, &sceneDatabaseDir, &localTexturesFile, &imageDir}) text->clampLength();
    imageFileName.clampLength();
    imageFileNameVariables.clampLength();
    imageExtension.clampLength();
    // Kept within the array so loops over waitForPreIDs stay inside it.
    maxWaitForPreID = std::min<quint8>(maxWaitForPreID, waitForCapacity);
    channelCount = std::min<quint8>(channelCount, _ChannelPool::channelCapacity);
    channels.clampUsed();
    scene.clampLengths();
}

void _JobBasics::initialize() {
    // The IDs come first because kqClearBasics keeps whatever the first 20 bytes hold.
    setStructureIDs();
    kqClearBasics();
}

void _JobBasics::setStructureIDs() {
    structureIDBasics = structureIDBasicsWord;
    variablesIDBasics = 1;
    structureIDDefaults = variablesIDDefaults = 0;
    structureIDInfo = variablesIDInfo = 0;
    structureIDSend = variablesIDSend = 0;
    structureIDsFurther[0] = structureIDsFurther[1] = 0;
}

void _JobBasics::kqClearBasics() {
    // Saves the structure IDs, zeroes the whole record, then writes them back.
    unsigned char structureIDs[structureIDBytes];
    std::memcpy(structureIDs, this, structureIDBytes);
    kqZeroRecord(*this);
    std::memcpy(static_cast<void*>(this), structureIDs, structureIDBytes);
    scene.seqStart = 1.0;
    scene.seqEnd = 1.0;
    scene.seqStep = 1;
    kqJobOS = 1;
    imageFramePadding = 4;
}

QString _JobBasics::IDstr() const { return kqJ::ID2str(ID); }

QString _JobBasics::IDstrFull() const { return kqJ::ID2strFull(ID); }

void _JobBasics::setWaitForPreID(int index, quint8 value) {
    // An index of -5 writes entry 0 and 40 writes entry 29; setting entry 2 makes the count 3, and
    // a lower index drops the entries after it.
    index = std::clamp(index, 0, waitForCapacity - 1);
    waitForPreIDs[index] = value;
    maxWaitForPreID = quint8(index + 1);
}

void _JobBasics::channelSetFileName(int i, const _kqString<500>& name) {
    // An empty name leaves the stored one as it is, so these setters cannot clear a part.
    if (name.hasData()) channels.replace(channelCount, i, _ChannelPool::Part::fileName, name.units, name.length);
}

void _JobBasics::channelSetExtension(int i, const _kqString<25>& ext) {
    if (ext.hasData()) channels.replace(channelCount, i, _ChannelPool::Part::extension, ext.units, ext.length);
}

void _JobBasics::channelSet(int i, const _kqString<500>& name, const _kqString<25>& ext) {
    channelSetFileName(i, name);
    channelSetExtension(i, ext);
}

void _JobBasics::splitImageFileInto_DirFileExt(const bool& percentPadding) {
    // Channels go first so relative channel names join imageDir before the job's own split
    // rewrites it (folder variables, a closing separator).
    splitImageFileInto_DirFileExt_Channel(percentPadding);
    // Any non-zero byte counts as set; it is written back as 0 or 1.
    bool singleFile = imageSingleOutputFile != 0;
    template_splitImageFileInto_DirFileExt<500, 250>(percentPadding, imageFileName, imageDir, imageExtension, singleFile,
                                                     imageFramePadding, sceneDatabaseDir, sceneName);
    imageSingleOutputFile = singleFile ? 1 : 0;
}

void _JobBasics::splitImageFileInto_DirFileExt_Channel(const bool& percentPadding) {
    for (int i = 0; i < channelCount; ++i) {
        _kqString<500> name = channelFileName(i);
        _kqString<25> ext = channelExtension(i);
        if (isRelative(name)) {
            _kqString<500> below(imageDir);
            name = below.append(name);
        }
        // An empty dir makes the template take the directory out of the name; it is joined back
        // below, so the channel keeps its full path.
        _kqString<500> dir;
        // Copies, so a channel's split changes neither the job's flag nor its padding.
        bool singleFile = imageSingleOutputFile != 0;  // the job's own values stay
        quint8 padding = imageFramePadding;
        template_splitImageFileInto_DirFileExt<500, 500>(percentPadding, name, dir, ext, singleFile, padding,
                                                         sceneDatabaseDir, sceneName);
        channelSetFileName(i, dir.append(name));
        // A movie channel loses its extension to the name: store it as empty.
        channels.replace(channelCount, i, _ChannelPool::Part::extension, ext.units, ext.length);
    }
}

QString _JobBasics::getSceneDisplayName() const {
    // Names starting with "!" are shown as they are.
    if (sceneName.startsWith(u'!')) return sceneName.toQString();
    _kqString<500> name(sceneName);
    const int dot = name.lastIndexOf(u'.');
    // A dot within the first four units is not taken as an extension: "shot010.mb" becomes
    // "shot010", "a.mb" stays whole.
    if (dot > 3) name.remove(dot, name.length - dot);

    // Removed before the marks below, so "<FN4>" goes as a whole before "<FN", "<" and ">" are
    // stripped.
    for (const QString& hidden : {PDs + QStringLiteral("RENDER_PICTURES"), PDs + QStringLiteral("Scenes"),
                                  PDs + QStringLiteral("<FN4>"), QStringLiteral("<FN4>")})
        removeEach(name, hidden, kqFixedText::upper);
    for (const QString& mark : {QStringLiteral("<FN"), QStringLiteral("<"), QStringLiteral(">"), PDs + PDs})
        removeEach(name, mark, kqFixedText::same);

    // Only the last two folders and the name: "...\film\shot010".
    QString shown = name.toQString();
    const qsizetype last = shown.lastIndexOf(PDs);
    // Shortened only with at least two delimiters after the start: "C:\proj\film\shot010" becomes
    // "...\film\shot010".
    if (last > 0) {
        const qsizetype before = shown.lastIndexOf(PDs, last - 1);
        if (before > 0) shown = QStringLiteral("...") + shown.mid(before);
    }

    // Four blanks after every delimiter, except after a drive's colon.
    const QString driveRoot = QStringLiteral(":") + PDs;
    // The drive root is hidden as "))))" while every other delimiter gets four blanks, then
    // restored: "C:\shot010" stays "C:\shot010".
    return shown.replace(driveRoot, QStringLiteral("))))"))
        .replace(PDs, QStringLiteral("(((("))
        .replace(QStringLiteral("(((("), PDs + QStringLiteral("    "))
        .replace(QStringLiteral("))))"), driveRoot);
}

}  // namespace kqJ
