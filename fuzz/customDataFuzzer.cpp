// The custom-data block of a job's settings as it arrives from outside: every reader,
// then a rebuild from what was read.
#include "records/kqCustomData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto block = std::make_unique<kqJ::_CustomDataBlock>();
    std::memcpy(static_cast<void*>(block.get()), data, size < sizeof *block ? size : sizeof *block);

    QStringList names, values;
    block->customData_All(names, values);
    for (int i = -1; i <= block->customData_maxIDs(); ++i) {
        block->customData_NameByID(i);
        block->customData_StrByID(i);
    }
    block->customData_Str(QStringLiteral("UserInfo"));
    block->customData_AllAsString();
    block->customData_allValuesAsBlock_Uppercase();
    block->customData_sub(block->end, block->count, kqJ::cdmUtf16);

    block->customDataSet_Str(QStringLiteral("Renderer"), QStringLiteral("vray"));
    block->customDataSet_All(names, values);
    if (block->customData_maxIDs() > 0) block->customDataSet_StrByID(0, QString());
    return 0;
}
