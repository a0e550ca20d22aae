#pragma once
// The farm's client groups from scripts: ClientGroupList holds the whole client-group file
// (load, save, hand out and take back groups), ClientGroup one group with its name and
// member names. Groups handed out are copies; changes reach a list only through
// clientGroupSet.

#include "recordCopy.h"

#include "kqClientGroups.h"

namespace kqjs {

struct ClientGroupList : RecordCopy<_ClientGroupList> {
    static constexpr ClassId classId = ClassId::clientGroupList;
    static constexpr napi_type_tag tag = {0x5b94'aae8'd1c3'30e0ULL, 0xb101'4e48'785d'77e6ULL};
    static void Init(Napi::Env env);
};

struct ClientGroup : RecordCopy<_ClientGroup> {
    static constexpr ClassId classId = ClassId::clientGroup;
    static constexpr napi_type_tag tag = {0xc8bf'e936'1b0f'5121ULL, 0xdb73'af0f'67ab'c2b6ULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
