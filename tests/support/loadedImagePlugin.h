#pragma once
// An image plug-in loaded with dlopen, as a host program of the farm loads it.

#include "imageRecords.h"

#include <string>

// The entry points a host calls.
struct ImagePluginApi {
    int32_t (*info)(_PluginInfo*);
    int32_t (*loadHeader)(_ImageCall*);
    int32_t (*decode8)(_ImageCall*);
    int32_t (*decode16)(_ImageCall*);
    int32_t (*decodeFloat)(_ImageCall*);
    int32_t (*encode8)(_ImageCall*);
    int32_t (*encode16)(_ImageCall*);
    int32_t (*encodeFloat)(_ImageCall*);
    int32_t (*unload)();
};

class LoadedImagePlugin {
public:
    explicit LoadedImagePlugin(const std::string& path);
    ~LoadedImagePlugin();  // calls imgUnload before releasing the library
    LoadedImagePlugin(const LoadedImagePlugin&) = delete;
    LoadedImagePlugin& operator=(const LoadedImagePlugin&) = delete;

    // False when the library or one of its entry points could not be found; error() says why.
    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    const ImagePluginApi& api() const { return api_; }

private:
    void* handle_ = nullptr;
    ImagePluginApi api_{};
    std::string error_;
};
