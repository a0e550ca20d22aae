#pragma once
// A QFile opened for reading only when its path names a regular file.

#include <QByteArray>
#include <QFile>

#include <cstdio>

// Opens the native path for reading into the file, which takes over the descriptor. The
// open never waits (a FIFO without a writer would block it), and a FIFO with one, a device
// or a folder is refused: false, with errno set.
bool kqOpenRegularFileForRead(const QByteArray& nativePath, QFile& file, QIODevice::OpenMode extraMode = {});

// The same as a C stream for reading ("rb"); null, with errno set, on failure.
std::FILE* kqOpenRegularFileStream(const QByteArray& nativePath);

// Opens the native path for writing, emptied or new, into the file: not through a
// symbolic link at the name (ELOOP), never a FIFO or device. False, with errno set.
bool kqOpenRegularFileForWrite(const QByteArray& nativePath, QFile& file);
