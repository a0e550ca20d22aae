#pragma once
// A fuzzer's input as a file that the readers open by path: an in-memory file, reused
// for every input.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
public:
    explicit FuzzFile(const char* name) : fd(memfd_create(name, 0)) {}

    // Replaces the content; false when the input could not be written.
    bool write(const void* bytes, size_t size) const {
        const std::span<const char> whole(static_cast<const char*>(bytes), size);
        return write({&whole, 1});
    }

    // The same for a content in parts, one after the other. Written over the old content,
    // then cut, so that a large file keeps its pages from one input to the next.
    bool write(std::span<const std::span<const char>> parts) const {
        off_t at = 0;
        for (const std::span<const char> part : parts) {
            if (pwrite(fd, part.data(), part.size(), at) != ssize_t(part.size())) return false;
            at += off_t(part.size());
        }
        return ftruncate(fd, at) == 0;
    }

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
    QString qPath() const { return QString::fromStdString(path()); }

private:
    int fd;
};
