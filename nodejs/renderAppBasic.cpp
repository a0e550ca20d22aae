/*
 * Exposes the render-application record to scripts as RenderAppBasic. Seven fields go through the
 * shared PropertyRow accessors, and four methods reach the record through recordOf and call its
 * own version and clearing routines. A compile-time check ensures the property table fits inside
 * _RenderAppBasic.
 */
#include "renderAppBasic.h"

#include "recordProperties.h"
#include "scriptValues.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;
using kqJ::_RenderAppBasic;

// Text capacities of 25 and 15 count characters. The int32 rows refuse non-integers, while
// renderConfigListID, a number row, takes any number through toInt32 and keeps 16 bits;
// executeType keeps the low 8 bits.
constexpr std::array<PropertyRow, 7> properties = {{
    {"version", K::int16, offsetof(_RenderAppBasic, version), 0, A::int32, "version expects Int32 "},
    {"name", K::wideText, offsetof(_RenderAppBasic, name), 25, A::string,
     "name expects String (Name of the render application (Maya, Nuke))"},
    {"rendererName", K::wideText, offsetof(_RenderAppBasic, rendererName), 25, A::string,
     "renderername expects String (Name of the renderer (Vray, Arnold))"},
    {"type", K::wideText, offsetof(_RenderAppBasic, type), 15, A::string,
     "type expects String (Comp, 3D, Archive or Execute)"},
    {"rendererVersion", K::wideText, offsetof(_RenderAppBasic, rendererVersion), 15, A::string,
     "rendererversion expects String (Version of the renderer)"},
    {"renderConfigListID", K::int16, offsetof(_RenderAppBasic, renderConfigListID), 0, A::number,
     "renderConfigListID expects Number (ID of the render config file)"},
    {"executeType", K::uint8, offsetof(_RenderAppBasic, executeType), 0, A::int32,
     "executetype expects Int32 (Sets if this is an execute job and if, which type of execute job)"},
}};
static_assert(fieldsFit(properties, sizeof(_RenderAppBasic)));

_RenderAppBasic& renderAppOf(const Napi::CallbackInfo& info) {
    // Reinterprets the bytes that recordOf gives for the receiver as the render-application
    // record.
    return *reinterpret_cast<_RenderAppBasic*>(recordOf<RenderAppBasic>(info));
}

// The minor version for lists: without dots and trailing zeros, one character at least.
napi_value versionMinorDisplay(const Napi::CallbackInfo& info) {
    const auto& minor = renderAppOf(info).versionMinor;
    std::string shown;
    // The loop stops at the smaller of the stored length and the capacity, and drops dots. "1.50"
    // gives "150", and trailing zeros then go, leaving "15"; "0.00" ends as "0" because one
    // character is always kept.
    for (int i = 0; i < std::min<int>(minor.length, minor.capacity); ++i)
        if (minor.chars[i] != '.') shown += minor.chars[i];
    while (shown.size() > 1 && shown.back() == '0') shown.pop_back();
    // fromLatin1 maps each byte to one character.
    return scriptText(info.Env(), QString::fromLatin1(shown.data(), qsizetype(shown.size())));
}

napi_value setVersionMinor(const Napi::CallbackInfo& info) {
    _RenderAppBasic& record = renderAppOf(info);
    if (!info[0].IsString()) throw Napi::Error::New(info.Env(), "setVersionMinor expects String (version)");
    // The record's own setter receives the decoded text and does the rest.
    record.setVersionMinor(decodedTextOf(info[0]));
    return nullptr;
}

napi_value setVersionBoth(const Napi::CallbackInfo& info) {
    _RenderAppBasic& record = renderAppOf(info);
    if (!info[0].IsString()) throw Napi::Error::New(info.Env(), "setVersionBoth expects String (major.minor)");
    record.setVersionBoth(decodedTextOf(info[0]));
    return nullptr;
}

napi_value clearBasic(const Napi::CallbackInfo& info) {
    renderAppOf(info).clearBasic();
    return nullptr;
}

}  // namespace

void RenderAppBasic::Init(Napi::Env env) {
    defineClass(env, {
        classId, "RenderAppBasic", constructRecordObject<RenderAppBasic>, &tag,
        {{"versionMinorDisplay", callback<versionMinorDisplay>},
         {"setVersionMinor", callback<setVersionMinor>},
         {"setVersionBoth", callback<setVersionBoth>},
         {"clearBasic", callback<clearBasic>}},
        propertiesOf<RenderAppBasic>(properties),
    });
}

}  // namespace kqjs
