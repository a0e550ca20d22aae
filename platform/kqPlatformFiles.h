#pragma once
// What the file system holds at a native path.

namespace kqPlatform {

enum class PathKind { Missing, File, Directory };

// Follows symbolic links; anything that is neither a folder nor missing counts as a file.
PathKind pathKind(const char* nativePath);

}  // namespace kqPlatform
