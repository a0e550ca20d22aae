#pragma once
// What the file system holds at a native path, and the few file operations the
// libraries above need. Operations return 0 or the errno of the call that failed.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kqPlatform {

enum class PathKind { Missing, File, Directory };

// Follows symbolic links; anything that is neither a folder nor missing counts as a file.
PathKind pathKind(const char* nativePath);

// The entry itself, symbolic links not followed.
enum class EntryKind { Missing, RegularFile, SymbolicLink, Directory, Other };
EntryKind entryKind(const char* nativePath);

struct FileStatus {
    PathKind kind;
    int64_t modifiedSeconds;  // whole seconds since 1970 (UTC)
    int64_t size;
};

// Follows symbolic links; kind Missing (and zeros) when nothing is there.
FileStatus fileStatus(const char* nativePath);

// True when both paths name one existing file (the same device and inode).
bool sameFile(const char* a, const char* b);

// Creates the folder and every missing folder above it (as mkdir -p does), each with
// the mode (the umask applies); 0, or the errno of the creation that failed.
int createFolders(const char* nativePath, unsigned mode);

// Removes a directory entry that is not a folder.
int removeEntry(const char* nativePath);

// Renames within one file system; an existing target file is replaced.
int renameEntry(const char* from, const char* to);

// Adds permission bits (of 07777) to those of the entry at the path, following symbolic
// links; with onlyFolder, an entry that is no folder is left alone. 0 or the errno.
int addPermissions(const char* nativePath, unsigned bits, bool onlyFolder = false);

// Sets access and modification time to whole seconds since 1970.
int setFileTimes(const char* nativePath, int64_t seconds);

// Opens a path only when it names a regular file (or, with O_CREAT in the flags, nothing
// yet): the open never waits, as it would on a FIFO without a peer, and the descriptor it
// gives blocks as usual. -1 with errno set on failure: EISDIR for a folder, ENXIO for
// anything else that is no regular file (a FIFO, a device, a socket).
int openRegularFile(const char* nativePath, int flags, unsigned createMode = 0666);
// The same for a path relative to an open folder (a descriptor, as openat takes it).
int openRegularFileAt(int folder, const char* nativePath, int flags, unsigned createMode = 0666);

// Writes all bytes, going on after short writes and interruptions; 0 or the errno
// (EIO when the system writes nothing). Async-signal-safe.
int writeAll(int fd, const char* from, size_t count);

// Opens a file for appending without following a symbolic link at its name (ELOOP):
// an existing regular file as it is, else a new one, created exclusively with the mode.
int openForAppend(const char* nativePath, unsigned createMode);

enum class CopyStep { Done, Memory, OpenSource, OpenTarget, Read, Write };
struct CopyOutcome {
    CopyStep failedStep;
    int error;  // errno of the failed call
};

// Copies between two open descriptors, from where each stands, through the caller's
// block: every read and write is checked (failedStep Read or Write); nothing is closed.
CopyOutcome copyDescriptorContents(int in, int out, char* block, size_t blockBytes,
                                   const std::function<void()>& afterBlock);

}  // namespace kqPlatform
