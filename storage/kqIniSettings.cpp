/*
 * Maps key paths onto the in-memory tree of groups and keeps the current group that the tree calls
 * start from. A key is first copied into a stack buffer as Latin-1 bytes, with "/" turned into "\"
 * and the key cut at keyCapacity. walkGroups then splits it at each "\" and steps down from the
 * current group. resolve steps with child(), which creates missing groups, so value, setValue and
 * remove always reach a group; find steps with findChild and yields null at the first missing one.
 */
#include "kqIniSettings.h"

#include "kqFilePathText.h"
#include "kqIniText.h"
#include "kqTempFile.h"

#include <algorithm>
#include <array>

namespace {

// Compared with exact case; childGroups leaves these two names out.
bool isHiddenGroup(const QString& name) { return name == u"Modified" || name == u"CommonData"; }

// A key path in the form the store resolves: Latin-1 bytes on the stack.
using PathBytes = std::array<char, kqIniGroup::keyCapacity>;

char latin1Byte(char byte) { return byte; }
char latin1Byte(QChar unit) { return kqIniGroup::keyByte(unit.unicode()); }

// The key's first keyCapacity units as Latin-1 bytes, "/" taken as "\".
template <class Key>  // QStringView or QByteArrayView
QByteArrayView storedPath(Key key, PathBytes& bytes) {
    // A key longer than the buffer is cut silently, not refused.
    const qsizetype size = std::min<qsizetype>(key.size(), qsizetype(bytes.size()));
    std::transform(key.begin(), key.begin() + size, bytes.begin(), [](auto unit) {
        const char byte = latin1Byte(unit);
        return byte == '/' ? '\\' : byte;
    });
    return QByteArrayView(bytes.data(), size);
}

QByteArrayView storedPath(const _kqString8_allSize<100>& key, PathBytes& bytes) {
    return storedPath(QByteArrayView(key.chars, key.length), bytes);
}

// Each part of the path before a "\" at index 1 or later names a group, which step finds
// (null: there is none); a key that begins with "\" is not split further. The path is
// left at the key.
template <class Group, class Step>
Group* walkGroups(Group* group, QByteArrayView& path, Step step) {
    // Only a separator at index 1 or later splits: for "a\b\c" the groups a and b are stepped into
    // and "c" stays as the key, while "\x\y" is kept whole as a key. The loop also stops once step
    // gives null.
    for (qsizetype separator = path.indexOf('\\'); group && separator >= 1; separator = path.indexOf('\\')) {
        group = step(*group, QLatin1StringView(path.first(separator)));
        path = path.sliced(separator + 1);
    }
    return group;
}

}  // namespace

_kqString8_allSize<100> kqIniNumberedKey(std::string_view name, int number, int width) {
    char digits[12];
    int length = 0;
    // Digits come out lowest first and are reversed below; the length test makes 0 give "0", and a
    // negative number is taken as 0.
    for (unsigned rest = unsigned(std::max(number, 0)); length == 0 || rest > 0; rest /= 10)
        digits[length++] = char('0' + rest % 10);
    std::reverse(digits, digits + length);
    _kqString8_allSize<100> key;
    key.append(name.data(), int(name.size()));
    // Zeros fill up to width: "sc", 12, 3 gives "sc012"; a width at or below the digit count adds
    // none.
    for (int pad = width - length; pad > 0; --pad) key.append("0", 1);
    return key.append(digits, length);
}

_iniSettings::_iniSettings(const QString& filePath, const QString& text, const QString& user, const QString& program)
    : filePath(filePath), text(text), user(user), program(program), workingCopyFolder(kqTempFolder()) {
    // Spaces are dropped from the user name, so user "a b" and file "x.ini" give "ab_x.ini" in the
    // temporary folder.
    workingCopyName = QString(user).remove(u' ') + u'_' + fileNameOfPath(toBackslashes(filePath));
    readPath = workingCopyFolder + u'/' + workingCopyName;
}

_iniSettings::~_iniSettings() { close(); }

_iniSettings::KeyPath _iniSettings::resolve(QByteArrayView path) {
    // The returned key is a view into the caller's path bytes, so those bytes must outlive the
    // KeyPath; each caller keeps them on its own stack.
    kqIniGroup* group =
        walkGroups(current, path, [](kqIniGroup& parent, QLatin1StringView name) { return &parent.child(name); });
    return {group, path};
}

const QString* _iniSettings::find(const _kqString8_allSize<100>& key) const {
    PathBytes bytes;
    QByteArrayView path = storedPath(key, bytes);
    // The explicit const Group keeps this walk on findChild, which creates nothing.
    const kqIniGroup* group = walkGroups<const kqIniGroup>(
        current, path, [](const kqIniGroup& parent, QLatin1StringView name) { return parent.findChild(name); });
    return group ? group->findValue(path) : nullptr;
}

QVariant _iniSettings::value(const QString& key, const QVariant& defaultValue) {
    PathBytes bytes;
    return valueAt(resolve(storedPath(QStringView(key), bytes)), defaultValue);
}

QVariant _iniSettings::value(const _kqString8_allSize<100>& key, const QVariant& defaultValue) {
    PathBytes bytes;
    return valueAt(resolve(storedPath(key, bytes)), defaultValue);
}

QVariant _iniSettings::valueAt(const KeyPath& path, const QVariant& defaultValue) {
    const QString* found = path.group->findValue(path.key);
    return found ? QVariant(*found) : defaultValue;
}

void _iniSettings::setValue(const QString& key, const QVariant& value) {
    PathBytes bytes;
    const KeyPath path = resolve(storedPath(QStringView(key), bytes));
    path.group->setValue(path.key, value.toString());
}

void _iniSettings::setValue(const _kqString8_allSize<100>& key, const QVariant& value) {
    PathBytes bytes;
    const KeyPath path = resolve(storedPath(key, bytes));
    path.group->setValue(path.key, value.toString());
}

void _iniSettings::remove(const QString& key) {
    PathBytes bytes;
    const KeyPath path = resolve(storedPath(QStringView(key), bytes));
    path.group->removeKey(path.key);
}

void _iniSettings::removeGroup(const QString& name) { current->removeChild(name); }

void _iniSettings::beginGroup(const QString& name) { current = &current->child(name); }

void _iniSettings::endGroup(bool toRoot) {
    // The root has no parent, so endGroup called at the root stays there.
    if (toRoot || !current->parent())
        current = &tree;
    else
        current = current->parent();
}

QStringList _iniSettings::childGroups() const {
    QStringList names;
    for (const auto& [name, child] : current->children())
        if (!isHiddenGroup(name)) names.append(name);
    return names;
}

void _iniSettings::clear() {
    tree.clear();
    current = &tree;
    commonDataDirty = true;
    commonEntries.clear();
    commonDataChanged = true;
}

// The free functions are named with :: so these calls do not resolve to the members of the same
// name.
QByteArray _iniSettings::writeIniText() const { return ::writeIniText(tree); }

kqIniSkippedLines _iniSettings::parseIniText(const QByteArray& content) {
    return ::parseIniText(tree, content, rawBytes);
}
