// Reading and writing globalconfig.ini through the INI store: every parameter as the key
// section/key, the drive maps, the path conversions and the log-level tables.

#include "kqGlobalConfig.h"

#include "kqConfigGroupReader.h"
#include "kqConfigKeyPath.h"
#include "kqConfigText.h"
#include "kqFileHelpers.h"
#include "kqIniSettings.h"
#include "kqText.h"

#include <bitset>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// False for "", "0" and "false" in any case; true for anything else.
bool boolOfText(const QString& text) {
    // Only exact matches count as false: "FALSE" gives false, while "no", " 0" or "00" give true.
    return !(text.isEmpty() || text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0);
}

// The key path of a parameter: section + "/" + key, cut at 100 bytes.
kqConfigKeyPath keyPath(const _globalConfigParam& param) {
    kqConfigKeyPath path = param.section;
    path.append("/", 1);
    return path.append(param.key);
}

// A name that the store takes as one group or key name of a path: not empty, no "/" or "\".
bool isPlainName(const _kqString8_allSize<100>& name) {
    // The length field bounds both scans, so bytes after it are never looked at.
    return name.hasData() && !std::memchr(name.chars, '/', size_t(name.length)) &&
           !std::memchr(name.chars, '\\', size_t(name.length));
}

// The parameters' values, looked up section by section: the table keeps the keys of a
// section together, so each section's group is found once for them. A name the store
// would split, or a key path beyond its capacity, goes through the whole path.
class SectionValues {
public:
    explicit SectionValues(const _iniSettings& store) : store(store) {}

    const QString* find(const _globalConfigParam& param) {
        // The 1 counts the "/" that keyPath puts between the two names.
        if (!isPlainName(param.section) || !isPlainName(param.key) ||
            param.section.length + 1 + param.key.length > kqConfigKeyPath::capacity)
            return store.find(keyPath(param));
        // A new group reader is made only when the section differs, compared case by case. Keys of
        // one section that are not next to each other still get their values, only with more group
        // lookups.
        if (!group || !param.section.isEqualSameCase(section)) {
            section = param.section;
            // The reader is built from the member copy of the name, which stays unchanged until
            // the next emplace.
            group.emplace(store, kqView(section));
        }
        return group->find(kqView(param.key));
    }

private:
    const _iniSettings& store;
    kqConfigKeyPath section;  // of the group found last
    std::optional<kqConfigGroupReader> group;
};

// Only the levels whose numbered keys the group holds are set. Levels absent from the file keep
// their previous value.
void readLevels(const kqConfigGroupReader& group, const char* name, bool* levels, int count) {
    group.forEachNumbered(name, 0, count, [&](int level, const QString& value) { levels[level] = boolOfText(value); });
}

void writeLevels(_iniSettings& store, const char* group, const char* name, const bool* levels, int count) {
    for (int level = 0; level < count; ++level)
        store.setValue(kqNumberedKeyPath(group, name, level), bool2str(levels[level], true));
}

}  // namespace

// Major times 100 plus minor: 3 and 12 give 312.
int _globalConfig::fileVersion() const { return getInt(kqConfigKey::ConfigVersionMajor) * 100 + getInt(kqConfigKey::ConfigVersionMinor); }

// The error is logged as an error, the warning only as information without a message box.
void _globalConfig::logStoreTexts(const _iniSettings& store) const {
    if (!store.errorText().isEmpty()) log(kqLogError, kqlfNone, store.errorText());
    if (!store.warningText().isEmpty()) log(kqLogInfo, kqlfNoMessageBox, store.warningText());
}

// The store is cleared after opening, so what is saved holds only the values set between this call
// and finishWriting.
bool _globalConfig::beginWriting(_iniSettings& store) const {
    if (!store.openForWrite(writeLockTimeoutMs, true)) {
        log(kqLogError, kqlfNone, store.errorText());
        return false;
    }
    logStoreTexts(store);
    store.clear();
    return true;
}

