#pragma once
// The job data folder as the mirror reads it. Every name is looked up relative to an
// open folder, and a symbolic link is followed only while it stays inside the job data
// folder: a link whose target lies outside it (an absolute target elsewhere, or a ".."
// above the job data folder, at any link of a chain) is not followed, as the mirror
// would publish what lies there. The number of links one lookup follows is bounded.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <span>
#include <sys/stat.h>

// Links one lookup follows at most (the system's own bound).
constexpr int kqFtpMaxLinks = 40;

// What a lookup found.
struct _kqFtpLocalItem {
    enum class Outcome { found, outside, tooManyLinks, failed };
    Outcome outcome = Outcome::failed;
    int error = 0;        // failed: the errno
    struct stat info {};  // found: what it is (never a link)
    int folder = -1;      // found: the folder that holds it, open; closed with the item
    QByteArray name;      // found: its name in that folder ("." for that folder itself)

    _kqFtpLocalItem() = default;
    _kqFtpLocalItem(_kqFtpLocalItem&& other) noexcept;
    _kqFtpLocalItem& operator=(_kqFtpLocalItem&&) = delete;
    ~_kqFtpLocalItem();

    // Nothing is there: a link that leads nowhere, a file removed meanwhile.
    bool leadsNowhere() const { return outcome == Outcome::failed && (error == ENOENT || error == ENOTDIR); }
    // Why a link was not followed ("it leads outside the job data folder"), or nothing.
    QString linkRefusal() const;
    // Reads what was found, when it is a regular file (not through a link put there
    // since), whole into `content`: 0, or the errno (EFBIG when it holds more than
    // `limit` bytes).
    int readWhole(QByteArray& content, qint64 limit) const;
};

class _kqFtpLocalRoot {
public:
    // Opens the job data folder; a link at the folder itself is followed.
    explicit _kqFtpLocalRoot(const QString& folder);
    ~_kqFtpLocalRoot();
    _kqFtpLocalRoot(const _kqFtpLocalRoot&) = delete;
    _kqFtpLocalRoot& operator=(const _kqFtpLocalRoot&) = delete;

    bool isOpen() const { return root >= 0; }
    int openError() const { return error; }
    int descriptor() const { return root; }

    // What `path` ("/"-joined, relative to the folder the last of `folders` is) names.
    // `folders` are open descriptors of the folders from the job data folder down to
    // that one, as a walk through the tree holds them; a ".." leaves them one by one.
    _kqFtpLocalItem lookUp(std::span<const int> folders, const QByteArray& path) const;
    // What `path`, relative to the job data folder, names.
    _kqFtpLocalItem lookUp(const QByteArray& path) const { return lookUp(std::span<const int>(&root, 1), path); }

private:
    int root = -1;
    int error = 0;
    QByteArray realPath;  // the folder's path with no link in it: what absolute targets must begin with
};
