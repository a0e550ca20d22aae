#pragma once
// What a submission program passes to pLoadSceneFile.

#include "jobRecord0409.h"

#include <cstdint>

struct _SceneCall {
    // A wide fixed-capacity string of the host's capacity: a 16-bit length, a second
    // word, then the UTF-16 units. Only the length and the units are read.
    const uint16_t* scenePath;
    kqJ::_JobBasicsArray* jobs;
};

static_assert(sizeof(_SceneCall) == 16);
