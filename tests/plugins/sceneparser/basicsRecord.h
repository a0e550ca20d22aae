#pragma once
// A job basics record of this build as a submission program makes one.

#include "jobRecord0409.h"

#include <memory>

inline std::unique_ptr<kqJ::_JobBasics0409> clearedBasics() {
    auto record = std::make_unique<kqJ::_JobBasics0409>();
    record->common.setStructureIDs();
    record->kqClearBasics();
    return record;
}
