#pragma once
// Constant objects: how an enumeration of the farm reaches scripts. A plain object maps
// every constant's name to its number and carries `properties`, a back table from each
// number to {name, value[, description]}. Keys go in, in this order: the constants, a
// total (the number of listed rows, a key only), `properties`, and constants added after
// the build. Nothing keeps or reads the objects afterwards; scripts may change them.

#include <napi.h>

#include <cstdint>
#include <initializer_list>

namespace kqjs {

// A row of a listed table. The description is the text between the double quotes that
// the farm stores around it (a trailing backslash and zero included where it has them);
// scripts get it with the quotes.
struct ConstantRow {
    const char* name;
    int32_t value;
    const char* description;
};

// A listed table: every row with its description, then the total (when named).
Napi::Object listedConstants(Napi::Env env, std::initializer_list<ConstantRow> rows,
                             const char* totalName = nullptr);

// The names numbered 0, step, 2 x step, ... in the order given; no descriptions.
Napi::Object constantSequence(Napi::Env env, int32_t step, std::initializer_list<const char*> names);

// The names numbered 1, 2, 4, ... (single bits) in the order given, at most 30 of them; no
// descriptions.
Napi::Object constantFlags(Napi::Env env, std::initializer_list<const char*> names);

// A constant added after the build: its key after `properties`, its entry in the back table.
void addConstant(Napi::Object constants, const char* name, int32_t value);

// The five constant objects of the module's exports: KQCommand, ServerCommand, _dataIDs,
// _sortIDs, _filterIDs, in this order.
void exportConstants(Napi::Env env, Napi::Object exports);

}  // namespace kqjs
