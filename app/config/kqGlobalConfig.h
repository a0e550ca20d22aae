#pragma once
// The global configuration of a farm program: every farm-wide setting of globalconfig.ini
// as a typed parameter (boolean, text, integer or float, numbers with a range), looked
// up by key name, together with the log-level tables, the job-data exclude list, the
// drive maps and the path conversions.
//
// One fixed-size block without allocations: create it on the heap (it is about 330 KB).
// It has no lock; fill and load it on one thread before others read it.

#include "kqConfigName.h"
#include "kqDriveMap.h"
#include "kqExcludeList.h"
#include "kqGlobalConfigParam.h"
#include "kqLogSink.h"
#include "kqOSConversionPaths.h"
#include "kqTime.h"

#include <QString>
#include <span>

class _iniSettings;

class _globalConfig {
public:
    static constexpr int slotCount = 400;
    static constexpr int logLevelCount = kqLogLevelCount;
    static constexpr int emailLogLevelCount = 20;
    // How long a writer waits for another program's lock on globalconfig.ini or
    // OSConversion.ini.
    static constexpr int writeLockTimeoutMs = 10000;

    _globalConfig();
    _globalConfig(const _globalConfig&) = delete;
    _globalConfig& operator=(const _globalConfig&) = delete;

    // Takes the log sink (not owned) and adds every key of globalconfig.ini with its
    // default, in the file's order.
    void defineGlobalConfigKeys(_kqLogSink* sink);

    // ---- Adding parameters (each takes the slot after the last one in use; false, with
    // a log line, when all slots are taken). Defaults are not clamped.

    bool addBool(bool value, const _kqString8_allSize<100>& section, const _kqString8_allSize<100>& key);
    bool addInt(qint32 value, qint32 minimum, qint32 maximum, const _kqString8_allSize<100>& section,
                const _kqString8_allSize<100>& key);
    bool addFloat(float value, float minimum, float maximum, const _kqString8_allSize<100>& section,
                  const _kqString8_allSize<100>& key);
    // "<UNIhex" tokens of the default become their characters; the result is cut at 200.
    bool addString(const char* value, const _kqString8_allSize<100>& section, const _kqString8_allSize<100>& key);
    bool addString(const _kqString<200>& value, const _kqString8_allSize<100>& section,
                   const _kqString8_allSize<100>& key);

    // ---- Reading. A missing parameter, or one of another type, logs an error and gives
    // the read-only fallback of the type (false, 0, 0.0, empty text).

    const _kqString<200>& getString(kqConfigName name) const;
    const qint32& getInt(kqConfigName name) const;
    const float& getFloat(kqConfigName name) const;
    const bool& getBool(kqConfigName name) const;
    bool exists(kqConfigName name) const;  // logs nothing

    // A text parameter that may hold a scrambled value (the FTP passwords), as Latin-1
    // cut at 200 and unscrambled. A scrambled value that cannot be read is given as it
    // stands, with a warning that names the parameter (never its value).
    _kqString8_allSize<200> getPassword(kqConfigName name) const;

    // ---- Changing. False (and nothing changed) for a missing parameter, which is not
    // logged, or one of another type, which is. Numbers are clamped to their range.

    bool setBool(kqConfigName name, bool value);
    bool setInt(kqConfigName name, qint32 value);
    bool setFloat(kqConfigName name, float value);
    bool setString(kqConfigName name, const _kqString<200>& value);

    // Takes the parameter out; the others keep their order.
    void remove(kqConfigName name) { remove(std::span(&name, 1)); }
    // The same for the first parameter of each name, closing the gaps in one pass.
    void remove(std::span<const kqConfigName> names);

    // To the log sink; dropped while there is none.
    void log(int level, int flags, const QString& text) const;

    // ---- globalconfig.ini

    // Reads the file unless it has not changed since the last load; true when read or
    // unchanged. Then tidies the values of older versions (convertOldSettings).
    bool loadFromFile(const QString& path);
    // Writes every parameter, the drive maps, the path conversions (also to
    // OSConversion.ini) and the log levels. text, user and program go into the file's
    // save history.
    bool saveToFile(const QString& path, const QString& text, const QString& user, const QString& program);

