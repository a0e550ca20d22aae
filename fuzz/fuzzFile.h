#pragma once
// A fuzzer's input as a file that the readers open by path: an in-memory file, reused
// for every input.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
public:
    explicit FuzzFile(const char* name) : fd(memfd_create(name, 0)) {}

    // Replaces the content; false when the input could not be written.
    bool write(const void* bytes, size_t size) const {
        return ftruncate(fd, 0) == 0 && pwrite(fd, bytes, size, 0) == ssize_t(size);
    }

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
    QString qPath() const { return QString::fromStdString(path()); }

private:
    int fd;
};
