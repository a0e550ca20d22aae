#pragma once
// Lock files: a file is marked busy by a small text file beside it, named as the file
// followed by "_lock.txt", that says who locked it and when. Farm programs on several
// machines share the files, so the lock lives in the file system only.
//
// The lock file is created exclusively (O_CREAT | O_EXCL): of two programs that find
// no lock, one gets it and the other goes back to waiting. A lock file three hours old
// or older is stale: it is removed and the lock taken by the same exclusive create.

#include <QByteArray>
#include <QString>

class _lockFile {
public:
    static constexpr int pollMs = 250;
    static constexpr qint64 staleSeconds = 10800;

    // The lock for the file at path (a farm path; backslashes are folder separators).
    // The path is used whole: a path the file system cannot hold fails on creation.
    explicit _lockFile(const QString& path);
    ~_lockFile();
    _lockFile(const _lockFile&) = delete;
    _lockFile& operator=(const _lockFile&) = delete;

    // Waits up to timeoutMs for a foreign lock to go away (at least one poll) and
    // creates the lock file with the owner's text. False with *waitedMs > 0 when a
    // lock is still there, with *waitedMs <= 0 when the lock file cannot be created
    // (creationError() tells why).
    bool create(const int& timeoutMs, QString owner, int* waitedMs);

    // Only waits; true when no foreign lock file is left. Creates nothing.
    bool check(const int& timeoutMs, int* waitedMs);

    // Gives a held lock up: deletes the lock file, or when that fails renames it to
    // its name + ".none". A lock file that is no longer this object's own (another
    // program removed it as stale and locked again) is left alone.
    void release();

    // Whether anything exists at the lock file's path.
    bool exists() const;

    bool isHeld() const { return fd >= 0; }
    const QString& path() const { return lockPath; }

    // errno of the last failed creation, 0 when none failed.
    int creationError() const { return lastCreationError; }

private:
    enum class Attempt { Created, TakenByOther, Failed };

    bool waitFor(int timeoutMs, const QString* owner, int* waitedMs);
    Attempt tryCreate(const QString& owner);
    void removeIfStale() const;

    QString lockPath;
    QByteArray nativePath;
    int fd = -1;
    int lastCreationError = 0;
};

// The text a lock file holds (at most 500 characters, line feeds stored as CR LF).
QByteArray lockFileContent(const QString& owner);
