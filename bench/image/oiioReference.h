#pragma once
// The reference for cold decodes: OpenImageIO reading the same file through its Python
// binding, in a Python process (oiioRead.py) that stays up for the whole benchmark, so
// that each read is timed inside it and Python's start-up is no part of the time.

#include "imageHostSession.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/types.h>

class OiioReference {
public:
    OiioReference();
    ~OiioReference();
    OiioReference(const OiioReference&) = delete;
    OiioReference& operator=(const OiioReference&) = delete;

    bool running() const { return answers_ != nullptr; }

    // The seconds one read of the whole file took; none when it failed or read another
    // size than width x height (the reason goes to standard error).
    std::optional<double> read(const std::filesystem::path& file, PixelKind kind, int width, int height);

private:
    pid_t process_ = -1;
    FILE* requests_ = nullptr;
    FILE* answers_ = nullptr;
};
