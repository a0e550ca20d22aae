/*
 * Manages one heap block of bytes behind the stored header, whose dataSize, readPos and inflatePos
 * fields index into it. Writers fill the block with allocate, grow or append. Readers take bytes
 * with read, or decompress them with inflateBegin, repeated inflateNext calls and inflateFinish,
 * each inflateNext resuming at inflatePos. A failing operation records a kqDataError code in
 * errorCode. A move hands the block over and leaves the source with no block, so only one buffer
 * ever frees it. validBytes caps dataSize by the capacity, so reads and inflation stay inside the
 * block.
 */
#include "kqDataBuffer.h"

#include "kqDataError.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Extra bytes added to each growth in append, so a run of small appends reallocates rarely:
// appending 100 bytes to an empty buffer allocates 10,340.
constexpr int appendHeadroom = 10240;

}  // namespace

_KQ_DataBuffer::_KQ_DataBuffer() : _KQ_DataBufferHeader{} {}

_KQ_DataBuffer::~_KQ_DataBuffer() { freeData(); }

// The source keeps its header fields (dataSize, positions) but loses the block and capacity, so
// its destructor frees nothing.
_KQ_DataBuffer::_KQ_DataBuffer(_KQ_DataBuffer&& other) noexcept
    : _KQ_DataBufferHeader(other),
      blockCapacity(std::exchange(other.blockCapacity, 0)),
      block(std::exchange(other.block, nullptr)),
      errorCode(other.errorCode) {}

_KQ_DataBuffer& _KQ_DataBuffer::operator=(_KQ_DataBuffer&& other) noexcept {
    // Moving onto itself must stop here: freeData would otherwise free the very block that is then
    // taken over.
    if (this == &other) return *this;
    freeData();
    // Assigns only the base part: typeID, sizes, positions and the reserved bytes.
    static_cast<_KQ_DataBufferHeader&>(*this) = other;
    blockCapacity = std::exchange(other.blockCapacity, 0);
    block = std::exchange(other.block, nullptr);
    errorCode = other.errorCode;
    return *this;
}

_kqString8_allSize<150> _KQ_DataBuffer::errorText() const { return dataErrorText(errorCode); }

void _KQ_DataBuffer::freeData() {
    // std::free of a null pointer does nothing, so freeing an empty or moved-from buffer is
    // harmless.
    std::free(block);
    block = nullptr;
    blockCapacity = 0;
}

// Takes int64_t so append can pass a sum that would overflow int; negative sizes and sizes above
// capacityLimit are refused with deNoMemory.
bool _KQ_DataBuffer::refuseSize(int64_t n) {
    if (n >= 0 && n <= capacityLimit) return false;
    errorCode = deNoMemory;
    return true;
}

bool _KQ_DataBuffer::newBlock(int n) {
    // n + 1 zeroed bytes: the spare byte past the capacity starts as zero. On failure the capacity
    // becomes 0, so validBytes gives 0.
    block = static_cast<char*>(std::calloc(size_t(n) + 1, 1));
    blockCapacity = block ? n : 0;
    if (!block) errorCode = deNoMemory;
    return block != nullptr;
}

bool _KQ_DataBuffer::allocate(int n) {
    // Reset first, so lastError describes this call only.
    errorCode = 0;
    if (refuseSize(n)) return false;
    // A large enough block is kept as it is, old content included. Otherwise the old block is
    // freed before the new one is taken, so the two are never held at once.
    if (block && blockCapacity >= n) return true;
    freeData();
    return newBlock(n);
}

bool _KQ_DataBuffer::grow(int n) {
    errorCode = 0;
    if (refuseSize(n)) return false;
    if (block && blockCapacity >= n) return true;
    if (!block) return newBlock(n);
    // realloc keeps the first old-capacity bytes; the bytes beyond them are not zeroed.
    char* const larger = static_cast<char*>(std::realloc(block, size_t(n) + 1));
    if (!larger) {
        // The old block is still allocated after a failed realloc and is freed here, so a failed
        // grow leaves no block.
        freeData();
        errorCode = deNoMemory;
        return false;
    }
    block = larger;
    blockCapacity = n;
    return true;
}

void _KQ_DataBuffer::append(const void* source, int n) {
    // Negative n, a negative dataSize and a null source with bytes to copy return without touching
    // errorCode.
    if (n < 0 || dataSize < 0 || (!source && n > 0)) return;
    // Summed in 64 bits, so dataSize near INT_MAX plus n cannot wrap.
    const int64_t needed = int64_t(dataSize) + n;
    if (!block || needed > blockCapacity) {
        // refuseSize runs before the int cast, so the cast cannot truncate (the limit is below
        // INT_MAX). Example: dataSize 20,000, capacity 20,000, n 1 gives needed 20,001, and the
        // block grows to 30,241.
        if (refuseSize(needed + appendHeadroom) || !grow(int(needed + appendHeadroom))) return;
    }
    if (n > 0) std::memcpy(block + dataSize, source, size_t(n));
    // Advances only after a successful copy; a failed growth leaves dataSize as it was.
    dataSize += n;
}

int _KQ_DataBuffer::validBytes() const {
    if (!block || dataSize < 0) return 0;
    // Example: dataSize 5,000 with a 4,096-byte block gives 4,096.
    return dataSize < blockCapacity ? dataSize : blockCapacity;
}

bool _KQ_DataBuffer::read(void* target, int n) {
    // Example: readPos 100, n 50, 120 valid bytes: 150 > 120, so the call returns false and
    // readPos stays.
    if (n < 0 || readPos < 0 || int64_t(readPos) + n > validBytes()) return false;
    if (n > 0) std::memcpy(target, block + readPos, size_t(n));
    readPos += n;
    return true;
}

bool _KQ_DataBuffer::inflateBegin(z_stream& stream) {
    inflatePos = 0;
    // Null allocators select zlib's defaults; an empty input is set before inflateInit, and
    // inflateNext supplies the data later.
    stream.zalloc = Z_NULL;
    stream.zfree = Z_NULL;
    stream.opaque = Z_NULL;
    stream.next_in = Z_NULL;
    stream.avail_in = 0;
    return inflateInit(&stream) == Z_OK;
}

bool _KQ_DataBuffer::inflateNext(z_stream& stream, void* target, unsigned n, int* zlibResult) {
    const int valid = validBytes();
    // With no valid bytes left, inflate is not called and the stream stays open for inflateFinish.
    if (inflatePos < 0 || inflatePos >= valid) {
        if (zlibResult) *zlibResult = Z_BUF_ERROR;
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(block + inflatePos);
    // Every call offers all remaining valid bytes; inflate takes only what fits into the n output
    // bytes.
    stream.avail_in = unsigned(valid - inflatePos);
    stream.next_out = static_cast<Bytef*>(target);
    stream.avail_out = n;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (zlibResult) *zlibResult = result;
    if (result == Z_STREAM_ERROR) return false;
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
        inflateEnd(&stream);
        return false;
    }
    // Records how far inflate read, so the next call resumes there. Example: from 0 with 1,000
    // valid bytes, consuming 600 sets inflatePos to 600. Z_STREAM_END and Z_BUF_ERROR also arrive
    // here and return true.
    inflatePos = int(reinterpret_cast<char*>(stream.next_in) - block);
    return true;
}

bool _KQ_DataBuffer::inflateFinish(z_stream& stream) {
    // Returns true whatever inflateEnd reports.
    inflateEnd(&stream);
    return true;
}
