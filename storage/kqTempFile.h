#pragma once
// Temporary files that never clash and never linger: each is created under a new
// name (O_CREAT | O_EXCL with a random suffix, as mkstemp does, but with the mode the
// caller asks for) and removed again when its object goes, unless it was moved over
// its target. What a killed process left behind is removed by the next one that
// creates a file of the same naming: a file beside a target once it is an hour old, a
// working copy once the process named in it is gone. Only files of this process's
// account are removed.

#include <QByteArray>
#include <QString>

class kqTempFile {
public:
    kqTempFile() = default;
    ~kqTempFile() { remove(); }
    kqTempFile(const kqTempFile&) = delete;
    kqTempFile& operator=(const kqTempFile&) = delete;

    // Creates <nativeFolder>/<prefix><six random characters> with the mode (the umask,
    // or a default ACL of the folder, applies as to any new file). False, with error()
    // set, when it cannot.
    bool create(const QByteArray& nativeFolder, const QByteArray& prefix, unsigned mode);

    // Creates <nativeFolder>/<prefix><process id>.<six random characters>, as create()
    // does, after removing the files of that naming whose process is gone.
    bool createForThisProcess(const QByteArray& nativeFolder, const QByteArray& prefix, unsigned mode);

    // Creates ".<name>.new.<six random characters>" in the folder of the file that will be
    // replaced (a target from kqReplacementTarget), as create() does, with the permission
    // bits of rightsSource (the target itself when empty), or 0666 when that is no
    // regular file: the new file is never more open than the one it stands for.
    bool createBeside(const QByteArray& nativeTarget, const QByteArray& rightsSource = QByteArray());

    // Writes all bytes; false, with error() set, when a write fails.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    // Writes the content of another file; false, with error() set, when it cannot.
    bool copyFrom(const QByteArray& nativeSource);

    // Replaces the target with this file so that readers see the old or the new file,
    // never a part: the bytes go to disk, the file takes the rights of the file it
    // replaces, is renamed over it, and the rename goes to disk. The file must lie in
    // the target's folder. False, with error() set and the target untouched, on failure.
    // rightsSource: the file whose owner and rights to take instead of the target's.
    bool moveOver(const QByteArray& nativeTarget, const QByteArray& rightsSource = QByteArray());

    // Closes and deletes the file (nothing once it was moved).
    void remove();

    const QByteArray& path() const { return nativePath; }
    int descriptor() const { return fd; }
    int error() const { return lastError; }

private:
    bool fail();

    QByteArray nativePath;
    int fd = -1;
    int lastError = 0;
};

// The file a replacement has to be moved over: the path itself, or the file a symbolic
// link there points to, so that the link stays. A link that belongs to another account
// (not root) is not followed: the replacement then takes the link's place.
QByteArray kqReplacementTarget(const QByteArray& nativePath);

// The folder of a native path ("." for a bare name).
QByteArray kqNativeFolderOf(const QByteArray& nativePath);

// The folder for temporary files: TEMP, else TMPDIR, else /tmp.
QString kqTempFolder();
