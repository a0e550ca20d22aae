#pragma once
// The farm's client groups: named sets of render clients, kept in an INI file with one
// section per group whose key "Members" lists the client names ("pc1; pc2"). Group 0
// is the built-in "ALL" that holds every client. Older files marked the members with a
// string of "1"/"0" flags per client index under the key "Assigned"; they are still read.
//
// Sections that other programs keep as presets (names ending in "hasPresetOwn",
// "ConfigPresets", ...) are never written from the list: a save keeps them as the file
// has them.

#include "kqString.h"
#include "kqTime.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

struct _ClientGroup {
    static constexpr int clientCount = 1500;
    static constexpr int flagCount = clientCount + 30;  // then the cloud connectors

    _kqString<25> name;
    std::array<quint8, flagCount> memberFlags{};  // 1 = member; from "Assigned", and for "ALL"
    QList<_kqString8_allSize<50>> members;        // copies share it until one changes

    // Empty name and member list; the client flags 0 (the connector flags stay).
    void clear();
    void setName(const _kqString<25>& newName) { name = newName; }

    // Lower-cased; appended unless a member of the same bytes exists.
    void addClient(_kqString8_allSize<50> clientName);
    // Lower-cased; removes the first member of the same bytes.
    void removeClient(_kqString8_allSize<50> clientName);
    // Nothing for an index outside the member list.
    void removeClientbyID(const int& index);
    // A negative index gives the first member; one past the end an empty name.
    _kqString8_allSize<50> getClientName(const int& index) const;
    int count() const { return int(members.size()); }
};

struct _ClientGroupList {
    static constexpr int groupCapacity = 40;
    static constexpr int savedVersion = 810;

    _kqTime fileTime;   // the file's modification time at the last load or save
    _kqTime loadStamp;  // the stamp given to the last load
    std::vector<_ClientGroup> groups = std::vector<_ClientGroup>(groupCapacity);
    qint16 count = 0;  // groups in use, "ALL" included
    QString errorText;

    // Reads the file unless it is unchanged since the last load or save. A missing file
    // gives only "ALL". Groups follow the section names' order, not the file's.
    bool loadFromFile(const QString& path);

    // Writes groups 1 to count - 1 with their members; with count 0 deletes the file.
    bool saveToFile(const QString& path);

    // A copy of the group, the index clamped to 0..39.
    _ClientGroup clientGroup(const int& index) const;
    // Stores the group at index 1..38; any other index is ignored.
    void clientGroupSet(const int& index, const _ClientGroup& group);

private:
    bool load(const QString& path, const _kqTime& stamp);
    bool save(const QString& path, const QString& text, const QString& user, const QString& program);
};

// Whether a group or section name ends in one of the preset names (ASCII case ignored).
bool isClientGroupPreset(const QString& name);
