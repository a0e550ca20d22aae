#pragma once
// Farm paths as text, and the existence tests that take them to the file system.
//
// Farm paths stay as the farm writes them (backslashes, drive letters, UNC names);
// the text functions work on them as text. Only the existence tests turn them into
// native paths (kqNativePath).

#include "kqString.h"

#include <QString>

// The Windows long-path form: "\\?\UNC\server\share\..." or "\\?\C:\...", cut at 500.
// A path that already carries the prefix gets a second one.
_kqString<500> toLongPath(const _kqString<500>& path);

// The file name without folder and extension. A separator counts when it stands at
// index 2 or later, an extension dot when it stands at index 2 or later of the name.
QString kqGetFileNameBase(const QString& path, QChar separator = u'\\');

// The folder part with a trailing separator: C:\dir\file gives C:\dir\, C:\file
// gives C:\, \\server\share\file gives \\server\share\; a bare name gives "".
// Drive letters and the server and share of a UNC path are never cut.
QString kqGetDirName(const QString& path, QChar separator);

// Resolves the ".." folders that directly follow the first one; collapses doubled
// separators (a leading UNC pair stays). Going up stops at a drive or UNC root, at a
// leading "..", and at a variable folder such as "<SceneFolder>": the remaining ".."
// parts are kept.
QString kqPathResolve(const QString& path);
_kqString<500> kqPathResolve(const _kqString<500>& path);

// The path for the file system of this machine: every backslash becomes "/".
QString kqNativePath(const QString& farmPath);

// An existing file (not a folder).
bool kqFileExists(const _kqString<500>& path);
bool kqFileExistsQString(const QString& path);

// An existing folder; false for texts of 2 characters or fewer; one trailing
// backslash is ignored.
bool kqDirectoryExists(const QString& path);
