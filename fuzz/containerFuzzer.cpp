// The compressed container readers over a file of arbitrary bytes (gzip or plain).

#include "fuzzFile.h"
#include "kqContainer.h"
#include "kqDataBuffer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("container");
    if (!file.write(data, size)) return 0;
    const _kqString8_allSize<500> path8(file.path().c_str());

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
