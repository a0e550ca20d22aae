// OSConversion.ini beside globalconfig.ini, and the copy of its entries in the
// "OSConversion" group of globalconfig.ini.

#include "kqGlobalConfig.h"

#include "kqConfigGroupReader.h"
#include "kqConfigKeyPath.h"
#include "kqFileHelpers.h"
#include "kqIniSettings.h"
#include "kqInstallLayout.h"

#include <bitset>

namespace {

// The entries' group in globalconfig.ini and OSConversion.ini, and their keys' name.
constexpr const char* entriesGroup = "OSConversion";
constexpr const char* entryName = "Path";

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
        if (entry.worthKeeping()) store.setValue(kqNumberedKeyPath(entriesGroup, entryName, number++), entry.toValue());
}

void _globalConfig::readOSConversion(const _iniSettings& store) {
    std::bitset<kqOSConversionCount> held;
    kqConfigGroupReader(store, entriesGroup)
        .forEachNumbered(entryName, 1, kqOSConversionCount + 1, [&](int number, const QString& value) {
            osConversion[number - 1].fromValue(value);
            held.set(size_t(number - 1));
        });
    for (int entry = 0; entry < kqOSConversionCount; ++entry)
        if (!held[size_t(entry)]) osConversion[entry].clear();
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
