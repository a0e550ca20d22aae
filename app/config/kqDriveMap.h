#pragma once
// The drive maps of the global configuration: for each of five groups of the farm's
// programs, the network shares and the drive letters they are mapped to. Each entry is
// kept in globalconfig.ini as one line of "~"-separated fields (an older form used "@").

#include "kqString.h"

#include <QString>
#include <QtGlobal>

// One of the two optional blocks of a drive-map entry. A block's text is not written to
// the file while its textKeptOut flag is set.
struct _driveMapBlock {
    bool enabled = false;
    bool textKeptOut = false;
    bool extra = false;
    _kqString8_allSize<50> text;
    quint8 number = 0;
};

struct _driveMapEntry {
    _kqString8_allSize<100> sharePath;
    _kqString8_allSize<100> secondPath;
    char driveLetter = 0;  // 0: none
    bool active = false;
    bool option = false;
    _driveMapBlock blocks[2];

    // Empties the share path, the second path and both block texts.
    void clear();

    bool inUse() const { return sharePath.hasData() || secondPath.hasData(); }

    // Fills the fields a line of the file holds; fields the line lacks keep their values.
    void fromLine(const QString& line);

    // The entry as the file holds it: share path, second path, drive letter, option and
    // active, then block 1 when a block is enabled and block 2 when it is enabled; every
    // field followed by "~".
    QString toLine() const;

    // Empties the text of each block whose text is kept out of the file.
    void dropKeptOutTexts();
};

struct _driveMap {
    static constexpr int entryCount = 19;

    _driveMapEntry entries[entryCount];
    _kqString8_allSize<100> user;      // only read from older files
    _kqString8_allSize<100> password;  // only read from older files
    bool serverConnect = true;

    _driveMap() { reset(); }

    // Before every load: serverConnect on; every entry without share path and block texts,
    // drive letter "A", inactive, both blocks disabled with their texts kept out. Second
    // paths, block numbers, user and password stay.
    void reset();
};

// The INI groups of the five drive maps, in the configuration's order.
constexpr int kqDriveMapCount = 5;
extern const char* const kqDriveMapGroups[kqDriveMapCount];
