#include "kqFtpLocalPath.h"

#include "kqPlatformFiles.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Outcome = _kqFtpLocalItem::Outcome;

// The folders a lookup stands in, from the job data folder down: first the caller's
// descriptors, then the lookup's own, which it closes when it leaves them.
class FolderChain {
public:
    explicit FolderChain(std::span<const int> start) : folders(start.begin(), start.end()), borrowed(start.size()) {}
    ~FolderChain() {
        while (!folders.empty()) leave();
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    int current() const { return folders.back(); }
    bool atTop() const { return folders.size() == 1; }
    void enter(int folder) { folders.push_back(folder); }
    void leave() {
        if (folders.size() > borrowed)
            ::close(folders.back());
        else
            --borrowed;
        folders.pop_back();
    }
    void leaveToTop() {
        while (!atTop()) leave();
    }

private:
    std::vector<int> folders;
    size_t borrowed;
};

// Puts the parts of `path` that name something (not empty, not ".") on `pending`, its
// first part last: the lookup takes the last one next.
void pushParts(std::vector<QByteArray>& pending, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (!part->isEmpty() && *part != ".") pending.push_back(*part);
}

std::optional<QByteArray> readLink(int folder, const char* name) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, name, target, sizeof(target));
    if (length < 0) return std::nullopt;
    if (size_t(length) >= sizeof(target)) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return QByteArray(target, qsizetype(length));
}

// The part of an absolute link target below `folder` (a path with no link in it,
// without a trailing "/" unless it is "/"), or nothing when the target lies elsewhere.
std::optional<QByteArray> partBelow(const QByteArray& target, const QByteArray& folder) {
    if (folder.isEmpty() || !target.startsWith(folder)) return std::nullopt;
    if (folder != "/" && target.size() > folder.size() && target[folder.size()] != '/') return std::nullopt;
    return target.mid(folder.size());
}

// Walks `pending` (the parts still to look up, the next one last) from the chain's
// last folder, following links while they stay inside its first one. The walk is
// bounded: parts come only from the path and from at most kqFtpMaxLinks link targets
// of at most PATH_MAX bytes.
void resolve(FolderChain& chain, std::vector<QByteArray> pending, const QByteArray& realPath, _kqFtpLocalItem& item) {
    int links = 0;
    while (!pending.empty()) {
        const QByteArray part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            if (chain.atTop()) {
                item.outcome = Outcome::outside;
                return;
            }
            chain.leave();
            continue;
        }
        struct stat info;
        if (fstatat(chain.current(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            item.error = errno;
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > kqFtpMaxLinks) {
                item.outcome = Outcome::tooManyLinks;
                return;
            }
            const std::optional<QByteArray> target = readLink(chain.current(), part.constData());
            if (!target) {
                item.error = errno;
                return;
            }
            if (!target->startsWith('/')) {
                pushParts(pending, *target);
                continue;
            }
            const std::optional<QByteArray> below = partBelow(*target, realPath);
            if (!below) {
                item.outcome = Outcome::outside;
                return;
            }
            chain.leaveToTop();
            pushParts(pending, *below);
            continue;
        }
        if (pending.empty()) {
            item.folder = fcntl(chain.current(), F_DUPFD_CLOEXEC, 0);
            if (item.folder < 0) {
                item.error = errno;
                return;
            }
            item.outcome = Outcome::found;
            item.info = info;
            item.name = part;
            return;
        }
        if (!S_ISDIR(info.st_mode)) {
            item.error = ENOTDIR;
            return;
        }
        const int next = openat(chain.current(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            item.error = errno;
            return;
        }
        chain.enter(next);
    }
    // The path ends at a folder of the chain ("job1/..", a link to "."): that folder.
    item.folder = fcntl(chain.current(), F_DUPFD_CLOEXEC, 0);
    if (item.folder < 0 || fstat(item.folder, &item.info) != 0) {
        item.error = errno;
        return;
    }
    item.outcome = Outcome::found;
    item.name = ".";
}

}  // namespace

_kqFtpLocalItem::_kqFtpLocalItem(_kqFtpLocalItem&& other) noexcept
    : outcome(other.outcome), error(other.error), info(other.info), folder(std::exchange(other.folder, -1)),
      name(std::move(other.name)) {}

_kqFtpLocalItem::~_kqFtpLocalItem() {
    if (folder >= 0) ::close(folder);
}

QString _kqFtpLocalItem::linkRefusal() const {
    if (outcome == Outcome::outside) return QStringLiteral("it leads outside the job data folder");
    if (outcome == Outcome::tooManyLinks) return QStringLiteral("it leads through more than %1 links").arg(kqFtpMaxLinks);
    return {};
}

int _kqFtpLocalItem::readWhole(QByteArray& content, qint64 limit) const {
    content.clear();
    if (outcome != Outcome::found) return error ? error : ELOOP;
    const int descriptor = kqPlatform::openRegularFileAt(folder, name.constData(), O_RDONLY | O_NOFOLLOW);
    if (descriptor < 0) return errno;
    constexpr qsizetype block = 65536;
    int failure = 0;
    while (failure == 0) {
        const qsizetype had = content.size();
        content.resize(had + block);
        const ssize_t got = ::read(descriptor, content.data() + had, size_t(block));
        content.resize(had + std::max<qsizetype>(got, 0));
        if (got == 0) break;
        if (got < 0 && errno != EINTR) failure = errno;
        if (content.size() > limit) failure = EFBIG;
    }
    ::close(descriptor);
    return failure;
}

_kqFtpLocalRoot::_kqFtpLocalRoot(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    root = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error = errno;
        return;
    }
    if (char* real = ::realpath(path.constData(), nullptr)) {
        realPath = real;
        std::free(real);
    }
}

_kqFtpLocalRoot::~_kqFtpLocalRoot() {
    if (root >= 0) ::close(root);
}

_kqFtpLocalItem _kqFtpLocalRoot::lookUp(std::span<const int> folders, const QByteArray& path) const {
    _kqFtpLocalItem item;
    if (folders.empty()) {
        item.error = EBADF;
        return item;
    }
    FolderChain chain(folders);
    std::vector<QByteArray> pending;
    pushParts(pending, path);
    resolve(chain, std::move(pending), realPath, item);
    return item;
}
