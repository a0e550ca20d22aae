/*
 * Keeps the engine's external-memory count in step with a record object's size: each report adds
 * the change since the last one, and the destructor subtracts the remainder.
 */
#include "recordObject.h"

namespace kqjs {

RecordObject::~RecordObject() {
    int64_t total = 0;
    if (reportedTo) napi_adjust_external_memory(reportedTo, -reportedBytes, &total);
}

void RecordObject::reportSize(Napi::Env env, int64_t bytes) {
    int64_t total = 0;
    if (napi_adjust_external_memory(env, bytes - reportedBytes, &total) != napi_ok) return;
    reportedTo = env;
    reportedBytes = bytes;
}

}  // namespace kqjs
