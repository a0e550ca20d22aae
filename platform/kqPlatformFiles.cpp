#include "kqPlatformFiles.h"

#include <sys/stat.h>

namespace kqPlatform {

PathKind pathKind(const char* nativePath) {
    struct stat info;
    if (!nativePath || stat(nativePath, &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File;
}

}  // namespace kqPlatform
