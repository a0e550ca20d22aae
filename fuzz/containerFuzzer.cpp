// The compressed container readers over a file of arbitrary bytes (gzip or plain).

#include "kqContainer.h"
#include "kqDataBuffer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("container", 0);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const _kqString8_allSize<500> path8(path.c_str());

    _KQ_DataBuffer buffer;
    if (buffer.loadFromFile(path8) && buffer.dataSize > 0) {
        char piece[64];
        buffer.readPos = 0;
        while (buffer.read(piece, sizeof piece)) {
        }
    }
    static char record[4096];
    readContainerRecord(path8, true, record, sizeof record);
    readContainerRecord(path8, false, record, 16);
    return 0;
}
