#pragma once
// File operations on farm paths: existence with time and size, copy, move, delete and
// setting a file's time. A farm path may use backslashes; every path is used whole
// (never cut), so an operation always acts on the file that was named.

#include "kqString.h"
#include "kqTime.h"

#include <QByteArray>
#include <QString>

// The bytes of a farm path for the file system: backslashes become "/", the text UTF-8.
QByteArray kqNativeFileName(const QString& farmPath);

// True when something that is not a folder exists at the path; then the modification
// time and the size are given through the pointers that are not null.
bool kqFileExists(const QString& path, _kqTime* mtime, qint64* size);
bool kqFileExists(const _kqString<500>& path, _kqTime* mtime, qint64* size);

// The same for an 8-bit (Latin-1) path, as the compressed container takes it.
bool fileExists8(const _kqString8_allSize<500>& path);

// Copies a file; empty on success, else the reason. The copy is made in blocks of
// 1 MiB; pauseMs > 0 sleeps that long after each block. pauseMs < 0 reports every
// failure by its system error text, pauseMs >= 0 names the step that failed. A failed
// copy leaves no target. With skipIfUnchanged a target of the source's size and
// modification time is kept as it is, and a missing source deletes the target.
// The copy gets the source's modification time, owner and rights: it is written as a
// new file beside the target (never more open than the source) and renamed over it, so
// a symbolic link at the target's name is replaced, not written through. A file copied
// onto itself (the same path, or a hard link of it) stays as it is, with an empty result.
QString kqCopyFile(const QString& source, const QString& target, int pauseMs, bool skipIfUnchanged);
QString kqCopyFile(const QString& source, const QString& target, int pauseMs);

// Renames a file, replacing an existing target file. False, with the target untouched,
// when the source is missing or a folder, and when the system refuses (for example
// across file systems).
bool kqMoveFile(const QString& source, const QString& target);

// Deletes a file or symbolic link (a read-only one too); empty on success and when
// there is none. Folders, devices and other special entries are never deleted: for
// them the result is empty as well. A failure gives "Unable to delete file; <error>.".
QString kqDeleteFile(const QString& path);

// Sets the access and modification time of an existing file to the time (now when
// null), in whole seconds.
bool setFileTime(const QString& path, const _kqTime* time);

// Seconds since 1970 as a Windows file time (100-ns steps since 1601), as the farm's
// Windows programs store it.
quint64 unixToFileTime(unsigned seconds);
