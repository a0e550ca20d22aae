/*
 * Maps account names to user and group ids, builds POSIX ACLs that give those accounts full
 * access, and puts them on files and folders. When the file system has no ACL support, it sets the
 * equivalent permission bits instead. setFullAccessForAll fills a CAccessControlList, turns it
 * into an ACL with build, and applies it with CAccessAttributes::applyTo. The ACL belongs to the
 * list and is freed by the list's destructor or next build, so the list must outlive any
 * attributes made from it. kqCopyAccessRights copies owner, group and the ACL or mode of one file
 * onto an open descriptor.
 */
#include "kqAccessControl.h"

#include "kqFileHelpers.h"
#include "kqStringQt.h"

#include <acl/libacl.h>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This is the room for the strings that getpwnam_r and getgrnam_r fill in; an account whose entry
// does not fit is treated as missing.
constexpr size_t accountBufferBytes = 16384;

std::optional<unsigned> userId(const QByteArray& name) {
    std::vector<char> buffer(accountBufferBytes);
    passwd entry;
    passwd* found = nullptr;
    // A lookup error and a missing user both give nothing, because found stays null when no entry
    // matches.
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->pw_uid;
}

std::optional<unsigned> groupId(const QByteArray& name) {
    std::vector<char> buffer(accountBufferBytes);
    group entry;
    group* found = nullptr;
    if (getgrnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->gr_gid;
}

// The permission set starts empty and gets read, write and execute only with fullAccess. The
// qualifier is set only for named user and group entries. Any failing step gives false.
bool addEntry(acl_t* acl, acl_tag_t tag, const unsigned* qualifier, bool fullAccess) {
    acl_entry_t entry;
    acl_permset_t permissions;
    if (acl_create_entry(acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0) return false;
    if (qualifier && acl_set_qualifier(entry, qualifier) != 0) return false;
    if (acl_get_permset(entry, &permissions) != 0 || acl_clear_perms(permissions) != 0) return false;
    if (fullAccess)
        for (const acl_perm_t permission : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) acl_add_perm(permissions, permission);
    return acl_set_permset(entry, permissions) == 0;
}

// A copy of the ACL with no execute right in any entry: what a plain file gets.
acl_t withoutExecute(acl_t acl) {
    acl_t copy = acl_dup(acl);
    if (!copy) return nullptr;
    acl_entry_t entry;
    // acl_get_entry returns 1 while entries remain, so every entry of the copy is walked and the
    // ACL passed in is left as it was.
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(copy, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_permset_t permissions;
        if (acl_get_permset(entry, &permissions) == 0) {
            acl_delete_perm(permissions, ACL_EXECUTE);
            acl_set_permset(entry, permissions);
        }
    }
    return copy;
}

bool isUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The permission bits an ACL stands for, for a file system without ACLs.
bool setModeOf(const QByteArray& path, acl_t acl) {
    mode_t mode = 0;
    // A negative result, from an invalid ACL, changes nothing. Only the nine rwx bits are applied,
    // so setuid, setgid and sticky bits are cleared.
    if (acl_equiv_mode(acl, &mode) < 0) return false;
    return chmod(path.constData(), mode & 0777) == 0;
}

bool setFullAccessForAllAt(const QByteArray& nativePath) {
    CAccessControlList list;
    for (const char* account : {"EveryOne", "Administrators", "SYSTEM"}) list.add(QString::fromLatin1(account));
    const CAccessAttributes attributes(list.build());
    return attributes.applyTo(nativePath);
}

}  // namespace

// Three names map directly, without the account database. Any other name is looked up first as a
// user and then as a group, so a name that is both resolves to the user.
std::optional<kqAccount> lookupAccountSid(const QString& name) {
    if (name == QLatin1String("EveryOne")) return kqAccount{kqAccount::Kind::Everyone, 0};
    if (name == QLatin1String("Administrators")) return kqAccount{kqAccount::Kind::Group, 0};
    if (name == QLatin1String("SYSTEM")) return kqAccount{kqAccount::Kind::User, 0};
    const QByteArray local = name.toLocal8Bit();
    if (const std::optional<unsigned> user = userId(local)) return kqAccount{kqAccount::Kind::User, *user};
    if (const std::optional<unsigned> group = groupId(local)) return kqAccount{kqAccount::Kind::Group, *group};
    return std::nullopt;
}

CAccessControlList::~CAccessControlList() {
    if (acl) acl_free(acl);
}

// Duplicates are kept, and build gives each named account its own entry.
bool CAccessControlList::add(const QString& accountName) {
    if (accountName.isEmpty()) return false;
    const std::optional<kqAccount> account = lookupAccountSid(accountName);
    if (!account) return false;
    entries.push_back(*account);
    return true;
}

acl_t CAccessControlList::build() {
    if (acl) acl_free(acl);
    // The size covers the three base entries, the mask and one entry per account; acl_init takes
    // it as a hint.
    acl = acl_init(int(entries.size()) + 4);
    if (!acl) return nullptr;
    bool everyone = false;
    for (const kqAccount& account : entries) everyone |= account.kind == kqAccount::Kind::Everyone;
    // Without EveryOne, owner, owning group and others get entries with no rights, so only named
    // entries grant access.
    bool built = addEntry(&acl, ACL_USER_OBJ, nullptr, everyone) && addEntry(&acl, ACL_GROUP_OBJ, nullptr, everyone) &&
                 addEntry(&acl, ACL_OTHER, nullptr, everyone);
    bool named = false;
    // With EveryOne every account has full access already; named entries would add nothing.
    for (const kqAccount& account : entries) {
        if (everyone || account.kind == kqAccount::Kind::Everyone) continue;
        // The user of id 0 is skipped, but Administrators, the group of id 0, still gets a named
        // group entry. For example, the list {Administrators, SYSTEM} yields three empty base
        // entries, one group entry for gid 0, and a mask.
        if (account.kind == kqAccount::Kind::User && account.id == 0) continue;
        built = built && addEntry(&acl, account.kind == kqAccount::Kind::User ? ACL_USER : ACL_GROUP, &account.id, true);
        named = true;
    }
    // An ACL with named entries needs a mask entry to be valid; acl_calc_mask builds it from the
    // group-class rights.
    if (named) built = built && acl_calc_mask(&acl) == 0;
    // A partly built ACL is freed and null is returned; applyTo then gives false.
    if (!built) {
        acl_free(acl);
        acl = nullptr;
    }
    return acl;
}

bool CAccessAttributes::applyTo(const QByteArray& nativePath) const {
    struct stat info;
    if (!dacl || stat(nativePath.constData(), &info) != 0) return false;
    // A folder gets the access ACL first and then the same ACL as its default ACL. Without ACL
    // support it gets only the mode bits and no default ACL.
    if (S_ISDIR(info.st_mode)) {
        if (acl_set_file(nativePath.constData(), ACL_TYPE_ACCESS, dacl) != 0)
            return isUnsupported(errno) && setModeOf(nativePath, dacl);
        return acl_set_file(nativePath.constData(), ACL_TYPE_DEFAULT, dacl) == 0;
    }
    // The execute-free copy is freed here whatever the outcome.
    const acl_t fileAcl = withoutExecute(dacl);
    if (!fileAcl) return false;
    bool applied = acl_set_file(nativePath.constData(), ACL_TYPE_ACCESS, fileAcl) == 0;
    if (!applied && isUnsupported(errno)) applied = setModeOf(nativePath, fileAcl);
    acl_free(fileAcl);
    return applied;
}

bool setFullAccessForAll(const char* path8) {
    if (!path8) return false;
    return setFullAccessForAllAt(kqNativeFileName(QString::fromLatin1(path8)));
}

void setFullAccessForAll(const _kqString<250>& path) {
    // The whole path: a path cut short would name another file.
    setFullAccessForAllAt(kqNativeFileName(path.toQString()));
}

// Changing the owner needs privilege, so when that fails only the group is changed, and the result
// of that call is ignored.
void kqCopyAccessRights(const QByteArray& fromNativePath, int toFd) {
    struct stat from;
    if (stat(fromNativePath.constData(), &from) != 0) return;
    if (fchown(toFd, from.st_uid, from.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = fchown(toFd, uid_t(-1), from.st_gid);
    }
    // If the access ACL can be neither read nor set, the mode bits are copied instead, including
    // setuid, setgid and sticky.
    if (const acl_t acl = acl_get_file(fromNativePath.constData(), ACL_TYPE_ACCESS)) {
        const bool copied = acl_set_fd(toFd, acl) == 0;
        acl_free(acl);
        if (copied) return;
    }
    fchmod(toFd, from.st_mode & 07777);
}
