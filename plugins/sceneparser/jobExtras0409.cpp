// Job identity, wait list, command password, custom-data extras and image-name
// splitting of this build's job records.

#include "jobRecord0409.h"

#include "kqStringQt.h"
#include "records/kqImageNameSplit.h"

#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace kqJ {

namespace {

// Two CRC-32 over the bytes, the second seeded, as one 64-bit checksum.
quint64 checksum64(const void* data, quint32 size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    const quint64 low = crc32(0L, bytes, size);
    // The two CRC-32 runs differ only in their starting value, so the high word is not a copy of
    // the low one.
    const quint64 high = crc32(0x5A5A5A5AUL, bytes, size);
    return high << 32 | low;
}

// Keeps the first 16 of SHA-1's 20 bytes and sets the length to 16, which isRightCommandPW takes
// as the sign that a password is set.
_kqString8_allSize<16> digest16(const char* data, quint32 size) {
    const QByteArray sha1 = QCryptographicHash::hash(QByteArrayView(data, size), QCryptographicHash::Sha1);
    _kqString8_allSize<16> result;
    std::memcpy(result.chars, sha1.constData(), 16);
    result.length = 16;
    result.chars[16] = 0;
    return result;
}

constexpr int digestSize = 16;

}  // namespace

void _JobBasics_noSettings_noPaths::addWaitForPreID(const quint8& id) {
    // Once waitForCapacity ids are held, further ids are dropped without notice.
    if (maxWaitForPreID >= waitForCapacity) return;
    waitForPreIDs[maxWaitForPreID] = id;
    ++maxWaitForPreID;
}

void _JobBasics_noSettings_noPaths::setCommandPassword(const _kqString8_allSize<40>& password) {
    commandPasswordDigest.clear();
    // The length is clamped to 0..40 before hashing, so the digest covers at most 40 bytes of
    // chars.
    commandPasswordDigest = digest16(password.chars, quint32(std::clamp<int>(password.length, 0, 40)));
}

bool _JobBasics_noSettings_noPaths::isRightCommandPW(const _passHash& hash) const {
    if (commandPasswordDigest.length != digestSize) return false;  // no password set
    unsigned difference = 0;
    // All 16 byte differences are ORed together rather than returning at the first mismatch, so
    // the loop's time does not depend on where the digests differ.
    for (int i = 0; i < digestSize; ++i)
        difference |= unsigned(quint8(commandPasswordDigest.chars[i]) ^ hash.bytes[i]);
    return difference == 0;
}

_IDDecomp _JobBasics0409::IDmain() const {
    _IDDecomp id{};
    id.fromID(common.ID);
    id.prefixCode = 0;
    return id;
}

// The low byte of the ID: 0x1234 gives 0x34.
quint8 _JobBasics0409::IDpre() const { return quint8(common.ID & 0xFF); }

QString _JobBasics0409::authStr() const {
    const int length = std::clamp<int>(sceneName.length, 0, 500);
    // sceneName holds 2-byte units, so the checksum covers 2 * length bytes, with the length
    // clamped to 0..500. XORing with the ID gives the same scene name a different text under each
    // job ID.
    const quint64 sum = checksum64(sceneName.units, quint32(2 * length));
    return QStringLiteral("auth") + ID2strFull(sum ^ common.ID) + QStringLiteral("auth");
}

QString _JobSettingsScene0409::commentName() { return QStringLiteral("Comment"); }

bool _JobSettingsScene0409::customData_Contains(const QString& name) const {
    const auto entries = customData.entries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const _CustomDataEntry& entry) { return entry.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void _JobSettingsScene0409::customDataAppend_Str(const QString& name, const QString& text) {
    customData.customDataSet_Str(name, customData.customData_Str(name) + text);
}

bool _JobSettingsScene0409::customData_isEqual(const _JobSettingsScene0409* other) const {
    // Compares the raw bytes of the whole block rather than entry by entry; a null other is never
    // equal.
    return other && std::memcmp(customData.block, other->customData.block, sizeof customData.block) == 0;
}

void _JobSettingsScene0409::customDataSet_All(const _varValList& list) {
    QStringList names, values;
    for (const _varValue& pair : list.values) {
        names.append(pair.name);
        values.append(pair.value);
    }
    customData.customDataSet_All(names, values);
}

void _JobSettingsScene0409::customData_All(_varValList& list) const {
    list.values.clear();
    QStringList names, values;
    customData.customData_All(names, values);
    // Names and values are paired up to the shorter list; the extra items of the longer one are
    // dropped.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) list.add(names[i], values[i]);
}

void _JobBasics_largePath::splitImageFileInto_DirFileExt_Channel(const bool& percentPadding) {
    for (Channel& channel : channels) {
        if (channel.fileName.length == 0) continue;
        const auto& name = channel.fileName;
        // A name counts as relative when it is shorter than 2 units, or when it starts with none
        // of "<", "\" or "/" and has no ":" at index 1. Relative names are put behind imageDir
        // first.
        const bool relative = name.length < 2 || (name.units[0] != u'<' && name.units[0] != u'\\' &&
                                                  name.units[0] != u'/' && name.units[1] != u':');
        if (relative) channel.fileName = imageDir + name;
        _kqString<1000> folder;
        // These are local copies: whatever the split does with them stays out of common().
        bool singleFile = common().imageSingleOutputFile;
        quint8 padding = common().imageFramePadding;
        template_splitImageFileInto_DirFileExt<1000, 1000, kqSingleFileExtensions::moviesAndDotFile>(
            percentPadding, channel.fileName, folder, channel.extension, singleFile, padding, sceneDatabaseDir,
            sceneName);
        // The folder the split separated goes back in front of the name.
        channel.fileName = folder + channel.fileName;
    }
}

void _JobBasics_largePath::splitImageFileInto_DirFileExt(const bool& percentPadding) {
    // Channels go first because they use imageDir, which the main split below takes as its folder
    // output.
    splitImageFileInto_DirFileExt_Channel(percentPadding);
    bool singleFile = false;
    template_splitImageFileInto_DirFileExt<1000, 1000, kqSingleFileExtensions::moviesAndDotFile>(
        percentPadding, imageFileName, imageDir, imageExtension, singleFile, common().imageFramePadding,
        sceneDatabaseDir, sceneName);
    common().imageSingleOutputFile = singleFile;
}

}  // namespace kqJ
