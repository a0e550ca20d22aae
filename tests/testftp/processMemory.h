#pragma once
// What a process of ours holds in memory: every readable mapping of it
// (/proc/<pid>/maps) read through /proc/<pid>/mem and searched for some bytes.

#include <QByteArray>
#include <QStringList>

#include <sys/types.h>

// Where the process holds `bytes`: one "<address> in <mapping line>" for each place.
// `readable` tells whether any of its memory could be read. In the calling process
// itself the search's own copies (`bytes` and what it reads into) do not count.
QStringList placesHolding(pid_t pid, const QByteArray& bytes, bool* readable = nullptr);