    // The settings of a globalconfig.ini text in the store, as loadFromFile takes them
    // (before convertOldSettings): the parameters, the drive maps, the path conversions
    // when withConversions (OSConversion.ini did not give them) and the log levels.
    void readSettings(const _iniSettings& store, bool withConversions);
    // Every setting into the store as saveToFile writes it (with the path conversions);
    // the version is the caller's.
    void writeSettings(_iniSettings& store);

    // Brings values of older file versions into the current key set.
    void convertOldSettings();
    // The version written into the file: 8.0.
    void setCurrentVersion();

    // ---- OSConversion.ini, beside globalconfig.ini (both take the path of globalconfig.ini)

    bool loadOSConversion(const QString& globalConfigPath);
    bool saveOSConversion(const QString& globalConfigPath, const QString& text, const QString& user,
                          const QString& program);
    void writeOSConversion(_iniSettings& store) const;
    void readOSConversion(const _iniSettings& store);

    // ---- State

    int count() const { return paramCount; }
    const _globalConfigParam& param(int slot) const { return params[slot]; }
    bool isLoaded() const { return loaded; }
    _kqTime loadStamp() const { return fileStamp; }
    _kqTime osConversionStamp() const { return osConversionFileStamp; }

    // Levels written to the log files, shown in the log window and sent by e-mail.
    bool logLevelFile[logLevelCount];
    bool logLevelUI[logLevelCount];
    bool logLevelEmail[emailLogLevelCount];

    _excludeList excludeList;
    _driveMap driveMaps[kqDriveMapCount];  // in the order of kqDriveMapGroups
    _osConversionPaths osConversion[kqOSConversionCount];

private:
    // The first parameter of the name, through the name index.
    _globalConfigParam* find(kqConfigName name);
    const _globalConfigParam* find(kqConfigName name) const;
    // Enters the slot's name into the index unless an earlier slot holds it.
    void indexName(int slot);
    // The index made anew, after parameters moved.
    void reindexNames();
    // The parameter when it exists and has the type; else null, logged for another type
    // and, with logMissing, for a missing parameter.
    const _globalConfigParam* typed(kqConfigName name, _globalConfigType type, bool logMissing = true) const;
    // The same, for a change: a missing parameter is not logged.
    _globalConfigParam* typedForSet(kqConfigName name, _globalConfigType type);
    _globalConfigParam* addSlot(_globalConfigType type, const _kqString8_allSize<100>& section,
                                const _kqString8_allSize<100>& key);
    bool addText(const QString& value, const _kqString8_allSize<100>& section, const _kqString8_allSize<100>& key);

    void readParameters(const _iniSettings& store);
    void readDriveMaps(const _iniSettings& store);
    void readLogLevels(const _iniSettings& store);
    void writeParameters(_iniSettings& store) const;
    void writeDriveMaps(_iniSettings& store);
    void writeLogLevels(_iniSettings& store) const;
    // The version number the store saves the files with: major × 100 + minor.
    int fileVersion() const;
    // The store's texts after an open: errors at level 1, warnings at level 3.
    void logStoreTexts(const _iniSettings& store) const;
    // Opens the store for writing under its lock and empties it; false (logged) when the
    // lock or the file cannot be had.
    bool beginWriting(_iniSettings& store) const;
    // Saves the store with the file version and gives its lock up; false (logged) on failure.
    bool finishWriting(_iniSettings& store) const;

    _kqTime fileStamp;
    quint8 loaded = 0;
    quint16 paramCount = 0;
    const bool fallbackBool = false;
    const qint32 fallbackInt = 0;
    const float fallbackFloat = 0.0f;
    const _kqString<200> fallbackText;
    _globalConfigParam params[slotCount];
    // The first slot of each key name: open addressing by the name's hash over slot + 1
    // (0: free), so that looking a parameter up by name does not walk the table.
    static constexpr int nameIndexSize = 1024;
    static_assert((nameIndexSize & (nameIndexSize - 1)) == 0 && nameIndexSize >= 2 * slotCount);
    quint16 nameIndex[nameIndexSize] = {};
    _kqTime osConversionFileStamp;
    _kqLogSink* logSink = nullptr;
};

// Where a program finds globalconfig.ini: in the load-status folder when one is given
// and holds the file, else in the global configuration folder. Both folders end with a
// separator.
QString kqGlobalConfigFilePath(const QString& globalConfigFolder, const QString& loadStatusFolder);
