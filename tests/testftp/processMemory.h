#pragma once
// What a process of ours holds in memory: every readable mapping of it
// (/proc/<pid>/maps) read through /proc/<pid>/mem and searched for some bytes.

#include <QByteArray>
#include <QStringList>

#include <sys/types.h>

// Under AddressSanitizer a process maps terabytes of shadow memory and keeps freed
// blocks and stack frames in its own way: a search there says nothing of the program as
// it is built to run. Tests that search skip such builds, saying why.
#ifdef __SANITIZE_ADDRESS__
inline constexpr const char* memorySearchSkipped = "a process under AddressSanitizer keeps its memory its own way";
#else
inline constexpr const char* memorySearchSkipped = nullptr;
#endif

// Where the process holds `bytes`: one "<address> in <mapping line>" for each place.
// `readable` tells whether any of its memory could be read. In the calling process
// itself the search's own copies (`bytes` and what it reads into) do not count.
QStringList placesHolding(pid_t pid, const QByteArray& bytes, bool* readable = nullptr);
