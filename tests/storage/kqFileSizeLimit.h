#pragma once
// A file-size limit (RLIMIT_FSIZE) for the tests of write failures, in place of a full disk.

#include <sys/resource.h>

// While it lives, files of this process and of the programs it starts cannot grow
// past `bytes`: writes beyond fail with EFBIG, because SIGXFSZ is ignored meanwhile
// (an ignored signal stays ignored across exec).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous;
    void (*previousHandler)(int);
};
