#pragma once
// _KQ_DataBuffer: a growable byte block behind a 32-byte header. The header travels
// with the data into the compressed container files (kqContainer.h); the server
// connection receives answers into a buffer and inflates them piece by piece.
//
// A buffer owns its block alone: it can be moved, never copied.

#include "kqString.h"

#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

static_assert(std::endian::native == std::endian::little, "the stored header is little-endian");

#pragma pack(push, 4)
// The stored header, as it stands at the start of a container's content.
struct _KQ_DataBufferHeader {
    uint32_t typeID;      // kind and version of the content, chosen by the file format
    int32_t dataSize;     // valid bytes in the data block
    int32_t readSize;     // set to dataSize by the container reader
    int32_t inflatePos;   // input position of the running decompression
    uint8_t reserved[8];
    int32_t readPos;      // where the next read starts
    uint8_t reserved2;
    uint8_t padding[3];
};
#pragma pack(pop)
static_assert(sizeof(_KQ_DataBufferHeader) == 32);
static_assert(offsetof(_KQ_DataBufferHeader, dataSize) == 4 && offsetof(_KQ_DataBufferHeader, readSize) == 8 &&
              offsetof(_KQ_DataBufferHeader, inflatePos) == 12 && offsetof(_KQ_DataBufferHeader, reserved) == 16 &&
              offsetof(_KQ_DataBufferHeader, readPos) == 24 && offsetof(_KQ_DataBufferHeader, reserved2) == 28);

class _KQ_DataBuffer : public _KQ_DataBufferHeader {
public:
    // The largest block a buffer takes (1,500 MiB).
    static constexpr int capacityLimit = 0x5DC00000;

    _KQ_DataBuffer();
    ~_KQ_DataBuffer();
    _KQ_DataBuffer(const _KQ_DataBuffer&) = delete;
    _KQ_DataBuffer& operator=(const _KQ_DataBuffer&) = delete;
    _KQ_DataBuffer(_KQ_DataBuffer&& other) noexcept;
    _KQ_DataBuffer& operator=(_KQ_DataBuffer&& other) noexcept;

    // The block: capacity() bytes and one spare; null while nothing is allocated.
    char* data() { return block; }
    const char* data() const { return block; }
    int capacity() const { return blockCapacity; }

    // Code of the last failure (kqDataError.h), 0 when the last operation succeeded.
    int lastError() const { return errorCode; }
    _kqString8_allSize<150> errorText() const;

    // Frees the block; the header stays.
    void freeData();

    // Room for n bytes; the content is not kept when a new block is needed (it is
    // zero-filled). False for n beyond capacityLimit (or negative) and when memory
    // runs out: then lastError is deNoMemory, and in the second case the block is gone.
    bool allocate(int n);

    // Room for n bytes keeping the content; failures as for allocate. A failed
    // reallocation frees the old block.
    bool grow(int n);

    // Appends n bytes at dataSize, growing with 10,240 bytes of headroom when needed
    // (also an empty buffer, for n = 0). On failure nothing is appended; see lastError.
    void append(const void* source, int n);

    // Copies n bytes from readPos on and advances readPos; false (nothing copied) when
    // fewer than n valid bytes remain or n is negative.
    bool read(void* target, int n);

    // Inflating the data block piece by piece into the caller's zlib stream.
    // inflateBegin starts at offset 0. inflateNext gives the stream the rest of the data
    // and room for n bytes at target; false when the data is used up, for a stream error,
    // and (after ending the stream) for corrupt data, a dictionary or no memory. The
    // caller checks the stream's avail_out/total_out for what arrived. `zlibResult`, when
    // given, gets inflate's result, or Z_BUF_ERROR (no progress possible) when the data
    // was used up before the call.
    bool inflateBegin(z_stream& stream);
    bool inflateNext(z_stream& stream, void* target, unsigned n, int* zlibResult = nullptr);
    bool inflateFinish(z_stream& stream);

    // The container file: "kqZP", the header and dataSize data bytes (kqContainer.cpp).
    // The path is a farm path as Unicode text; the 8-bit forms take a Latin-1 one.
    // saveToFile: lastError := the writer's code; true when 0. A failed save leaves an
    // existing file as it was.
    bool saveToFile(const QString& path);
    bool saveToFile(const _kqString8_allSize<500>& path);
    // A missing file is no failure and changes nothing. The data runs to the end of the
    // stream; dataSize and readSize become its length, readPos and inflatePos 0.
    bool loadFromFile(const QString& path);
    bool loadFromFile(const _kqString8_allSize<500>& path);

    // The valid bytes: dataSize, never more than the block holds.
    int validBytes() const;

private:
    bool refuseSize(int64_t n);
    bool newBlock(int n);

    int blockCapacity = 0;
    char* block = nullptr;
    int errorCode = 0;
};