bool _globalConfig::finishWriting(_iniSettings& store) const {
    if (store.save(fileVersion(), true)) return true;
    log(kqLogError, kqlfNone, store.errorText());
    return false;
}

// Returns true without reading when the file is not newer than the last load, so repeated calls
// cost only a file-time check. fileStamp moves only after a read has gone through, so a failed
// open is tried again on the next call.
bool _globalConfig::loadFromFile(const QString& path) {
    log(kqLogStartup, kqlfNoMessageBox, path + QLatin1String("   loading..."));
    _kqTime fileTime;
    if (!kqFileExists(path, &fileTime, nullptr)) {
        log(kqLogWarning, kqlfNoMessageBox, QLatin1String("File '") + path + QLatin1String("' not found!"));
        return false;
    }
    // Only operator< is used, so a file time equal to the stamp counts as unchanged.
    if (!(fileStamp < fileTime)) return true;

    _iniSettings store(path, QString(), QString(), QString());
    if (!store.openForRead(0, true)) {
        log(kqLogError, kqlfNone, store.errorText());
        return false;
    }
    logStoreTexts(store);
    // loadOSConversion also returns true when OSConversion.ini is unchanged. Whenever that file
    // exists and can be opened, its entries stand and the "OSConversion" copy in globalconfig.ini
    // is skipped. Only without it is the copy read.
    readSettings(store, !loadOSConversion(path));
    // A failed close is only logged: the values already read are kept and the load still counts as
    // done.
    if (!store.close()) log(kqLogError, kqlfNone, store.errorText());

    fileStamp = fileTime;
    loaded = 1;
    log(kqLogStartup, kqlfNone, path + QLatin1String("   loaded"));
    // Runs after the stamp and the loaded flag are set, on the values just read.
    convertOldSettings();
    return true;
}

void _globalConfig::readSettings(const _iniSettings& store, bool withConversions) {
    readParameters(store);
    readDriveMaps(store);
    if (withConversions) readOSConversion(store);
    readLogLevels(store);
}

// A parameter whose key is absent from the file keeps its current value. Numbers are clamped to
// the parameter's range rather than refused.
void _globalConfig::readParameters(const _iniSettings& store) {
    SectionValues sections(store);
    for (int slot = 0; slot < paramCount; ++slot) {
        _globalConfigParam& param = params[slot];
        const QString* const value = sections.find(param);
        if (!value) continue;
        const QString& text = *value;
        bool valid = true;
        switch (param.type) {
        case gctBool: param.boolValue = boolOfText(text); break;
        case gctText: kqSetText(param.textValue, text); break;
        case gctInt: {
            const qint32 number = text.toInt(&valid);
            if (valid) param.intValue = param.clampedInt(number);
            break;
        }
        case gctFloat: {
            // Floats are stored as whole millionths: "2500000" gives 2.5. A text such as "2.5"
            // fails toInt, is logged and leaves the value as it was.
            const qint32 millionths = text.toInt(&valid);
            if (valid) param.floatValue = param.clampedFloat(float(double(millionths) / 1000000.0));
            break;
        }
        }
        // valid stays true for bool and text parameters, so only int and float texts can be logged
        // here.
        if (!valid)
            log(kqLogError, kqlfNone, QLatin1String("globalconfig.ini: parameter ") + param.key.toQString() +
                          QLatin1String(" is not a valid number!"));
    }
}

void _globalConfig::readDriveMaps(const _iniSettings& store) {
    for (int map = 0; map < kqDriveMapCount; ++map) {
        _driveMap& driveMap = driveMaps[map];
        const kqConfigGroupReader group(store, kqDriveMapGroups[map]);
        driveMap.reset();
        std::bitset<_driveMap::entryCount> held;
        // Each numbered "Map" key found fills the entry of the same number. Numbers outside 0 to
        // entryCount-1 take no slot.
        group.forEachNumbered("Map", 0, _driveMap::entryCount, [&](int entry, const QString& line) {
            driveMap.entries[entry].fromLine(line);
            held.set(size_t(entry));
        });
        // An entry the file no longer holds must not come back through its second path.
        for (int entry = 0; entry < _driveMap::entryCount; ++entry)
            if (!held[size_t(entry)]) driveMap.entries[entry].clear();
        // Each of these three changes its field only when its key is present. Otherwise the field
        // keeps what reset left.
        if (const QString* user = group.find("User")) kqSetText(driveMap.user, *user);
        if (const QString* password = group.find("Pass")) kqSetText(driveMap.password, *password);
        if (const QString* connect = group.find("serverConnect")) driveMap.serverConnect = boolOfText(*connect);
    }
}

