#pragma once
// The first line of a small file of the installation (version.info, relink_win.cfg).

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of the file's first line without its line end; nothing when the path is no
// regular file or cannot be read. A FIFO in the file's place does not make it wait.
std::optional<QByteArray> kqFirstLineOfFile(const QString& path);
