#include "loadedImagePlugin.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool lookUp(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) error = std::string("entry point missing: ") + name;
    return function != nullptr;
}

}  // namespace

LoadedImagePlugin::LoadedImagePlugin(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error_ = dlerror();
        return;
    }
    const bool complete = lookUp(handle, "imgInfo", api_.info, error_) &&
                          lookUp(handle, "imgLoadHeader", api_.loadHeader, error_) &&
                          lookUp(handle, "imgDecode8", api_.decode8, error_) &&
                          lookUp(handle, "imgDecode16", api_.decode16, error_) &&
                          lookUp(handle, "imgDecodef", api_.decodeFloat, error_) &&
                          lookUp(handle, "imgEncode8", api_.encode8, error_) &&
                          lookUp(handle, "imgEncode16", api_.encode16, error_) &&
                          lookUp(handle, "imgEncodef", api_.encodeFloat, error_) &&
                          lookUp(handle, "imgUnload", api_.unload, error_);
    if (!complete) {
        dlclose(handle);
        return;
    }
    handle_ = handle;
}

LoadedImagePlugin::~LoadedImagePlugin() {
    if (!handle_) return;
    api_.unload();
    dlclose(handle_);
}
