// The key definitions of globalconfig.ini, made from the one key list, and the table's
// default texts.

#include "kqGlobalConfig.h"
#include "kqGlobalConfigKeyTable.h"
#include "kqGlobalConfigKeys.h"

#include "kqStringQt.h"

#include <QLocale>
#include <array>
#include <string_view>

namespace {

// decimalMark is a text key whose default is taken from the locale when the keys are defined.
enum class KeyKind { boolean, text, integer, floating, decimalMark };

// Only the fields of the definition's kind are set by the makers below; all others are zero or
// null.
struct KeyDefinition {
    std::string_view section;
    std::string_view key;
    KeyKind kind;
    const char* text;
    qint32 value;
    qint32 minimum;
    qint32 maximum;
    float floatValue;
    float floatMinimum;
    float floatMaximum;
};

constexpr KeyDefinition booleanKey(std::string_view section, std::string_view key, bool value) {
    return {section, key, KeyKind::boolean, nullptr, value, 0, 0, 0, 0, 0};
}
constexpr KeyDefinition integerKey(std::string_view section, std::string_view key, qint32 value, qint32 minimum, qint32 maximum) {
    return {section, key, KeyKind::integer, nullptr, value, minimum, maximum, 0, 0, 0};
}
constexpr KeyDefinition floatingKey(std::string_view section, std::string_view key, float value, float minimum, float maximum) {
    return {section, key, KeyKind::floating, nullptr, 0, 0, 0, value, minimum, maximum};
}
constexpr KeyDefinition textKey(std::string_view section, std::string_view key, const char* value) {
    return {section, key, KeyKind::text, value, 0, 0, 0, 0, 0, 0};
}
// The default is the decimal mark of the user's locale.
constexpr KeyDefinition decimalMarkKey(std::string_view section, std::string_view key) {
    return {section, key, KeyKind::decimalMark, nullptr, 0, 0, 0, 0, 0, 0};
}

// Each list entry (kind, section, key, extra values) becomes kindKey("section", "key", extra
// values). For example, (integer, S, K, 5, 0, 9) becomes integerKey("S", "K", 5, 0, 9). __VA_OPT__
// drops the comma for a decimalMark entry, which has no extra values.
#define KQ_GLOBAL_CONFIG_KEY_DEFINITION(kind, section, key, ...) kind##Key(#section, #key __VA_OPT__(, ) __VA_ARGS__),
constexpr KeyDefinition keyDefinitions[] = {KQ_GLOBAL_CONFIG_KEYS(KQ_GLOBAL_CONFIG_KEY_DEFINITION)};
#undef KQ_GLOBAL_CONFIG_KEY_DEFINITION

// The definitions and the name list come from the same key list. A count mismatch stops the build,
// so index i names the same key in both.
static_assert(std::size(keyDefinitions) == std::size(kqGlobalConfigKeyNames));

// The name is appended with its length, so it need not be zero-terminated and is cut by append at
// the fixed string's capacity.
_kqString8_allSize<100> fixedName(std::string_view name) {
    _kqString8_allSize<100> fixed;
    return fixed.append(name.data(), int(name.size()));
}

// The section and key of each definition as fixed strings, made once for every table.
struct DefinedNames {
    _kqString8_allSize<100> section, key;
};
using AllDefinedNames = std::array<DefinedNames, std::size(keyDefinitions)>;

// The static is built on the first call only; C++ makes that first initialisation run once even
// with several threads.
const AllDefinedNames& definedNames() {
    static const AllDefinedNames names = [] {
        AllDefinedNames made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = {fixedName(keyDefinitions[i].section), fixedName(keyDefinitions[i].key)};
        return made;
    }();
    return names;
}

}  // namespace

// A linear search by key name alone: the section is not compared, and the first text definition
// with a matching key wins. Keys of other kinds are passed over, which gives null for them.
const char* kqGlobalConfigDefaultText(kqConfigName key) {
    for (const KeyDefinition& definition : keyDefinitions)
        if (definition.kind == KeyKind::text && key.matches(definition.key)) return definition.text;
    return nullptr;
}

_kqString<200> kqLocalDecimalMark() {
    const QString mark = QLocale().decimalPoint();
    // The farm's programs keep the mark as one 8-bit character; a mark outside Latin-1
    // would turn into another character, so "." stands in for it.
    if (mark.isEmpty() || mark.at(0).unicode() > 255) return _kqString<200>(".");
    // Only the first character of a longer mark is kept.
    return _kqString<200>(mark.left(1));
}

// Keys are added in list order, so parameter slots follow the list.
void _globalConfig::defineGlobalConfigKeys(_kqLogSink* sink) {
    logSink = sink;
    const AllDefinedNames& names = definedNames();
    for (size_t i = 0; i < std::size(keyDefinitions); ++i) {
        const KeyDefinition& definition = keyDefinitions[i];
        const auto& [section, key] = names[i];
        switch (definition.kind) {
        // The boolean default is held in the integer field, so any nonzero value gives true.
        case KeyKind::boolean: addBool(definition.value != 0, section, key); break;
        case KeyKind::integer: addInt(definition.value, definition.minimum, definition.maximum, section, key); break;
        case KeyKind::floating:
            addFloat(definition.floatValue, definition.floatMinimum, definition.floatMaximum, section, key);
            break;
        case KeyKind::text: addString(definition.text, section, key); break;
        // The mark is read from the locale now, so a later locale change does not move this
        // default.
        case KeyKind::decimalMark: addString(kqLocalDecimalMark(), section, key); break;
        }
    }
}
