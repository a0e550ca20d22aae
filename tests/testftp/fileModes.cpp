/*
 * Makes file modes bind a test even under root: FileModesHold drops and later restores the two
 * capabilities that bypass them, ModeChange sets a mode and later restores it, and keptOut checks
 * by trying to open.
 */
#include "fileModes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

FileModesHold::FileModesHold() {
    // If the read fails nothing is lowered and the destructor restores nothing; element 0 holds
    // capabilities 0 to 31, both of these among them.
    if (syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, saved, sizeof(saved));
    lowered[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
    lowered_ = syscall(SYS_capset, &header, lowered) == 0;
}

FileModesHold::~FileModesHold() {
    if (lowered_) syscall(SYS_capset, &header, saved);
}

ModeChange::ModeChange(const QString& path, mode_t mode) : path(QFile::encodeName(path)) {
    struct stat info;
    // If stat fails, before stays 0755 and the destructor sets that.
    if (::stat(this->path.constData(), &info) == 0) before = info.st_mode & 07777;
    ::chmod(this->path.constData(), mode);
}

ModeChange::~ModeChange() { ::chmod(path.constData(), before); }

bool keptOut(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Only EACCES counts; another failure, such as ENOENT, gives false.
    if (descriptor < 0) return errno == EACCES;
    ::close(descriptor);
    return false;
}
