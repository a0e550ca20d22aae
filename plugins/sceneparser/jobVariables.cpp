/*
 * Looks up name/value pairs, names operating-system ids, strips characters that file names cannot
 * hold, and builds the variable list of a job basics record. exportJobVarList_Basic reads the
 * record's paths, common fields, render application and scene settings and appends the pairs in a
 * fixed order. Several names are aliases that carry the same value. Because value() returns the
 * first pair of a name, an earlier pair hides any later one with that name.
 */
#include "jobVariables.h"

#include "jobRecord0409.h"
#include "kqPath.h"
#include "kqStringQt.h"
#include "kqText.h"

#include <algorithm>
#include <cmath>

// Linear scan in insertion order; a later pair with the same name is never returned.
QString _varValList::value(const QString& name) const {
    for (const _varValue& pair : values)
        if (pair.name == name) return pair.value;
    return {};
}

bool _varValList::contains(const QString& name) const {
    return std::any_of(values.begin(), values.end(), [&](const _varValue& pair) { return pair.name == name; });
}

QString OS2String(int os) {
    switch (os) {
    case 1: return QStringLiteral("Windows");
    case 2: return QStringLiteral("Linux");
    case 3: return QStringLiteral("Mac");
    default: return QStringLiteral("unknown");
    }
}

QString kqRemoveIllegalCharFromHtmlFile(QString text) {
    static const QString illegal = QStringLiteral("\\/:*?\"<>|");
    // Besides the nine listed characters, every code unit below 32 goes too, including tab and
    // newline.
    text.removeIf([](QChar c) { return illegal.contains(c) || c.unicode() < 32; });
    return text;
}

