// A benchmark-only add-on: one class of the script-class frame whose only accessor returns
// a fixed number. Reading it costs what crossing into native code through the frame costs
// (the receiver check included) with no record behind it: the floor for the add-on's
// getters in scriptViews.bench.js.

#include "scriptClass.h"

namespace {

struct Floor : kqjs::Wrapped {
    // The module registers this class alone: any slot of the frame's class table serves.
    static constexpr kqjs::ClassId classId = kqjs::ClassId::tcp;
    static constexpr napi_type_tag tag = {0x6b71'6265'6e63'685fULL, 0x6e61'7469'7665'666cULL};
};

napi_value getFixed(const Napi::CallbackInfo& info) {
    kqjs::receiver<Floor>(info);
    return Napi::Number::New(info.Env(), 42);
}

napi_value construct(const Napi::CallbackInfo& info) {
    kqjs::wrapInstance(info.Env(), Floor::classId, info.This().As<Napi::Object>(), new Floor);
    return info.This();
}

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
    exports.Set("NativeFloor", kqjs::defineClass(env, {
        Floor::classId, "NativeFloor", kqjs::callback<construct>, &Floor::tag, {},
        {{"fixed", kqjs::callback<getFixed>, nullptr}},
    }));
    return exports;
}

}  // namespace

NODE_API_MODULE(kqBenchNativeFloor, registerModule)
