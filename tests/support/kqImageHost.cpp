// kqImageHost: loads an image plug-in and decodes one file through it, the way a host
// program of the farm does, then writes the pixels as PAM (8-bit) or PFM (float).
//
//   kqImageHost <plugin.so> <image> [--float] [-o out.pam|out.pfm]
//   kqImageHost <plugin.so> <image> [--float] --every-cut-from <n>
//
// Exit code: 0 when every call answered rSuccessful, else the failing call's answer;
// 2 for a usage or host error (no memory for the image included), 3 (rFileFailedToOpen)
// when the image cannot be read (or is no regular file).
//
// With --every-cut-from, one process decodes every cut of the image, its first n bytes for
// each n from the given one up to below its size, and prints a line "cut <n>: <answer>
// <description>" for each, the answer being the exit code a run on that cut alone would
// end with; it exits with 0 once every cut is done. A crash leaves the lines before it.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"
#include "netpbmFiles.h"
#include "pluginReturn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int hostError = 2;

struct Arguments {
    std::string plugin;
    std::string image;
    std::string output;
    bool floats = false;
    std::optional<size_t> firstCut;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--float") arguments.floats = true;
        else if (argument == "-o" && i + 1 < argc) arguments.output = argv[++i];
        else if (argument == "--every-cut-from" && i + 1 < argc) {
            const std::string number = argv[++i];
            size_t first = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), first);
            if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
            arguments.firstCut = first;
        }
        else if (argument.starts_with("-")) return std::nullopt;
        else positional.push_back(argument);
    }
    if (positional.size() != 2 || (arguments.firstCut && !arguments.output.empty())) return std::nullopt;
    arguments.plugin = positional[0];
    arguments.image = positional[1];
    return arguments;
}

// The whole file with one read of its size (a host reads byte by byte at its peril: a
// quarter of the time of a large BMP). Only a regular file is read: a FIFO or a device
// would block the host or never end.
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace(size_t(status.st_size));
        size_t done = 0;
        // A regular file gives all its bytes at once; another read only past the kernel's
        // cap of one read, or after a file that shrank under the host.
        while (done < bytes->size()) {
            const ssize_t got = read(file, bytes->data() + done, bytes->size() - done);
            if (got < 0) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            done += size_t(got);
        }
        if (bytes) bytes->resize(done);
    }
    close(file);
    return bytes;
}

// The exit code of a run on the file: the answer of the call that failed, 0 after a decode.
int exitCodeOf(int loaded, int decoded) {
    if (loaded != rSuccessful) return loaded;
    if (decoded == ImageHostSession::hostRefused) return hostError;
    return decoded == rSuccessful ? 0 : decoded;
}

// Each cut in a buffer of exactly its size, so that a read past its end is caught where the
// sanitizers watch; each line goes out at once, so that a crash leaves every one before it.
void decodeEveryCut(ImageHostSession& session, const std::vector<uint8_t>& file, size_t first, PixelKind kind) {
    for (size_t size = first; size < file.size(); ++size) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(size));
        const int loaded = session.loadHeader(cut);
        const int decoded = loaded == rSuccessful ? session.decode(kind) : rSuccessful;
        std::printf("cut %zu: %d %s\n", size, exitCodeOf(loaded, decoded), utf8Text(session.header().description).c_str());
        std::fflush(stdout);
    }
}

int run(const Arguments& arguments) {
    LoadedImagePlugin plugin(arguments.plugin);
    if (!plugin.loaded()) {
        std::fprintf(stderr, "kqImageHost: cannot load %s: %s\n", arguments.plugin.c_str(), plugin.error().c_str());
        return hostError;
    }
    ImageHostSession session(plugin.api());
    const _PluginInfo& info = session.info();
    std::printf("imgInfo: %d\nplug-in: %s %s, files %s, state %u bytes, capabilities 0x%x\n", session.infoResult(),
                utf8Text(info.name).c_str(), utf8Text(info.pluginVersion).c_str(),
                utf8Text(info.fileFilter).c_str(), info.stateSize, info.capabilities);
    if (session.infoResult() != rSuccessful) return session.infoResult();

    const auto file = readFile(arguments.image);
    if (!file) {
        std::fprintf(stderr, "kqImageHost: cannot read %s\n", arguments.image.c_str());
        return rFileFailedToOpen;
    }
    const PixelKind kind = arguments.floats ? PixelKind::rgbaFloat : PixelKind::rgba8;
    if (arguments.firstCut) {
        decodeEveryCut(session, *file, *arguments.firstCut, kind);
        return 0;
    }
    const int loaded = session.loadHeader(*file);
    const _ImageHeader& header = session.header();
    std::printf("imgLoadHeader: %d\ndescription: %s\n", loaded, utf8Text(header.description).c_str());
    if (loaded != rSuccessful) return loaded;
    std::printf("image: %d x %d, %d bits per channel, alpha %d\n", header.width, header.height,
                header.bitsPerChannel, header.hasAlpha);

    const int decoded = session.decode(kind);
    if (decoded == ImageHostSession::hostRefused) {
        std::fprintf(stderr, "kqImageHost: no buffer for an image of %d x %d pixels\n", header.width, header.height);
        return hostError;
    }
    std::printf("%s: %d\n", arguments.floats ? "imgDecodef" : "imgDecode8", decoded);
    if (decoded != rSuccessful) return decoded;

    if (arguments.output.empty()) return 0;
    const bool written = arguments.floats
                             ? writePfm(arguments.output, header.width, header.height, session.pixels())
                             : writePam(arguments.output, header.width, header.height, header.hasAlpha,
                                        session.pixels());
    if (!written) {
        std::fprintf(stderr, "kqImageHost: cannot write %s\n", arguments.output.c_str());
        return hostError;
    }
    std::printf("written: %s\n", arguments.output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: kqImageHost <plugin.so> <image> [--float] [-o out.pam|out.pfm]\n"
                     "       kqImageHost <plugin.so> <image> [--float] --every-cut-from <n>\n");
        return hostError;
    }
    try {
        return run(*arguments);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kqImageHost: out of memory\n");
        return hostError;
    }
}
