#pragma once
// What loading the add-on does: every script class registered in a fixed order, then the
// constant objects and the factory functions on the exports.

#include <napi.h>

namespace kqjs {

Napi::Object registerModule(Napi::Env env, Napi::Object exports);

}  // namespace kqjs
