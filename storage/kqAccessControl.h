#pragma once
// Access rights of files and folders shared by every account of a machine.
//
// The farm opens files and folders to everyone. Here that is done with permission
// bits (read and write for every account, and search on folders) and, on a folder,
// a default ACL, so that files and folders created inside inherit the same rights.
// On a file system without ACLs the permission bits are set alone.

#include "kqString.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/acl.h>
#include <vector>

struct kqAccount {
    enum class Kind { Everyone, User, Group };
    Kind kind;
    unsigned id;  // user or group id; 0 for Everyone
};

// "EveryOne": every account. "Administrators": the group of id 0, whatever the system
// calls it. "SYSTEM": the user of id 0. Any other name: the user of that name, else the
// group of that name. Nothing when there is no such account.
std::optional<kqAccount> lookupAccountSid(const QString& name);

// Accounts that get full access, in the order added.
class CAccessControlList {
public:
    CAccessControlList() = default;
    virtual ~CAccessControlList();
    CAccessControlList(const CAccessControlList&) = delete;
    CAccessControlList& operator=(const CAccessControlList&) = delete;

    // False for an empty name and for a name that is no account (then nothing is added).
    bool add(const QString& accountName);

    // The list as an access ACL (owned by the list, rebuilt by every call): with
    // EveryOne, read, write and execute for owner, owning group and others, which
    // covers every account; otherwise those entries without rights and one entry per
    // named user or group. The user of id 0 needs no entry: the system lets it through.
    acl_t build();

private:
    std::vector<kqAccount> entries;
    acl_t acl = nullptr;
};

// The rights an ACL stands for, put on a path: on a file the ACL without execute
// rights; on a folder the ACL, and the same ACL as the folder's default ACL.
class CAccessAttributes {
public:
    explicit CAccessAttributes(acl_t dacl) : dacl(dacl) {}
    virtual ~CAccessAttributes() = default;

    // False when the rights could not be set. Without ACL support on the file system,
    // the permission bits the ACL stands for are set instead.
    bool applyTo(const QByteArray& nativePath) const;

private:
    acl_t dacl;
};

// Gives EveryOne, Administrators and SYSTEM full access to the file or folder.
// An 8-bit path is taken as Latin-1 text.
bool setFullAccessForAll(const char* path8);
void setFullAccessForAll(const _kqString<250>& path);

// Gives an open file the owner, group and access rights (ACL, else permission bits)
// of the file at fromNativePath, as far as this process may set them.
void kqCopyAccessRights(const QByteArray& fromNativePath, int toFd);
