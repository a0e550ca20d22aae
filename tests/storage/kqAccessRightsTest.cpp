// Access rights for everyone (permission bits and default ACLs), and the temporary
// files of the INI store: private working copies and replacements that keep the
// rights of the file they replace.

#include "kqAccessControl.h"
#include "kqFileHelpers.h"
#include "kqStorageTestSupport.h"
#include "kqStringQt.h"
#include "kqTempFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests that setting full access for everyone gives files and folders the expected permission bits
// and default ACL, that an access list of named accounts becomes the exact ACL, and that the INI
// store's temporary files are private, uniquely named, removed on destruction, and inherit the ACL
// of a file they replace. modeOf and aclText read the result back through stat and libacl, and the
// AccessRights fixture gives every test its own temporary folder addressed by native paths.
mode_t modeOf(const QByteArray& path) {
    struct stat info;
    // Keeps the set-id and sticky bits along with the permissions, and returns all ones when stat
    // fails so a missing file never equals an expected mode.
    return stat(path.constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

QByteArray aclText(const QByteArray& path, acl_type_t type) {
    const acl_t acl = acl_get_file(path.constData(), type);
    if (!acl) return QByteArray("<none>");
    // With a comma separator, no prefix and no options, the entries come out as one line such as
    // "user::rwx,group::rwx,other::rwx"; both the text and the ACL are freed.
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    const QByteArray result(text);
    acl_free(text);
    acl_free(acl);
    return result;
}

class AccessRights : public ::testing::Test {
protected:
    QByteArray native(const QString& name) const { return QFile::encodeName(folder.filePath(name)); }
    QTemporaryDir folder;
};

}  // namespace

TEST(Accounts, wellKnownNamesAndSystemAccounts) {
    using Kind = kqAccount::Kind;
    const struct {
        const char* name;
        Kind kind;
        unsigned id;
    } known[] = {{"EveryOne", Kind::Everyone, 0}, {"Administrators", Kind::Group, 0}, {"SYSTEM", Kind::User, 0},
                 {"root", Kind::User, 0},         {"daemon", Kind::User, 1}};
    for (const auto& k : known) {
        const std::optional<kqAccount> account = lookupAccountSid(QLatin1String(k.name));
        ASSERT_TRUE(account) << k.name;
        EXPECT_EQ(account->kind, k.kind) << k.name;
        EXPECT_EQ(account->id, k.id) << k.name;
    }
    // Only the exact spelling "EveryOne" names everyone; lowercase is an unknown account.
    EXPECT_FALSE(lookupAccountSid(QStringLiteral("everyone"))) << "the well-known names are exact";
    EXPECT_FALSE(lookupAccountSid(QStringLiteral("no-such-account-42")));
    CAccessControlList list;
    // Both an empty name and an unknown name are refused without adding an entry.
    EXPECT_FALSE(list.add(QString()));
    EXPECT_FALSE(list.add(QStringLiteral("no-such-account-42")));
}

TEST_F(AccessRights, fullAccessForAllOnAFileAndAFolder) {
    writeWholeFile(folder.filePath(QStringLiteral("f.ini")), "x");
    ::chmod(native(QStringLiteral("f.ini")).constData(), 0600);
    EXPECT_TRUE(setFullAccessForAll(native(QStringLiteral("f.ini")).constData()));
    EXPECT_EQ(modeOf(native(QStringLiteral("f.ini"))), 0666) << "read and write for all, no execute on a file";

    // A folder: the same rights for what is created inside, whatever the umask.
    const QString sub = folder.filePath(QString::fromUtf8("geteilt ü"));
    ASSERT_TRUE(QDir().mkdir(sub));
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    // The path is given with backslashes and a non-ASCII name, and setFullAccessForAll still finds
    // the folder.
    setFullAccessForAll(_kqString<250>(QString(sub).replace(u'/', u'\\')));
    EXPECT_EQ(modeOf(QFile::encodeName(sub)), 0777);
    EXPECT_EQ(aclText(QFile::encodeName(sub), ACL_TYPE_DEFAULT), "user::rwx,group::rwx,other::rwx");
    // With a default ACL on the folder, the umask is not applied to files created inside, so umask
    // 022 still leaves the new file at 0666.
    const mode_t previousMask = ::umask(022);
    const int created = ::open(QFile::encodeName(sub + QStringLiteral("/new.ini")).constData(), O_CREAT | O_WRONLY, 0666);
    ::umask(previousMask);
    ASSERT_GE(created, 0);
    ::close(created);
    EXPECT_EQ(modeOf(QFile::encodeName(sub + QStringLiteral("/new.ini"))), 0666) << "inherited from the folder";
}

TEST_F(AccessRights, aListWithoutEveryoneNamesItsAccounts) {
    CAccessControlList list;
    ASSERT_TRUE(list.add(QStringLiteral("daemon")));
    ASSERT_TRUE(list.add(QStringLiteral("SYSTEM")));  // the system lets it through: no entry
    writeWholeFile(folder.filePath(QStringLiteral("f")), "x");
    ASSERT_TRUE(CAccessAttributes(list.build()).applyTo(native(QStringLiteral("f"))));
    // The owner, group and others get nothing and only daemon gets read and write, with a matching
    // mask.
    EXPECT_EQ(aclText(native(QStringLiteral("f")), ACL_TYPE_ACCESS), "user::---,user:daemon:rw-,group::---,mask::rw-,other::---");
}

TEST_F(AccessRights, aWorkingCopyIsPrivateAndGoesAway) {
    QByteArray path;
    {
        kqTempFile copy;
        ASSERT_TRUE(copy.create(QFile::encodeName(folder.path()), "user_groups.ini.", 0600));
        path = copy.path();
        EXPECT_TRUE(path.startsWith(QFile::encodeName(folder.path()) + "/user_groups.ini."));
        EXPECT_EQ(modeOf(path), 0600);
        kqTempFile second;
        ASSERT_TRUE(second.create(QFile::encodeName(folder.path()), "user_groups.ini.", 0600));
        EXPECT_NE(second.path(), path) << "a new name each time";
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
    kqTempFile nowhere;
    // A missing folder makes create fail, and error reports the errno of that failure.
    EXPECT_FALSE(nowhere.create(native(QStringLiteral("missing")), "x.", 0600));
    EXPECT_EQ(nowhere.error(), ENOENT);
}

TEST_F(AccessRights, aReplacementTakesTheRightsOfTheFileItReplaces) {
    const QByteArray target = native(QStringLiteral("groups.ini"));
    writeWholeFile(QFile::decodeName(target), "old");
    ::chmod(target.constData(), 0640);
    acl_t acl = acl_from_text("user::rw-,user:daemon:r--,group::r--,mask::r--,other::---");
    ASSERT_EQ(acl_set_file(target.constData(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);

    kqTempFile replacement;
    // The replacement is created with 0666, yet after the move the target carries the ACL of the
    // file it replaced.
    ASSERT_TRUE(replacement.create(QFile::encodeName(folder.path()), ".groups.ini.new.", 0666));
    ASSERT_TRUE(replacement.write(QByteArray("new")));
    ASSERT_TRUE(replacement.moveOver(target));
    EXPECT_EQ(readWholeFile(QFile::decodeName(target)), "new");
    EXPECT_EQ(aclText(target, ACL_TYPE_ACCESS), "user::rw-,user:daemon:r--,group::r--,mask::r--,other::---");
    // Hidden is needed because the temporary name starts with a dot; only the target is left in
    // the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"groups.ini"}));
}
