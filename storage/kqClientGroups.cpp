/*
 * Loads and saves the farm's client groups in an INI file and edits the member list of one group.
 * load always rebuilds group 0, "ALL", with every client flag set, then fills slots 1 onward from
 * sections that hold "Members" or "Assigned". save removes the non-preset sections and writes
 * "Members" for groups 1 to count - 1. fileTime and loadStamp together let load skip an unchanged
 * file.
 */
#include "kqClientGroups.h"

#include "kqFileHelpers.h"
#include "kqIniSettings.h"
#include "kqStringQt.h"
#include "records/kqClientNameList.h"

#include <algorithm>

namespace {

// These are the suffixes isClientGroupPreset looks for. A section ending in one of them is neither
// removed nor written by save.
const char* const presetNames[] = {"hasPresetOwn",        "ConfigPresets",  "hasPresetWorkstations",
                                   "hasPresetRenderfarm", "hasPresetCloud", "hasPresetMix"};

// The low byte of each character, as the farm's programs keep client names.
_kqString8_allSize<50> lowBytes(const _kqString<50>& wide) {
    _kqString8_allSize<50> name;
    // Only the low byte of each UTF-16 unit is kept, and names are not lowered: U+0141 becomes
    // 0x41.
    for (int i = 0; i < wide.length; ++i) {
        const char byte = char(wide.units[i] & 0xFF);
        name.append(&byte, 1);
    }
    return name;
}

QString joinedMembers(const _ClientGroup& group) {
    QStringList names;
    // Only the first clientCount members are joined, and empty names are skipped, so "pc1", "",
    // "pc2" gives "pc1; pc2".
    for (const _kqString8_allSize<50>& member : group.members.mid(0, _ClientGroup::clientCount))
        if (member.hasData()) names.append(member.toQString());
    return names.join(QStringLiteral("; "));
}

}  // namespace

bool isClientGroupPreset(const QString& name) {
    const _kqString<100> fixed(name);
    return std::any_of(std::begin(presetNames), std::end(presetNames), [&](const char* preset) { return fixed.endsWith(preset); });
}

void _ClientGroup::clear() {
    name.clear();
    std::fill_n(memberFlags.begin(), clientCount, quint8(0));
    members.clear();
}

void _ClientGroup::addClient(_kqString8_allSize<50> clientName) {
    clientName.makeLower();
    // The search runs from the back. Members read by load keep the file's case and are not
    // lowered.
    for (auto member = members.crbegin(); member != members.crend(); ++member)
        if (member->isEqualSameCase(clientName)) return;
    members.append(clientName);
}

void _ClientGroup::removeClient(_kqString8_allSize<50> clientName) {
    clientName.makeLower();
    for (qsizetype i = 0; i < members.size(); ++i)
        if (members[i].isEqualSameCase(clientName)) {
            members.removeAt(i);
            return;
        }
}

void _ClientGroup::removeClientbyID(const int& index) {
    if (index >= 0 && index < members.size()) members.removeAt(index);
}

_kqString8_allSize<50> _ClientGroup::getClientName(const int& index) const {
    // A negative index is clamped to 0, and an index at or past the end gives an empty name.
    const qsizetype at = qMax(index, 0);
    return at < members.size() ? members[at] : _kqString8_allSize<50>();
}

_ClientGroup _ClientGroupList::clientGroup(const int& index) const {
    return groups[size_t(qBound(0, index, groupCapacity - 1))];
}

void _ClientGroupList::clientGroupSet(const int& index, const _ClientGroup& group) {
    // count is not changed here, so a group stored at or beyond count is not saved until count
    // covers it.
    if (index >= 1 && index <= groupCapacity - 2) groups[size_t(index)] = group;
}

bool _ClientGroupList::loadFromFile(const QString& path) { return load(path, _kqTime()); }

bool _ClientGroupList::saveToFile(const QString& path) {
    return save(path, QStringLiteral("unknown"), QStringLiteral("Python"), QString());
}

bool _ClientGroupList::load(const QString& path, const _kqTime& stamp) {
    errorText.clear();
    _kqTime modified;
    const bool exists = kqFileExists(path, &modified, nullptr);
    // The reread is skipped only when the file exists, is not newer than at the last load or save,
    // and the stamp is not newer; a missing file always rebuilds "ALL".
    if (exists && fileTime >= modified && loadStamp >= stamp) return true;

    // Resetting count drops groups 1 onward until they are read again.
    count = 1;
    _ClientGroup& all = groups[0];
    all.name = "ALL";
    std::fill_n(all.memberFlags.begin(), _ClientGroup::clientCount, quint8(1));
    if (!exists) return true;

    _iniSettings ini(path, QString(), QString(), QString());
    // A failed open leaves only "ALL" and leaves fileTime unchanged, so the next load tries again.
    if (!ini.openForRead(0, true)) {
        errorText = ini.errorText();
        return false;
    }
    for (const QString& section : ini.childGroups()) {
        if (count == groupCapacity) break;
        ini.beginGroup(section);
        const QVariant assigned = ini.value(QStringLiteral("Assigned"));
        const QVariant memberText = ini.value(QStringLiteral("Members"));
        ini.endGroup(false);
        if (!memberText.isValid() && !assigned.isValid()) continue;  // not a group

        _ClientGroup& group = groups[size_t(count++)];
        // The slot may hold a group from an earlier load.
        group.clear();
        group.name = section;
        // "Members" wins when both keys are present.
        if (memberText.isValid()) {
            _ClientNameList names;
            names.setFromString(memberText.toString());
            for (const _kqString<50>& name : names.names) group.members.append(lowBytes(name));
        } else {
            // Character k sets flag k, and anything but '1' gives 0; for example, "101" marks
            // clients 0 and 2.
            const QString flags = assigned.toString().left(_ClientGroup::flagCount);
            for (qsizetype k = 0; k < flags.size(); ++k) group.memberFlags[size_t(k)] = flags[k] == u'1' ? 1 : 0;
        }
    }
    // These are recorded only after a complete read.
    fileTime = modified;
    loadStamp = stamp;
    return true;
}

bool _ClientGroupList::save(const QString& path, const QString& text, const QString& user, const QString& program) {
    errorText.clear();
    // Only a caller that sets count to 0 gets here, since load sets it to at least 1.
    if (count == 0) {
        kqDeleteFile(path);
        return true;
    }
    _iniSettings ini(path, text, user, program);
    if (!ini.openForWrite(5000, false)) {
        errorText = ini.errorText();
        return false;
    }
    // Sections of the file that are no groups, and groups the caller removed, go; the
    // presets of other programs stay as they are.
    for (const QString& section : ini.childGroups())
        if (!isClientGroupPreset(section)) ini.removeGroup(section);

    // This guards against a count above the capacity.
    const int used = qMin<int>(count, groupCapacity);
    for (int i = 1; i < used; ++i) {
        const _ClientGroup& group = groups[size_t(i)];
        const QString name = group.name.toQString();
        // A group named like a preset is skipped, so that section stays as the file has it.
        if (isClientGroupPreset(name)) continue;
        ini.beginGroup(name);
        ini.setValue(QStringLiteral("Members"), joinedMembers(group));
        ini.remove(QStringLiteral("Assigned"));
        ini.endGroup(false);
    }
    if (!ini.save(savedVersion, true)) {
        errorText = ini.errorText();
        return false;
    }
    // After a save the file's new time is recorded, so the next load with an unchanged stamp skips
    // the reread.
    kqFileExists(path, &fileTime, nullptr);
    return true;
}
