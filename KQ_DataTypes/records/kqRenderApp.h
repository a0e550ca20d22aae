#pragma once
// The application that renders a job and its renderer. Part of every job record.

#include "kqString.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>

namespace kqJ {

#pragma pack(push, 4)

struct _RenderAppBasic {
    qint16 version;  // major version of the render application
    qint16 renderConfigListID;  // the render config file; -1 after clearBasic
    quint8 executeType;  // whether and how the job is an execute job
    quint8 padding5;
    _kqString<25> name;
    _kqString<25> rendererName;
    _kqString<25> carriedText;
    _kqString<15> type;  // Comp, 3D, Archive or Execute
    _kqString<15> rendererVersion;
    _kqString8_allSize<15> versionMinor;  // always five characters once set

    _RenderAppBasic();

    // A 3D job of no application; the carried text stays.
    void clearBasic();

    // The first five characters, padded with "0" to five: "5" gives "50000".
    void setVersionMinor(const QString& text);

    // "major.minor[.more]" after every lower-case "v" is removed: 3.1.2 gives 3 and
    // "1.200"; without a dot only the major version changes.
    void setVersionBoth(QString text);

    // For a record taken from the wire: every text inside its capacity.
    void clampLengths();
};

#pragma pack(pop)

static_assert(sizeof(_RenderAppBasic) == 264);
static_assert(offsetof(_RenderAppBasic, renderConfigListID) == 2);
static_assert(offsetof(_RenderAppBasic, executeType) == 4);
static_assert(offsetof(_RenderAppBasic, name) == 6);
static_assert(offsetof(_RenderAppBasic, rendererName) == 62);
static_assert(offsetof(_RenderAppBasic, carriedText) == 118);
static_assert(offsetof(_RenderAppBasic, type) == 174);
static_assert(offsetof(_RenderAppBasic, rendererVersion) == 210);
static_assert(offsetof(_RenderAppBasic, versionMinor) == 246);

}  // namespace kqJ
