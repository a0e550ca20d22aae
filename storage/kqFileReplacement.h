#pragma once
// A file rewritten without ever destroying the one it replaces: the new content goes
// into a temporary file beside the target, which is renamed over the target only once
// it is complete and on disk. Until then, and after any failure, the target keeps its
// old bytes; a failed or abandoned replacement removes its temporary file.

#include <QByteArray>
#include <QString>

class kqFileReplacement {
public:
    // Creates the temporary file in the target's folder (the folder of the file a
    // symbolic link points to, so that the link stays). It takes the permission bits of
    // an existing target. Not open (errno tells why) when the folder refuses a new file,
    // and with EACCES when the existing target is not writable.
    explicit kqFileReplacement(const QString& farmPath);
    ~kqFileReplacement();
    kqFileReplacement(const kqFileReplacement&) = delete;
    kqFileReplacement& operator=(const kqFileReplacement&) = delete;

    bool isOpen() const { return descriptor >= 0; }

    // The temporary file's descriptor, owned by this object (the writer may dup it).
    int fileDescriptor() const { return descriptor; }

    // Flushes the temporary file to disk, closes it and renames it over the target.
    // False with errno set when any step fails; the target is then unchanged.
    bool commit();

private:
    void abandon();

    QByteArray targetPath;
    QByteArray temporaryPath;
    int descriptor = -1;
};
