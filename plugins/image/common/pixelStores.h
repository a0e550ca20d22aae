#pragma once
// Stores into the host's pixel buffer. A large image is written with streaming stores:
// they go to memory without first reading each line of it into the caches, as an ordinary
// store does, which gains nothing when the buffer is larger than the caches. The plug-ins
// are built for x86-64, which always has SSE2.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

// Pixel buffers from this size on are streamed.
inline constexpr int64_t streamedImageBytes = int64_t(16) << 20;

using PixelVector = uint8_t __attribute__((vector_size(16)));

class PixelStores {
public:
    // Streams the stores to `out` onwards when asked and the buffer holds its words at
    // their natural places.
    PixelStores(uint8_t* out, bool stream) : out_(out), stream_(stream && reinterpret_cast<uintptr_t>(out) % 4 == 0) {}
    // Streamed stores are ordered with the stores after them, as ordinary ones are.
    ~PixelStores() {
        if (stream_) _mm_sfence();
    }
    PixelStores(const PixelStores&) = delete;
    PixelStores& operator=(const PixelStores&) = delete;

    // Bytes that ordinary stores write first, so that the vectors after them are aligned
    // (a multiple of 4).
    int64_t leadingBytes() const { return stream_ ? int64_t(-reinterpret_cast<uintptr_t>(out_) & 15) : 0; }

    // 16 bytes at byte `offset` from `out`; streamed ones must be 16-byte aligned.
    void storeVector(int64_t offset, PixelVector v) {
        if (stream_) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out_ + offset), __m128i(v));
            return;
        }
        std::memcpy(out_ + offset, &v, sizeof v);
    }

    void storeBytes(int64_t offset, const void* bytes, int64_t count) {
        std::memcpy(out_ + offset, bytes, size_t(count));
    }

    // Copies `count` bytes to `out`.
    void copy(const uint8_t* in, int64_t count) {
        if (!stream_) {
            std::memcpy(out_, in, size_t(count));
            return;
        }
        int64_t done = std::min(leadingBytes(), count);
        storeBytes(0, in, done);
        for (; done + 16 <= count; done += 16) {
            PixelVector v;
            std::memcpy(&v, in + done, sizeof v);
            storeVector(done, v);
        }
        storeBytes(done, in + done, count - done);
    }

    // Stores count pixel words sixteen at a time where the stores are aligned:
    // sixteen(x) the sixteen from pixel x on, fewer(from, end) the pixels before the first
    // aligned step and after the last whole one.
    template <class Sixteen, class Fewer>
    void storeWordsBySixteen(int64_t count, Sixteen&& sixteen, Fewer&& fewer) const {
        int64_t x = std::min(leadingBytes() / 4, count);
        if (x > 0) fewer(0, x);
        for (; x + 16 <= count; x += 16) sixteen(x);
        if (x < count) fewer(x, count);
    }

private:
    uint8_t* out_;
    bool stream_;
};