namespace kqJ {

namespace {

// Applies kqGetDirName with '/' once per step; a count of 0 returns the path unchanged.
QString folderUp(const QString& path, int times) {
    QString folder = path;
    for (int i = 0; i < times; ++i) folder = kqGetDirName(folder, u'/');
    return folder;
}

// Trailing "0" removed while more than `keep` characters are left.
QString withoutTrailingZeros(QString text, int keep) {
    while (text.size() > keep && text.endsWith(u'0')) text.chop(1);
    // Example: "2.500" with keep 1 gives "2.5". "000" gives "0", because one character must
    // remain.
    return text;
}

// llround rounds halves away from zero, so 2.5 gives "3" and -2.5 gives "-3".
QString rounded(double value) { return QString::number(qint64(std::llround(value))); }

}  // namespace

_varValList _JobBasics0409::exportJobVarList_Basic(const bool& /*unused*/) const {
    _varValList list;
    const auto& app = common.renderApp;
    const QString dir = imageDir.toQString();
    // With no imageDir, none of the image-folder variables are added, and value() returns empty
    // for them.
    if (!dir.isEmpty()) {
        const QString complete = dir + imageFileName.toQString();
        // The full path is imageDir followed by the file name; levels 2 and 3 call kqGetDirName
        // once and twice more. The "><../" text is part of the variable names as they stand.
        list.add("ImageDirComplete", folderUp(complete, 1));
        list.add("ImageDirComplete><../", folderUp(complete, 2));
        list.add("ImageDirComplete><../><../", folderUp(complete, 3));
        list.add("ImageDir", dir);
        list.add("ImageDir><../", folderUp(dir, 1));
        list.add("ImageDir><../><../", folderUp(dir, 2));
        list.add("MainImageDir", dir);
    }
    // Empty values are skipped, so contains() stays false for those names.
    const auto addIfSet = [&list](const char* name, const QString& value) {
        if (!value.isEmpty()) list.add(name, value);
    };
    addIfSet("ImageStereoL", common.imageStereoL.toQString());
    addIfSet("ImageStereoR", common.imageStereoR.toQString());
    addIfSet("ImageStereoM", common.imageStereoM.toQString());
    addIfSet("ColorSpace", common.colorSpace.toQString());

    const QString scenePath = sceneName.toQString();
    list.add("SceneFolder><../><../", folderUp(scenePath, 3));
    list.add("SceneFolder><../", folderUp(scenePath, 2));
    list.add("SceneFolder", folderUp(scenePath, 1));
    QString sceneBase = scenePath;
    // The markers are removed case-sensitively before the base name is taken, so they never reach
    // SceneFileNameBase.
    for (const char* marker : {"<FN>", "<FN1>", "<FN2>", "<FN3>", "<FN4>", "<FN5>", "<FN6>", "<FN7>"})
        sceneBase.remove(QLatin1String(marker), Qt::CaseSensitive);
    list.add("SceneFileNameBase", kqGetFileNameBase(sceneBase, u'/'));

    const QString database = sceneDatabaseDir.toQString();
    addIfSet("Database", database);
    addIfSet("SceneDatabaseDir", database);
    addIfSet("D", database);
    QString databaseName = database;
    if (databaseName.endsWith(u'/')) databaseName.chop(1);
    // Example: "/data/proj/" becomes "/data/proj" and then "proj". A slash at index 0 is not
    // taken, so "/proj" stays "/proj".
    if (const qsizetype slash = databaseName.lastIndexOf(u'/'); slash > 0) databaseName.remove(0, slash + 1);
    list.add("DatabaseName", databaseName);

    const QString version = QString::number(app.version);
    const QString minor = app.versionMinor.toQString();
    // Example: minor "2.50" gives minorShort "25" (dots removed, then trailing zeros) and
    // minorFull "2.5".
    const QString minorShort = withoutTrailingZeros(QString(minor).remove(u'.'), 1);
    const QString minorFull = withoutTrailingZeros(minor, 1);
    const QString rendererVersion = app.rendererVersion.toQString();
    list.add("App", app.name.toQString());
    list.add("AppRenderer", app.rendererName.toQString());
    list.add("AppLow", app.name.toQString().toLower());
    list.add("AppRendererLow", app.rendererName.toQString().toLower());
    list.add("AppVer", version);
    list.add("AppVerMinor", minorShort);
    list.add("AppVerMinorFull", minorFull);
    list.add("AppRendererVersion", rendererVersion);
    list.add("renderLicenses", common.requiredLicenses.toQString());
    list.add("requiredLicenses", common.requiredLicenses.toQString());
    // Example: version 3 with minor "2.50" gives "3.2.5".
    list.add("kqJobVersion", version + u'.' + minorFull);
    list.add("kqJobVersionMajor", version);
    list.add("kqJobVersionMinor", minorShort);
    list.add("kqJobVersionMinorFull", minorFull);
    // Keeping two characters preserves "10", where minorFull would give "1".
    list.add("kqJobVersionMinorTwoDigits", withoutTrailingZeros(minor, 2));
    list.add("kqJobRendererVersion", rendererVersion);
    // The text before the first dot: "5.1.2" gives "5".
    list.add("kqJobRendererVersionMajor", rendererVersion.section(u'.', 0, 0));
    list.add("AppType", app.type.toQString().toLower());
    // The value is fixed and does not follow sceneOS.
    list.add("OS", "lx");

    const QString layer = common.layer.toQString();
    list.add("Layer", layer);
    list.add("LayerAsFileName", kqRemoveIllegalCharFromHtmlFile(layer));
    list.add("Pass", layer);
    list.add("P", layer);
    list.add("Camera", common.camera.toQString());
    list.add("Camera_no.", common.camera.toQString());
    for (const char* name : {"Channel", "AOVChannel", "AOV"}) list.add(name, common.channel.toQString());
    list.add("State", common.sceneState.toQString());
    list.add("SceneState", common.sceneState.toQString());
    list.add("MainImageExtension", imageExtension.toQString());
    // A zero byte gives a single space rather than an empty value.
    list.add("PNL", common.imagePreNumberLetter ? QString(QChar(common.imagePreNumberLetter)) : QStringLiteral(" "));
    list.add("ImageFormatOverride", common.imageFormatOverride.toQString());
    list.add("OverrideImageFormat", common.imageFormatOverride.toQString());
    list.add("ImageSingleOutputFile", bool2str(common.imageSingleOutputFile, false));

    const QString step = QString::number(scene.seqStep);
    list.add("TotalStep", step);
    list.add("TotalEnd", rounded(scene.seqEnd));
    // Unlike TotalSeqStart, this is not rounded: 10.5 stays "10.5" here but becomes "11" there.
    list.add("TotalStart", QString::number(scene.seqStart, 'g', 6));
    list.add("TotalSeqStep", step);
    list.add("TotalSeqEnd", rounded(scene.seqEnd));
    list.add("TotalSeqStart", rounded(scene.seqStart));
    list.add("SeqFrameSet", scene.seqFrameSet.toQString());
    list.add("FrameSet", scene.seqFrameSet.toQString());
    list.add("sceneOS", QString::number(common.sceneOS));
    list.add("sceneOSstr", OS2String(common.sceneOS));
    list.add("ShutgunID", common.shotgunID.toQString());
    list.add("ShotgunID", common.shotgunID.toQString());
    list.add("Padding", QString::number(common.imageFramePadding));
    list.add("TotalTiles", QString::number(common.imageMulti));
    list.add("ImageMulti", QString::number(common.imageMulti));
    for (const char* name : {"ImageHeight", "ImageWidth", "Height", "Width"}) {
        // Each name takes the height when it contains "Height" and the width otherwise.
        const bool height = QLatin1String(name).contains(QLatin1String("Height"));
        list.add(name, QString::number(height ? common.imageHeight : common.imageWidth));
    }
    // The value of the custom-data entry "AddCmdFlags".
    list.add("AdditionalCommandlineParam", scene.customData.customData_Str(QStringLiteral("AddCmdFlags")));
    return list;
}

}  // namespace kqJ
