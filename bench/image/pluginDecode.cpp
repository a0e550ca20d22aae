/*
 * Wraps a loaded image plug-in for timing. prepare reads the file into memory, allocates the
 * plug-in's state and the pixel buffer once and decodes once; decodeWarm then repeats header and
 * decode over those same buffers, while decodeCold allocates everything afresh on each call. Both
 * go through loadHeader and decode, which build the plug-in's call records.
 */
#include "pluginDecode.h"

#include "pluginInfo.h"
#include "pluginReturn.h"

#include <fstream>

namespace {

// imgLoadHeader over the file's bytes; the reader then stands where the pixel data starts.
bool loadHeader(const ImagePluginApi& api, std::span<const uint8_t> file, _ImageMemReader& reader,
                _ImageHeader& header, void* state) {
    // Reader and header are reset on every call, so nothing from an earlier decode carries over.
    reader = {};
    reader.data = file.data();
    reader.dataSize = reader.fileSize = int64_t(file.size());
    header = {};
    header.structSize = _ImageHeader::recordSize;
    _ImageCall call{&reader, &header, state};
    if (api.loadHeader(&call) != rSuccessful || header.width <= 0 || header.height <= 0) return false;
    // A dataOffset of zero leaves the reader wherever the header call left it.
    if (header.dataOffset > 0) reader.position = header.dataOffset;
    return true;
}

bool decode(const ImagePluginApi& api, PixelKind kind, _ImageMemReader& reader, const _ImageHeader& header,
            void* state, void* pixels) {
    _ImageBuffer image = imageRecordFor(header, pixels);
    _ImageCall call{&reader, &image, state};
    return (kind == PixelKind::rgba8 ? api.decode8(&call) : api.decodeFloat(&call)) == rSuccessful;
}

// Four bytes a pixel for 8-bit RGBA, sixteen for four floats: 4096 x 2160 takes 35,389,440 bytes
// 8-bit and 141,557,760 float.
size_t pixelBytesOf(const _ImageHeader& header, PixelKind kind) {
    return size_t(header.width) * size_t(header.height) * (kind == PixelKind::rgba8 ? 4 : 16);
}

}  // namespace

FileBytes::FileBytes(const std::filesystem::path& path)
    : size(std::filesystem::file_size(path)), data(std::make_unique_for_overwrite<uint8_t[]>(size)) {
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(data.get()), std::streamsize(size));
}

PluginDecode::PluginDecode(const std::string& pluginPath) : plugin_(pluginPath) {
    info_.structId = _PluginInfo::imageVersion;
    // A failed info call zeroes info_, so stateSize is 0 and prepare refuses the plug-in.
    if (plugin_.loaded() && plugin_.api().info(&info_) != rSuccessful) info_ = {};
}

bool PluginDecode::decodesFloat() const {
    return info_.capabilities & canDecodeFloat;
}

bool PluginDecode::prepare(const std::filesystem::path& file, PixelKind kind) {
    if (!loaded() || info_.stateSize == 0) return false;
    kind_ = kind;
    file_ = std::make_unique<FileBytes>(file);
    state_ = std::make_unique<uint8_t[]>(info_.stateSize);
    _ImageMemReader reader;
    if (!loadHeader(plugin_.api(), file_->bytes(), reader, header_, state_.get())) return false;
    pixelBytes_ = pixelBytesOf(header_, kind);
    pixels_ = std::make_unique<uint8_t[]>(pixelBytes_);
    // This first decode checks that the file decodes and touches the buffers before any timing;
    // decodeWarm must only follow a successful prepare, as it uses file_, state_ and pixels_.
    return decodeWarm();
}

bool PluginDecode::decodeWarm() {
    _ImageMemReader reader;
    return loadHeader(plugin_.api(), file_->bytes(), reader, header_, state_.get()) &&
           decode(plugin_.api(), kind_, reader, header_, state_.get(), pixels_.get());
}

// Needs nothing from prepare, so its time includes reading the file and allocating state and
// pixels.
bool PluginDecode::decodeCold(const std::filesystem::path& file, PixelKind kind) const {
    const FileBytes bytes(file);
    const auto state = std::make_unique<uint8_t[]>(info_.stateSize);
    _ImageMemReader reader;
    _ImageHeader header;
    if (!loadHeader(plugin_.api(), bytes.bytes(), reader, header, state.get())) return false;
    const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(pixelBytesOf(header, kind));
    return decode(plugin_.api(), kind, reader, header, state.get(), pixels.get());
}
