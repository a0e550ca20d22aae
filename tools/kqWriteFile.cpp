// kqWriteFile <file> <args...>: writes the arguments into the file, each followed by a
// blank; "\n" and "\r\n" typed in an argument become line breaks.

#include "kqFileHelpers.h"
#include "kqOSError.h"
#include "kqString.h"
#include "kqVersion.h"

#include "kqPlatformFiles.h"

#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* rule = "----------------------------------------------------------------";

void ignoreQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

void printUsage() {
    std::printf("Usage: kqWriteFile <Filename> <args> <args> <args>\n"
                "Writes all args into a file.\n"
                "Use \\n to add a linux line break.\n"
                "Use \\r\\n to add a windows line break.\n");
}

// Removes an existing file of that name first, so that a read-only one is replaced
// too. kqDeleteFile reads a name as a farm path (backslashes are separators, the text
// UTF-8): it is used only when that names exactly these bytes, and it removes nothing
// but files and symbolic links, never a device, a FIFO or a folder.
void deleteOldFile(const char* name) {
    const QString farmName = QFile::decodeName(name);
    if (kqNativeFileName(farmName) == QByteArray(name)) kqDeleteFile(farmName);
}

// Opens the file for writing only when its name names a regular file or nothing yet, and
// empties it. The open never waits: a FIFO without a reader would block it. Null with errno
// set on failure (ENXIO for anything that is no regular file, as the system answers for a
// FIFO without a reader and for a socket).
std::FILE* createRegularFile(const char* name) {
    const int fd = kqPlatform::openRegularFile(name, O_WRONLY | O_CREAT);
    if (fd < 0) return nullptr;
    std::FILE* const file = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
    }
    return file;
}

// One argument as written: its first 500 bytes with the escapes turned into line
// breaks, and a blank when there is room.
_kqString8_allSize<500> argumentText(const char* argument) {
    _kqString8_allSize<500> text(argument);
    text.replace("\\n", "\n").replace("\\r", "\r");
    if (text.length < 500) text.append(" ");
    return text;
}

// Reports the failed write and closes the file when it is still open.
int writeFailure(std::FILE* file) {
    std::printf("Error: Unable to write file: %s!\n", kqLastOSError8().c_str());
    if (file) std::fclose(file);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(ignoreQtMessages);
    std::printf("%s\nkqWriteFile %s\n\n%s\n\n", rule, kqVersionText, rule);
    if (argc < 3) {
        printUsage();
        return 0;
    }
    const char* const name = argv[1];
    std::printf("Writing File %s\n", name);
    deleteOldFile(name);
    std::FILE* const file = createRegularFile(name);
    if (!file) {
        std::printf("Error: Unable to create file: %s!\n", kqLastOSError8().c_str());
        return -1;
    }
    for (int i = 2; i < argc; ++i) {
        const _kqString8_allSize<500> text = argumentText(argv[i]);
        if (std::fwrite(text.c_str(), 1, text.length, file) != text.length) return writeFailure(file);
    }
    // A full device shows only when the buffered bytes go out.
    if (std::fflush(file) != 0) return writeFailure(file);
    if (std::fclose(file) != 0) return writeFailure(nullptr);
    return 0;
}
