#pragma once
// The farm's INI settings store: the whole file as a tree of groups in memory, read
// under the file's lock, saved with a change history, a version number, a small
// numbered list ("CommonData") and six rotating backups.
//
// Several farm programs on several machines read and write the same settings files:
// - openForWrite takes the file's lock file and holds it through save (or until close);
//   openForRead only waits for a foreign lock to go away;
// - reading and saving may go through a private working copy in the temporary folder
//   (a new name each time, readable by this user only, removed after use);
// - a save writes a new file beside the settings file, flushes it to disk and renames
//   it over the old one: readers see the old or the new file, never a part of one.
//
// One thread per object.

#include "kqIniText.h"
#include "kqIniTree.h"
#include "kqLockFile.h"
#include "kqString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <string_view>

class kqTempFile;

// A numbered key as the farm's settings files name them: "<name><number>", the number
// (0 or more) in `width` digits at least ("save07", "sc012").
_kqString8_allSize<100> kqIniNumberedKey(std::string_view name, int number, int width);

class _iniSettings {
public:
    static constexpr int historyLines = 20;

    struct CommonDataEntry {
        int number;
        QString text;
        bool operator==(const CommonDataEntry&) const = default;
    };

    // filePath: the settings file; text, user and program go into the save history, and
    // the user into the working copy's name. Nothing is read yet.
    _iniSettings(const QString& filePath, const QString& text, const QString& user, const QString& program);
    ~_iniSettings();
    _iniSettings(const _iniSettings&) = delete;
    _iniSettings& operator=(const _iniSettings&) = delete;

    // ---- The file

    // Reads the file. With timeoutMs > 0 a foreign lock is waited for that long, but
    // neither taken nor a reason to fail. localCopyWanted: read through a working copy.
    bool openForRead(const int& timeoutMs, const bool& localCopyWanted);

    // Takes the file's lock (waiting up to timeoutMs) and reads the file through a
    // working copy; the lock stays held for the save. True at once, without a lock and
    // without reading, when the file does not exist. The flag is not used.
    bool openForWrite(const int& timeoutMs, const bool& flag);

    // Writes the tree with a new history line and the version (-1: the version read,
    // else 0), keeping the earlier file as a backup; releaseLock gives the lock up after.
    bool save(const int& version, const bool& releaseLock);

    // Releases the lock file; always true.
    bool close();

    // How the reads that follow take a value's bytes that are no escape (Latin-1 unless set).
    void setRawBytes(kqIniRawBytes bytes) { rawBytes = bytes; }

    // Messages of the last open or save, each line ending in "\n".
    const QString& errorText() const { return errors; }
    // The information lines of the last open or save.
    const QString& warningText() const { return warnings; }
    // Every information line since construction.
    const QString& infoText() const { return information; }

    // "version" of the file as read: -2 before any read, -1 when the file had none.
    int loadedVersion() const { return versionRead; }
    // The lines the last read could not take.
    const kqIniSkippedLines& skippedLines() const { return skippedRead; }
    bool historyPresent() const { return historyFound; }
    const QList<CommonDataEntry>& commonData() const { return commonEntries; }

    // ---- The tree. A key path ("group/key", "group\key") names groups below the current
    // group, created when missing; names are found without regard to ASCII case. A path
    // is taken as Latin-1 (a unit above 255 as "?") and cut at kqIniGroup::keyCapacity
    // bytes; finding a key of groups that exist allocates nothing.

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
    QVariant value(const _kqString8_allSize<100>& key, const QVariant& defaultValue = QVariant());
    void setValue(const QString& key, const QVariant& value);
    void setValue(const _kqString8_allSize<100>& key, const QVariant& value);
    // The value at the key path as value() finds it, but creating no group: null when a
    // group or the key is missing. It stays valid until the tree changes.
    const QString* find(const _kqString8_allSize<100>& key) const;
    // The child of the current group that beginGroup(name) would enter, null when there
    // is none.
    const kqIniGroup* findGroup(QLatin1StringView name) const {
        return current->findChild(name.left(kqIniGroup::nameCapacity));
    }
    // Removes the key of exactly this spelling.
    void remove(const QString& key);
    // Removes the child group of the current group that the name matches, with all below it.
    void removeGroup(const QString& name);
    // The child of the current group named so (not split at "/") becomes current.
    void beginGroup(const QString& name);
    // To the parent (the root stays the root), or with toRoot to the root.
    void endGroup(bool toRoot);
    // Names of the current group's children, without "Modified" and "CommonData".
    QStringList childGroups() const;
    // Empties the tree and the CommonData list.
    void clear();

    // The tree as text, and a text read into the (cleared) tree.
    QByteArray writeIniText() const;
    kqIniSkippedLines parseIniText(const QByteArray& content);
    // A settings file's content taken into the empty tree as openForRead takes the file's:
    // the tree, the save history, the version and the CommonData list. The lines it could
    // not take come back.
    const kqIniSkippedLines& takeContent(const QByteArray& content);
    const kqIniGroup& root() const { return tree; }

private:
    struct KeyPath {
        kqIniGroup* group;
        QByteArrayView key;  // within the path resolved
    };
    // The groups of a path of Latin-1 bytes with "\" as the only separator.
    KeyPath resolve(QByteArrayView path);
    static QVariant valueAt(const KeyPath& path, const QVariant& defaultValue);

    bool read(int timeoutMs, bool localCopyWanted, bool writeMode);
    bool takeLock(int timeoutMs, bool writeMode);
    QString refusalToRead() const;
    void verifyLocalIniFileSetting(bool wanted, bool copyTheFile);
    void readHistoryAndVersion();
    void readCommonData();
    QString historyLine() const;
    void writeHistoryAndVersion(int version);
    void writeCommonData();
    void rotateBackups();
    bool writeFile();
    bool copyWorkingCopyInto(kqTempFile& replacement);
    bool failToWrite(int error);
    void releaseLock();
    void startCall();
    void addInfo(const QString& line);
    QString backupName(int number) const;

    QString filePath;
    QString text;
    QString user;
    QString program;
    QString workingCopyFolder;
    QString workingCopyName;  // the working copy's name before its unique suffix
    QString readPath;         // the working copy, or filePath itself in direct mode
    std::unique_ptr<kqTempFile> workingCopy;
    bool localCopy = true;
    std::unique_ptr<_lockFile> lock;
    int lockWaited = 0;

    std::array<QString, historyLines> history;
    bool historyFound = false;
    int versionRead = -2;
    kqIniSkippedLines skippedRead;
    kqIniRawBytes rawBytes = kqIniRawBytes::latin1;
    QList<CommonDataEntry> commonEntries;
    bool commonDataChanged = false;  // the list's own flag
    bool commonDataDirty = false;    // set by clear

    QString errors;
    QString warnings;
    QString information;

    kqIniGroup tree;
    kqIniGroup* current = &tree;
};
