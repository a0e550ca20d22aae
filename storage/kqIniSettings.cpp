#include "kqIniSettings.h"

#include "kqFilePathText.h"
#include "kqIniText.h"
#include "kqTempFile.h"

namespace {

bool isHiddenGroup(const QString& name) { return name == u"Modified" || name == u"CommonData"; }

}  // namespace

_iniSettings::_iniSettings(const QString& filePath, const QString& text, const QString& user, const QString& program)
    : filePath(filePath), text(text), user(user), program(program), workingCopyFolder(kqTempFolder()) {
    workingCopyName = QString(user).remove(u' ') + u'_' + fileNameOfPath(toBackslashes(filePath));
    readPath = workingCopyFolder + u'/' + workingCopyName;
}

_iniSettings::~_iniSettings() { close(); }

_iniSettings::KeyPath _iniSettings::resolve(const QString& key) {
    return resolve(key.left(kqIniGroup::keyCapacity).toLatin1());
}

// Each part before a "\" (or "/") at index 1 or later names a group; a key that begins
// with "\" is not split further.
_iniSettings::KeyPath _iniSettings::resolve(QByteArray key) {
    key.replace('/', '\\');
    kqIniGroup* group = current;
    for (qsizetype separator = key.indexOf('\\'); separator >= 1; separator = key.indexOf('\\')) {
        group = &group->child(QString::fromLatin1(key.constData(), separator));
        key.remove(0, separator + 1);
    }
    return {group, key};
}

QVariant _iniSettings::value(const QString& key, const QVariant& defaultValue) {
    return valueAt(resolve(key), defaultValue);
}

QVariant _iniSettings::value(const _kqString8_allSize<100>& key, const QVariant& defaultValue) {
    return valueAt(resolve(QByteArray(key.chars, key.length)), defaultValue);
}

QVariant _iniSettings::valueAt(const KeyPath& path, const QVariant& defaultValue) {
    const QString* found = path.group->findValue(path.key);
    return found ? QVariant(*found) : defaultValue;
}

void _iniSettings::setValue(const QString& key, const QVariant& value) {
    const KeyPath path = resolve(key);
    path.group->setValue(path.key, value.toString());
}

void _iniSettings::remove(const QString& key) {
    const KeyPath path = resolve(key);
    path.group->removeKey(path.key);
}

void _iniSettings::removeGroup(const QString& name) { current->removeChild(name); }

void _iniSettings::beginGroup(const QString& name) { current = &current->child(name); }

void _iniSettings::endGroup(bool toRoot) {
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

QByteArray _iniSettings::writeIniText() const { return ::writeIniText(tree); }

kqIniSkippedLines _iniSettings::parseIniText(const QByteArray& content) {
    return ::parseIniText(tree, content, rawBytes);
}
