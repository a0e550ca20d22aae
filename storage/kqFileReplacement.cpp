#include "kqFileReplacement.h"

#include "kqFileHelpers.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno as it was when the scope began: clean-up must not hide why a step failed.
class KeepErrno {
public:
    KeepErrno() : saved(errno) {}
    ~KeepErrno() { errno = saved; }

private:
    int saved;
};

// The file a path names after following symbolic links; the path itself when nothing
// exists there yet.
QByteArray resolvedTarget(const QByteArray& path) {
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved) return path;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// A new file "<target>.tmp<pid>-<n>" beside the target, created exclusively.
int createTemporary(const QByteArray& target, QByteArray& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = target + ".tmp" + QByteArray::number(getpid()) + '-' + QByteArray::number(counter++);
        const int fd = open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

kqFileReplacement::kqFileReplacement(const QString& farmPath)
    : targetPath(resolvedTarget(kqNativeFileName(farmPath))) {
    struct stat existing;
    const bool targetExists = stat(targetPath.constData(), &existing) == 0;
    // A read-only file is not overwritten, as it would not be when written in place.
    if (targetExists && access(targetPath.constData(), W_OK) != 0) return;
    descriptor = createTemporary(targetPath, temporaryPath);
    if (descriptor >= 0 && targetExists && S_ISREG(existing.st_mode)) fchmod(descriptor, existing.st_mode & 07777);
}

kqFileReplacement::~kqFileReplacement() { abandon(); }

bool kqFileReplacement::commit() {
    if (descriptor < 0) return false;
    if (fsync(descriptor) != 0) return false;
    const int fd = descriptor;
    descriptor = -1;
    if (close(fd) != 0 || rename(temporaryPath.constData(), targetPath.constData()) != 0) {
        const KeepErrno keep;
        unlink(temporaryPath.constData());
        return false;
    }
    temporaryPath.clear();
    return true;
}

void kqFileReplacement::abandon() {
    if (descriptor < 0) return;
    const KeepErrno keep;
    close(descriptor);
    descriptor = -1;
    unlink(temporaryPath.constData());
}
