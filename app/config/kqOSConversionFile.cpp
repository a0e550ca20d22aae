// OSConversion.ini beside globalconfig.ini, and the copy of its entries in the
// "OSConversion" group of globalconfig.ini.

#include "kqGlobalConfig.h"

#include "kqConfigKeyPath.h"
#include "kqFileHelpers.h"
#include "kqIniSettings.h"
#include "kqInstallLayout.h"

namespace {

kqConfigKeyPath entryKey(int number) { return kqNumberedKeyPath("OSConversion", "Path", number); }

// Empty when the path does not name globalconfig.ini.
QString osConversionPath(const QString& globalConfigPath) {
    const QLatin1String fileName(kqInstall::globalConfigName);
    if (!globalConfigPath.contains(fileName, Qt::CaseInsensitive)) return QString();
    return QString(globalConfigPath).replace(fileName, QLatin1String(kqInstall::osConversionName), Qt::CaseInsensitive);
}

}  // namespace

void _globalConfig::writeOSConversion(_iniSettings& store) const {
    int number = 1;
    for (const _osConversionPaths& entry : osConversion)
        if (entry.worthKeeping()) store.setValue(entryKey(number++), entry.toValue());
}

void _globalConfig::readOSConversion(_iniSettings& store) {
    for (int number = 1; number <= kqOSConversionCount; ++number) {
        _osConversionPaths& entry = osConversion[number - 1];
        const QVariant value = store.value(entryKey(number));
        if (value.isValid())
            entry.fromValue(value.toString());
        else
            entry.clear();
    }
}

bool _globalConfig::loadOSConversion(const QString& globalConfigPath) {
    const QString path = osConversionPath(globalConfigPath);
    _kqTime fileTime;
    if (path.isEmpty() || !kqFileExists(path, &fileTime, nullptr)) return false;
    if (!(osConversionFileStamp < fileTime)) return true;

    _iniSettings store(path, QString(), QString(), QString());
    if (!store.openForRead(0, true)) {
        log(kqLogError, kqlfNone, store.errorText());
        return false;
    }
    readOSConversion(store);
    osConversionFileStamp = fileTime;
    return true;
}

bool _globalConfig::saveOSConversion(const QString& globalConfigPath, const QString& text, const QString& user,
                                     const QString& program) {
    const QString path = osConversionPath(globalConfigPath);
    if (path.isEmpty()) return false;
    // Under the file's lock like globalconfig.ini: without it a save could undo another
    // program's save made at the same time.
    _iniSettings store(path, text, user, program);
    if (!beginWriting(store)) return false;
    writeOSConversion(store);
    if (!finishWriting(store)) return false;
    kqFileExists(path, &osConversionFileStamp, nullptr);
    return true;
}
