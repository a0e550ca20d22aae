/*
 * Tests _KQ_DataBuffer, a movable but non-copyable owner of one byte block. allocate and grow size
 * the block within capacityLimit, with grow keeping the content and a large-enough block reused.
 * append adds bytes with 10240 bytes of headroom, read advances readPos inside the valid bytes,
 * and inflateBegin, inflateNext and inflateFinish unpack a zlib stream held in the block while
 * inflatePos tracks the input used. A refused request sets lastError to deNoMemory and leaves the
 * block, capacity and dataSize as they were. dataErrorText maps each error code to its message.
 */
#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqStorageTestSupport.h"

#include <cerrno>
#include <climits>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

// The buffer owns its block, so a copy would share one pointer between two owners.
static_assert(!std::is_copy_constructible_v<_KQ_DataBuffer> && !std::is_copy_assignable_v<_KQ_DataBuffer>);
// Moves must be noexcept so that std::vector moves buffers, rather than copying them, when it
// reallocates.
static_assert(std::is_nothrow_move_constructible_v<_KQ_DataBuffer> && std::is_nothrow_move_assignable_v<_KQ_DataBuffer>);

TEST(DataBuffer, sizesBeyondTheLimitAreRefusedWithAnError) {
    _KQ_DataBuffer buffer;
    ASSERT_TRUE(buffer.allocate(100));
    char* const block = buffer.data();
    // A size past the limit, a negative size and INT_MAX are all refused. Neither allocate nor
    // grow may touch the block they already hold.
    for (const int n : {_KQ_DataBuffer::capacityLimit + 1, -1, INT_MAX}) {
        EXPECT_FALSE(buffer.allocate(n));
        EXPECT_EQ(buffer.lastError(), deNoMemory);
        EXPECT_FALSE(buffer.grow(n));
        EXPECT_EQ(buffer.lastError(), deNoMemory);
        EXPECT_EQ(buffer.data(), block);
        EXPECT_EQ(buffer.capacity(), 100);
    }
    // 50 is at most the capacity of 100, so no new block is needed. A success also resets
    // lastError to 0.
    EXPECT_TRUE(buffer.allocate(50));
    EXPECT_EQ(buffer.lastError(), 0);
    EXPECT_EQ(buffer.data(), block) << "a block large enough is kept";

    // A block of exactly capacityLimit bytes is still accepted, so the limit is inclusive.
    _KQ_DataBuffer largest;  // the pages are only mapped, never touched
    EXPECT_TRUE(largest.allocate(_KQ_DataBuffer::capacityLimit));
    EXPECT_EQ(largest.capacity(), _KQ_DataBuffer::capacityLimit);
}

TEST(DataBuffer, growKeepsTheContentAllocateDoesNot) {
    _KQ_DataBuffer buffer;
    // grow on an empty buffer allocates, just as allocate would.
    ASSERT_TRUE(buffer.grow(4));
    EXPECT_EQ(buffer.data()[4], 0) << "a new block is zero-filled, with its spare byte";
    std::memcpy(buffer.data(), "abcd", 4);
    ASSERT_TRUE(buffer.grow(1 << 20));
    EXPECT_EQ(std::memcmp(buffer.data(), "abcd", 4), 0);
    EXPECT_EQ(buffer.capacity(), 1 << 20);
    // 2 << 20 is more than the capacity of 1 << 20, so allocate takes a new zeroed block and drops
    // "abcd".
    ASSERT_TRUE(buffer.allocate(2 << 20));
    EXPECT_EQ(std::memcmp(buffer.data(), "\0\0\0\0", 4), 0);
    buffer.freeData();
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0);
}

TEST(DataBuffer, appendAllocatesWithHeadroom) {
    _KQ_DataBuffer buffer;
    buffer.append(nullptr, 0);
    EXPECT_NE(buffer.data(), nullptr);
    // An empty append still allocates, with the bare headroom as its capacity.
    EXPECT_EQ(buffer.capacity(), 10240);
    EXPECT_EQ(buffer.dataSize, 0);

    const QByteArray data = patternBytes(30000, 1);
    // This makes thirty appends of 1000 bytes each. The buffer must regrow past its first 10240
    // bytes and keep every byte in order.
    for (int at = 0; at < data.size(); at += 1000) buffer.append(data.constData() + at, 1000);
    EXPECT_EQ(buffer.dataSize, 30000);
    EXPECT_EQ(QByteArray(buffer.data(), buffer.dataSize), data);

    _KQ_DataBuffer exact;
    exact.append(data.constData(), 100);
    // An append that needs more room sizes the block to the bytes needed plus 10240: here 100 +
    // 10240 = 10340.
    EXPECT_EQ(exact.capacity(), 100 + 10240);

    // 10 bytes below the limit, an append of 100 bytes would pass capacityLimit. It is refused as
    // a whole, not cut to fit.
    buffer.dataSize = _KQ_DataBuffer::capacityLimit - 10;
    buffer.append(data.constData(), 100);
    EXPECT_EQ(buffer.lastError(), deNoMemory);
    EXPECT_EQ(buffer.dataSize, _KQ_DataBuffer::capacityLimit - 10) << "nothing appended";
}

