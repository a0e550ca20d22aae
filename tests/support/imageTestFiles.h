#pragma once
// What the tests of the image formats share: each format's committed fixtures, the
// plug-in under test loaded once, and what a plug-in library exports.

#include "loadedImagePlugin.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// tests/fixtures/<format>/<name>
std::string formatFixturePath(const std::string& format, const std::string& name);
std::vector<uint8_t> formatFixtureBytes(const std::string& format, const std::string& name);

// The plug-in at `path`, loaded once for the whole test program; a failed load fails the test.
const ImagePluginApi& pluginLoadedOnce(const std::string& path);

// The names of the functions a shared library exports.
std::set<std::string> exportedNames(const std::string& library);

// A fixture's name without its extension: the name of its reference decode and of its test.
std::string baseName(const std::string& name);
