// Entry of the add-on: registers module jsKQ.

#include "registration.h"

namespace {

Napi::Object registerJsKQ(Napi::Env env, Napi::Object exports) { return kqjs::registerModule(env, exports); }

}  // namespace

NODE_API_MODULE(jsKQ, registerJsKQ)
