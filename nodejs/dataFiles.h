#pragma once
// DataFiles: the script object (module export `datafiles`) through which scripts reach
// the farm's data files. Its methods make the statistics and client-group objects, tell
// the installation's folders (found anew from KQ_ROOT at every call) and give the
// add-on's version.

#include "scriptClass.h"

namespace kqjs {

struct DataFiles : Wrapped {
    static constexpr ClassId classId = ClassId::dataFiles;
    static constexpr napi_type_tag tag = {0xb8cb'b73b'58ea'76d6ULL, 0x5c24'5a1a'e5f2'87e6ULL};

    // Registers the statistics and client-group classes first, then DataFiles.
    static void Init(Napi::Env env);
};

}  // namespace kqjs
