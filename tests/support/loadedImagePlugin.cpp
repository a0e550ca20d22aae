#include "loadedImagePlugin.h"

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Loading a library runs its static initialisers and those of the libraries it brings in.
// Qt Core, which the Radiance plug-in links, keeps memory from them that unloading it never
// frees: under LeakSanitizer that memory is not counted as leaked, so that the report at exit
// does not take the host's exit code and unwritten output with it. (A suppression would
// have to symbolize the report, a tenth of a second a run, as Qt's frames are gone by then.)
void* openLibrary(const std::string& path) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return handle;
}

template <typename Function>
bool lookUp(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) error = std::string("entry point missing: ") + name;
    return function != nullptr;
}

}  // namespace

LoadedImagePlugin::LoadedImagePlugin(const std::string& path) {
    void* handle = openLibrary(path);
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
