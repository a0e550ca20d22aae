// imgDecode8 of the Photoshop plug-in: red, green, blue and, when the image record asks
// for it, the fourth channel, row by row from the top, each row from its place in its plane.

#include "psd.h"

#include "runStreams.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// PackBits counts: n below 128 and n + 1 literal bytes, above 128 one byte repeated
// 257 - n times; 128 codes nothing. Literal groups are long in rendered pictures (runs
// start at three equal values).
struct PackBitsCoding {
    static constexpr int64_t firstValues = 128;

    static RunGroup group(uint8_t count) {
        const int64_t n = count;
        const int64_t run = (128 - n) >> 63;      // all ones above 128
        const int64_t literal = (n - 128) >> 63;  // all ones below 128
        return {(run & (257 - n)) | (literal & (n + 1)), run & 1};
    }
};

// Row y of each decoded plane, one byte a sample (the high byte of 16-bit samples).
class PlaneRows {
public:
    PlaneRows(const PsdLayout& layout, int planes)
        : layout_(layout), planes_(planes), samples_(size_t(planes * layout.width)),
          expanded_(layout.bytesPerSample == 1 ? 0 : size_t(planes * layout.rowSize())) {}

    // Reads row y of every plane; answers how many of each row's samples the file filled.
    void read(const _ImageMemReader& reader, int64_t y, int64_t* filled) {
        for (int plane = 0; plane < planes_; ++plane) {
            const int64_t start = layout_.rowStart(plane, y);
            coded_[plane] = reader.bytesFrom(start).first(size_t(layout_.rowEnd(plane, y) - start));
        }
        if (layout_.compression == psdRaw) readRaw(filled);
        else expand(filled);
    }

    const uint8_t* row(int plane) const { return rows_[plane]; }

private:
    int64_t width() const { return layout_.width; }
    uint8_t* samples(int plane) { return samples_.data() + plane * width(); }

    // Raw rows are whole (the layout holds them): 8-bit samples are used where they lie.
    void readRaw(int64_t* filled) {
        for (int plane = 0; plane < planes_; ++plane) {
            filled[plane] = width();
            if (layout_.bytesPerSample == 1) rows_[plane] = coded_[plane].data();
            else keepHighBytes(coded_[plane].data(), width(), plane);
        }
    }

    // PackBits rows, expanded side by side; 16-bit rows first into bytes of their own.
    void expand(int64_t* filled) {
        const int64_t rowSize = layout_.rowSize();
        const auto target = [&](int plane) {
            return layout_.bytesPerSample == 1 ? samples(plane) : expanded_.data() + plane * rowSize;
        };
        RunStream streams[4];
        for (int plane = 0; plane < planes_; ++plane) streams[plane] = {coded_[plane], target(plane), rowSize};
        expandSideBySide<PackBitsCoding>(std::span(streams, size_t(planes_)));
        for (int plane = 0; plane < planes_; ++plane) {
            const RunStream& stream = streams[plane];
            const int64_t done = stream.row - target(plane);
            const int64_t bytes = done + expandPackBits(stream.coded, stream.codedEnd - stream.coded, stream.row,
                                                        rowSize - done);
            filled[plane] = bytes / layout_.bytesPerSample;
            if (layout_.bytesPerSample == 1) rows_[plane] = samples(plane);
            else keepHighBytes(target(plane), filled[plane], plane);
        }
    }

    void keepHighBytes(const uint8_t* pairs, int64_t count, int plane) {
        uint8_t* out = samples(plane);
        for (int64_t x = 0; x < count; ++x) out[x] = pairs[2 * x];
        rows_[plane] = out;
    }

    const PsdLayout& layout_;
    const int planes_;
    std::vector<uint8_t> samples_;   // a row of each plane, one after the other
    std::vector<uint8_t> expanded_;  // 16-bit rows as PackBits expands them
    std::span<const uint8_t> coded_[4];
    const uint8_t* rows_[4] = {};
};

}  // namespace

int decodePsd8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    // The state lives in the host's memory: check it again as the loader did.
    const auto& state = *static_cast<const PsdState*>(stateBlock);
    reader.byteOrder = 1;
    PsdLayout layout;
    if (const LoadVerdict verdict = identifyPsd(state); !verdict.accepted()) return verdict.code;
    if (const LoadVerdict verdict = locatePsdPlanes(state, reader, layout); !verdict.accepted()) return verdict.code;

    const int planes = std::min(layout.planes, image.hasAlpha ? 4 : 3);
    const int64_t width = layout.width;
    PlaneRows rows(layout, planes);
    int64_t filled[4];
    for (int64_t y = 0; y < layout.height; ++y) {
        rows.read(reader, y, filled);
        const int shortPlane = int(std::find_if(filled, filled + planes, [&](int64_t f) { return f < width; }) - filled);
        if (shortPlane < planes) {  // the row's bytes end before it is full
            for (int before = 0; before < shortPlane; ++before) image.setChannelRow(0, y, rows.row(before), width, before);
            image.setChannelRow(0, y, rows.row(shortPlane), filled[shortPlane], shortPlane);
            return rDataError;
        }
        image.setRgbRow(0, y, rows.row(0), rows.row(1), rows.row(2), planes == 4 ? rows.row(3) : nullptr, width);
    }
    return rSuccessful;
}