void _globalConfig::readLogLevels(const _iniSettings& store) {
    const kqConfigGroupReader interaction(store, "Interaction");
    readLevels(interaction, "LogLevel", logLevelFile, logLevelCount);
    readLevels(interaction, "LogLevelUI", logLevelUI, logLevelCount);
    readLevels(kqConfigGroupReader(store, "Email"), "LogLevel", logLevelEmail, emailLogLevelCount);
}

// The version is set first, so the version that finishWriting stores is the current one.
// OSConversion.ini is written while globalconfig.ini is still held open for writing. Its result is
// not checked, and neither is the final existence test, which only logs.
bool _globalConfig::saveToFile(const QString& path, const QString& text, const QString& user, const QString& program) {
    setCurrentVersion();
    log(kqLogStartup, kqlfNone, path + QLatin1String("   writing..."));
    _iniSettings store(path, text, user, program);
    if (!beginWriting(store)) return false;
    writeSettings(store);
    saveOSConversion(path, text, user, program);
    if (!finishWriting(store)) return false;

    log(kqLogStartup, kqlfNone, path + QLatin1String("   written"));
    if (!kqFileExists(path, nullptr, nullptr))
        log(kqLogError, kqlfNone, path + QLatin1String("   does not exist although file was just written!!"));
    return true;
}

void _globalConfig::writeSettings(_iniSettings& store) {
    writeParameters(store);
    writeDriveMaps(store);
    writeOSConversion(store);
    writeLogLevels(store);
}

// Every parameter is written, defaults included, into a store that beginWriting has cleared.
void _globalConfig::writeParameters(_iniSettings& store) const {
    for (int slot = 0; slot < paramCount; ++slot) {
        const _globalConfigParam& param = params[slot];
        QString value;
        switch (param.type) {
        case gctBool: value = bool2str(param.boolValue, true); break;
        case gctText: value = param.textValue.toQString(); break;
        case gctInt: value = QString::number(param.intValue); break;
        // The reverse of reading: 2.5 is written as 2500000. llround takes the nearest whole
        // millionth, halves away from zero.
        case gctFloat: value = QString::number(std::llround(double(param.floatValue) * 1000000.0)); break;
        }
        store.setValue(keyPath(param), value);
    }
}

// Entries not in use are skipped, and the numbering closes up. Entries in slots 0 and 3 are
// written as Map0 and Map1, so on the next read they come back in slots 0 and 1.
void _globalConfig::writeDriveMaps(_iniSettings& store) {
    for (int map = 0; map < kqDriveMapCount; ++map) {
        const char* group = kqDriveMapGroups[map];
        int written = 0;
        for (_driveMapEntry& entry : driveMaps[map].entries) {
            if (!entry.inUse()) continue;
            entry.dropKeptOutTexts();
            store.setValue(kqNumberedKeyPath(group, "Map", written++), entry.toLine());
        }
        store.setValue(kqKeyPath(group, "serverConnect"), bool2str(driveMaps[map].serverConnect, true));
    }
}

void _globalConfig::writeLogLevels(_iniSettings& store) const {
    // Levels 10 and above of the file and window tables stay out of the file.
    writeLevels(store, "Interaction", "LogLevel", logLevelFile, 10);
    writeLevels(store, "Interaction", "LogLevelUI", logLevelUI, 10);
    // The email table is written whole, unlike the two tables above.
    writeLevels(store, "Email", "LogLevel", logLevelEmail, emailLogLevelCount);
}
