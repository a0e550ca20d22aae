// One packet's channels of one row, in the row's pixel words: raw, pure run-length
// (a count byte, then one value a channel for that many pixels) or mixed run-length
// (literal groups and runs, long runs with a 16-bit count).

#include "picPacketRow.h"

#include <algorithm>
#include <cstring>

namespace {

// The packet's channels in the order the file stores them: red, green, blue, alpha.
struct PacketChannels {
    int count = 0;
    int shifts[4] = {};        // each channel's place in the pixel word
    uint32_t kept = ~0u;       // the bits of the word that the packet does not carry

    explicit PacketChannels(uint8_t mask) {
        constexpr uint8_t channelBits[4] = {picRed, picGreen, picBlue, picAlpha};
        for (int channel = 0; channel < 4; ++channel) {
            if (!(mask & channelBits[channel])) continue;
            shifts[count++] = 8 * channel;
            kept &= ~(0xFFu << (8 * channel));
        }
    }

    // One byte a channel, placed in a word.
    uint32_t values(const uint8_t* bytes) const {
        uint32_t word = 0;
        for (int i = 0; i < count; ++i) word |= uint32_t(bytes[i]) << shifts[i];
        return word;
    }

    // The next pixel's values; false when the data ends.
    bool readValues(PicByteStream& bytes, uint32_t& word) const {
        const uint8_t* pixel = bytes.take(count);
        if (pixel) word = values(pixel);
        return pixel != nullptr;
    }

    void store(uint32_t& pixel, uint32_t values) const { pixel = (pixel & kept) | values; }

    // Pixels one after the other, each one byte a channel. A packet of all four channels
    // stores them as the words' bytes lie in memory: a copy.
    void storePixels(const uint8_t* bytes, uint32_t* pixels, int64_t count) const {
        if (kept == 0) {
            std::memcpy(pixels, bytes, size_t(count) * 4);
            return;
        }
        for (int64_t i = 0; i < count; ++i, bytes += this->count) store(pixels[i], values(bytes));
    }

    void storeRun(uint32_t* pixels, int64_t length, uint32_t values) const {
        if (kept == 0) std::fill_n(pixels, length, values);
        else
            for (int64_t i = 0; i < length; ++i) store(pixels[i], values);
    }
};

// A byte past the end of the data leaves its channel as it was.
void readRawRow(PicByteStream& bytes, const PacketChannels& channels, std::vector<uint32_t>& row) {
    if (const uint8_t* all = bytes.take(int64_t(row.size()) * channels.count)) {
        channels.storePixels(all, row.data(), int64_t(row.size()));
        return;
    }
    for (uint32_t& pixel : row) {
        for (int i = 0; i < channels.count; ++i) {
            const int shift = channels.shifts[i];
            uint8_t value;
            if (bytes.next(value)) pixel = (pixel & ~(0xFFu << shift)) | uint32_t(value) << shift;
        }
    }
}

void storeRun(const PacketChannels& channels, uint32_t values, int64_t length, std::vector<uint32_t>& row, int64_t& x) {
    const int64_t stored = std::min<int64_t>(length, int64_t(row.size()) - x);
    channels.storeRun(row.data() + x, stored, values);
    x += stored;
}

bool readPureRunsRow(PicByteStream& bytes, const PacketChannels& channels, std::vector<uint32_t>& row) {
    for (int64_t x = 0; x < int64_t(row.size());) {
        uint8_t length;
        uint32_t values;
        if (!bytes.next(length) || !channels.readValues(bytes, values)) return false;
        storeRun(channels, values, length, row, x);
    }
    return true;
}

bool readMixedRunsRow(PicByteStream& bytes, const PacketChannels& channels, std::vector<uint32_t>& row) {
    const int64_t width = int64_t(row.size());
    for (int64_t x = 0; x < width;) {
        uint8_t count;
        if (!bytes.next(count)) return false;
        uint32_t values;
        if (count < 128) {  // count + 1 pixels follow, each one byte a channel
            const int64_t pixels = std::min<int64_t>(count + 1, width - x);
            const uint8_t* literal = bytes.take(pixels * channels.count);
            if (!literal) return false;
            channels.storePixels(literal, row.data() + x, pixels);
            x += pixels;
            continue;
        }
        int64_t length = count - 127;
        if (count == 128) {  // a long run: its length in the next two bytes
            uint8_t high, low;
            if (!bytes.next(high) || !bytes.next(low)) return false;
            length = high << 8 | low;
        }
        if (!channels.readValues(bytes, values)) return false;
        storeRun(channels, values, length, row, x);
    }
    return true;
}

}  // namespace

bool readPicPacketRow(PicByteStream& bytes, const PicPacket& packet, std::vector<uint32_t>& row) {
    const PacketChannels channels(packet.mask);
    switch (packet.coding()) {
    case picRaw: readRawRow(bytes, channels, row); return true;
    case picPureRuns: return readPureRunsRow(bytes, channels, row);
    case picMixedRuns: return readMixedRunsRow(bytes, channels, row);
    default: return true;  // a coding this plug-in does not know reads nothing
    }
}