TEST(DataBuffer, readStaysInsideTheValidBytes) {
    _KQ_DataBuffer buffer;
    char target[8] = {};
    EXPECT_FALSE(buffer.read(target, 1));
    EXPECT_TRUE(buffer.read(target, 0));
    buffer.append("0123456789", 10);
    // Reads start at readPos, which is set here by hand.
    buffer.readPos = 0;
    EXPECT_TRUE(buffer.read(target, 4));
    // 4 + 7 = 11 passes the 10 valid bytes. The read fails and readPos stays at 4.
    EXPECT_FALSE(buffer.read(target, 7));
    EXPECT_EQ(buffer.readPos, 4);
    // 4 + 6 = 10 ends exactly at dataSize, so the read is accepted.
    EXPECT_TRUE(buffer.read(target, 6));
    EXPECT_EQ(std::string(target, 6), "456789");
    EXPECT_FALSE(buffer.read(target, -1));

    buffer.readPos = 0;
    // A read is bounded by the block as well as by dataSize. With INT_MAX, readPos + n would also
    // overflow an int.
    buffer.dataSize = buffer.capacity() + 5;  // a size set beyond the block by hand
    EXPECT_FALSE(buffer.read(target, INT_MAX));
    // A negative readPos is refused, even for one byte.
    buffer.readPos = -3;
    EXPECT_FALSE(buffer.read(target, 1));
}

TEST(DataBuffer, inflatesPieceByPiece) {
    const QByteArray plain = patternBytes(200000, 2);
    uLongf packedSize = compressBound(uLong(plain.size()));
    std::vector<Bytef> packed(packedSize);
    // Level 3 compression of 200000 pattern bytes gives a stream much longer than one 4096-byte
    // piece.
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), 3),
              Z_OK);
    _KQ_DataBuffer buffer;
    buffer.append(packed.data(), int(packedSize));

    z_stream stream;
    ASSERT_TRUE(buffer.inflateBegin(stream));
    QByteArray inflated;
    char piece[4096];
    // inflateNext fills at most one piece per call. A piece left short (avail_out above 0) means
    // the stream ended inside it.
    while (buffer.inflateNext(stream, piece, sizeof piece)) {
        inflated.append(piece, qsizetype(sizeof piece - stream.avail_out));
        if (stream.avail_out != 0) break;  // the stream ended inside this piece
    }
    EXPECT_TRUE(buffer.inflateFinish(stream));
    EXPECT_EQ(inflated, plain);
    // All the packed input was used up, so inflatePos equals the number of bytes appended.
    EXPECT_EQ(buffer.inflatePos, int(packedSize));
    EXPECT_FALSE(buffer.inflateNext(stream, piece, sizeof piece)) << "the data is used up";

    // inflateBegin still succeeds on the damaged header. The first inflateNext is where it fails.
    buffer.data()[0] ^= 0x55;  // the stream's header
    ASSERT_TRUE(buffer.inflateBegin(stream));
    EXPECT_FALSE(buffer.inflateNext(stream, piece, sizeof piece));
}

TEST(DataBuffer, movesItsBlockAndHeader) {
    _KQ_DataBuffer source;
    source.typeID = 0xDD02;
    source.append("abc", 3);
    char* const block = source.data();

    // The move carries the block pointer, typeID and dataSize across, and leaves the source empty.
    _KQ_DataBuffer moved(std::move(source));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(moved.typeID, 0xDD02u);
    EXPECT_EQ(moved.dataSize, 3);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.capacity(), 0);

    _KQ_DataBuffer target;
    target.append("xyz", 3);
    // Move assignment takes over the block of the source, and the source is left with no block.
    target = std::move(moved);
    EXPECT_EQ(target.data(), block);
    EXPECT_EQ(moved.data(), nullptr);
}

TEST(DataBuffer, errorTexts) {
    struct Case {
        int code;
        const char* text;
    };
    // Each known code has a fixed text. Codes without one fall back to "unknown error" followed by
    // the number.
    for (const Case& c : std::vector<Case>{{0, "No Error"},
                                           {-2, "Compression Error, stream error"},
                                           {-3, "Compression Error, data CRC error"},
                                           {-4, "Compression Error, memory"},
                                           {-5, "Compression Error, buffer"},
                                           {-6, "Compression Error, version mismatch"},
                                           {-100, "Unable to allocate memory"},
                                           {-102, "Wrong File Header"},
                                           {-103, "CRC Error, data corrupt!"},
                                           {-104, "Unable to read data from file!"},
                                           {-105, "Unable to write data into file!"},
                                           {-106, "Decompression error, wrong result size"},
                                           {-107, "File does not exists!"},
                                           {-1000, "File error: End of file reached!"},
                                           {-1002, "File error 2"},
                                           {INT_MIN, "File error 2147482648"},
                                           {-99, "unknown error -99"},
                                           {-108, "unknown error -108"},
                                           {5, "unknown error 5"}}) {
        EXPECT_STREQ(dataErrorText(c.code).c_str(), c.text) << c.code;
    }
    // For -1 and -101 the text includes the current errno as "Error N: text.", so errno must be
    // set just before the call.
    errno = EACCES;
    EXPECT_STREQ(dataErrorText(-1).c_str(), "Compression Error, system error;Error 13: Permission denied.");
    errno = ENOENT;
    EXPECT_STREQ(dataErrorText(-101).c_str(), "System error: Error 2: No such file or directory.");
    errno = int(0xC0000005u);  // an exception code: its text is cut at the capacity of 150
    // The result type holds at most 150 characters, so a longer system text is cut, and length
    // reports the 150 that were kept.
    const _kqString8_allSize<150> cut = dataErrorText(-101);
    EXPECT_EQ(cut.length, 150);
    EXPECT_TRUE(std::string(cut.c_str()).starts_with("System error: EXCEPTION: The thread tried to read"));
}
