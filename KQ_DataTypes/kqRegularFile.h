#pragma once
// A QFile opened for reading only when its path names a regular file.

#include <QByteArray>
#include <QFile>

// Opens the native path for reading into the file, which takes over the descriptor. The
// open never waits (a FIFO without a writer would block it), and a FIFO with one, a device
// or a folder is refused: false, with errno set.
bool kqOpenRegularFileForRead(const QByteArray& nativePath, QFile& file, QIODevice::OpenMode extraMode = {});
