/*
 * Keeps the parameters in a fixed array, filled in the order they are added, and finds them by key
 * name through an open-addressing index that stores slot + 1 in each place. Reads and changes go
 * through find and then typed, which checks the type and logs through the optional sink. Getters
 * return references into the array or to constant fallbacks, and setters clamp numbers to the
 * ranges given when the parameter was added. remove compacts the array and rebuilds the index,
 * because it moves parameters to lower slots.
 */
#include "kqGlobalConfig.h"

#include "kqFileHelpers.h"
#include "kqInstallLayout.h"
#include "kqScrambledValue.h"
#include "kqStringQt.h"
#include "kqUnihex.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// Up to eight bytes of the name from `at` on, as one number.
quint64 eightBytes(std::string_view name, size_t at) {
    quint64 bytes = 0;
    // Fewer than eight bytes left from `at` fill only the first bytes and leave the rest zero;
    // `at` at or past the end gives 0. The bytes are taken in the machine's byte order.
    if (at + sizeof bytes <= name.size())
        std::memcpy(&bytes, name.data() + at, sizeof bytes);
    else if (at < name.size())
        std::memcpy(&bytes, name.data() + at, name.size() - at);
    return bytes;
}

// Where a name's probe sequence in the name index begins. The names are the program's own,
// not a file's, so a quick hash serves: the length and the first and last eight bytes,
// which tell the table's names apart (they share beginnings and end in numbers).
int firstIndexPlace(std::string_view name, int indexSize) {
    // For a name of eight bytes or fewer, the last eight are read from position 0, the same bytes
    // as the first; a 12-byte name reads bytes 4 to 11.
    const quint64 last = eightBytes(name, name.size() > 8 ? name.size() - 8 : 0);
    quint64 hash = eightBytes(name, 0) ^ ((last + name.size()) * 0x9E3779B97F4A7C15ull);
    // The mixing of splitmix64.
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    // Masking with indexSize − 1 yields a place in 0..indexSize − 1 only because the size is a
    // power of two, as the header asserts.
    return int((hash ^ (hash >> 31)) & quint64(indexSize - 1));
}

const char* typeWord(_globalConfigType type) {
    switch (type) {
    case gctBool: return " is not a boolean!";
    case gctText: return " is not a string!";
    case gctInt: return " is not an integer!";
    case gctFloat: return " is not a float!";
    }
    // Reached only for a type value outside the four cases; the message then ends right after the
    // name.
    return "";
}

}  // namespace

_globalConfig::_globalConfig() {
    // Before any file is read, the file and window logs take every level up to kqLogDetail, and
    // e-mail takes every level up to kqLogError.
    for (int level = 0; level < logLevelCount; ++level) logLevelFile[level] = logLevelUI[level] = level <= kqLogDetail;
    for (int level = 0; level < emailLogLevelCount; ++level) logLevelEmail[level] = level <= kqLogError;
}

void _globalConfig::log(int level, int flags, const QString& text) const {
    if (logSink) logSink->log(level, flags, text);
}

// ---- Adding

_globalConfigParam* _globalConfig::addSlot(_globalConfigType type, const _kqString8_allSize<100>& section,
                                           const _kqString8_allSize<100>& key) {
    // At slotCount (400) parameters the key is logged and nothing is added.
    if (paramCount >= slotCount) {
        log(kqLogError, kqlfNone, QLatin1String("config table full, param not added: ") + key.toQString());
        return nullptr;
    }
    _globalConfigParam& param = params[paramCount++];
    param.clear();
    param.type = type;
    param.section = section;
    param.key = key;
    // A key already in the table still takes this slot, but the index keeps the earlier slot, so
    // find never returns this one.
    indexName(paramCount - 1);
    return &param;
}

bool _globalConfig::addBool(bool value, const _kqString8_allSize<100>& section, const _kqString8_allSize<100>& key) {
    _globalConfigParam* param = addSlot(gctBool, section, key);
    if (param) param->boolValue = value;
    return param;
}

bool _globalConfig::addInt(qint32 value, qint32 minimum, qint32 maximum, const _kqString8_allSize<100>& section,
                           const _kqString8_allSize<100>& key) {
    _globalConfigParam* param = addSlot(gctInt, section, key);
    if (!param) return false;
    param->intValue = value;
    param->minimum = minimum;
    param->maximum = maximum;
    return true;
}

bool _globalConfig::addFloat(float value, float minimum, float maximum, const _kqString8_allSize<100>& section,
                             const _kqString8_allSize<100>& key) {
    _globalConfigParam* param = addSlot(gctFloat, section, key);
    if (!param) return false;
    param->floatValue = value;
    // addInt writes its integer limits into these same fields, so the float limits are stored in
    // encoded form.
    param->minimum = kqEncodeFloatLimit(minimum);
    param->maximum = kqEncodeFloatLimit(maximum);
    return true;
}

bool _globalConfig::addText(const QString& value, const _kqString8_allSize<100>& section,
                            const _kqString8_allSize<100>& key) {
    _globalConfigParam* param = addSlot(gctText, section, key);
    if (param) param->textValue = kqFromKQUnihex(value);
    return param;
}

bool _globalConfig::addString(const char* value, const _kqString8_allSize<100>& section,
                              const _kqString8_allSize<100>& key) {
    // A token begins with "<": a text without one is taken as it stands.
    if (value && !std::strchr(value, '<')) {
        _globalConfigParam* param = addSlot(gctText, section, key);
        if (param) param->textValue = value;
        return param;
    }
    // A null value also reaches this call and becomes a null QString before any tokens are read.
    return addText(QString::fromLatin1(value), section, key);
}

bool _globalConfig::addString(const _kqString<200>& value, const _kqString8_allSize<100>& section,
                              const _kqString8_allSize<100>& key) {
    return addText(value.toQString(), section, key);
}

// ---- Lookup

const _globalConfigParam* _globalConfig::find(kqConfigName name) const {
    if (name.isNull()) return nullptr;
    // The index is never full: every probe sequence reaches a free place.
    for (int place = firstIndexPlace(name.view(), nameIndexSize);; place = (place + 1) % nameIndexSize) {
        // Places hold slot + 1, so 0 marks a free place and reaching one ends the search as a
        // miss.
        const int entry = nameIndex[place];
        if (entry == 0) return nullptr;
        if (name.matches(params[entry - 1].key)) return &params[entry - 1];
    }
}

void _globalConfig::indexName(int slot) {
    const kqConfigName name(params[slot].key);
    for (int place = firstIndexPlace(name.view(), nameIndexSize);; place = (place + 1) % nameIndexSize) {
        const int entry = nameIndex[place];
        if (entry == 0) {
            nameIndex[place] = quint16(slot + 1);
            return;
        }
        // The name is already indexed for an earlier slot, which stays the one find returns.
        if (name.matches(params[entry - 1].key)) return;
    }
}

void _globalConfig::reindexNames() {
    // Cleared and refilled in slot order, so after parameters move, the lowest slot of a repeated
    // name is again the one indexed.
    std::fill(std::begin(nameIndex), std::end(nameIndex), quint16(0));
    for (int slot = 0; slot < paramCount; ++slot) indexName(slot);
}

_globalConfigParam* _globalConfig::find(kqConfigName name) {
    // This overload runs on a non-const object, so the parameter returned by the const lookup may
    // be changed.
    return const_cast<_globalConfigParam*>(std::as_const(*this).find(name));
}

bool _globalConfig::exists(kqConfigName name) const { return find(name) != nullptr; }

const _globalConfigParam* _globalConfig::typed(kqConfigName name, _globalConfigType type, bool logMissing) const {
    const _globalConfigParam* param = find(name);
    if (!param) {
        if (logMissing) log(kqLogError, kqlfNone, QLatin1String("config param not found: ") + name.toQString());
        return nullptr;
    }
    if (param->type != type) {
        log(kqLogError, kqlfNone, QLatin1String("config param ") + name.toQString() + QLatin1String(typeWord(type)));
        return nullptr;
    }
    return param;
}

_globalConfigParam* _globalConfig::typedForSet(kqConfigName name, _globalConfigType type) {
    // logMissing is false, so only a type mismatch is logged.
    return const_cast<_globalConfigParam*>(typed(name, type, false));
}

// ---- Reading

const _kqString<200>& _globalConfig::getString(kqConfigName name) const {
    const _globalConfigParam* param = typed(name, gctText);
    // The reference points into the table. After remove moves parameters down, a reference held
    // from before may name another parameter's value.
    return param ? param->textValue : fallbackText;
}

const qint32& _globalConfig::getInt(kqConfigName name) const {
    const _globalConfigParam* param = typed(name, gctInt);
    return param ? param->intValue : fallbackInt;
}

const float& _globalConfig::getFloat(kqConfigName name) const {
    const _globalConfigParam* param = typed(name, gctFloat);
    return param ? param->floatValue : fallbackFloat;
}

const bool& _globalConfig::getBool(kqConfigName name) const {
    const _globalConfigParam* param = typed(name, gctBool);
    return param ? param->boolValue : fallbackBool;
}

_kqString8_allSize<200> _globalConfig::getPassword(kqConfigName name) const {
    // Straight from the stored units: a QString on the way would keep a copy of a plain
    // password in freed memory. Latin-1, as the fixed string's QString form is.
    const _kqString<200>& stored = getString(name);
    _kqString8_allSize<200> text;
    for (int i = 0; i < stored.length; ++i) {
        const char16_t unit = stored.units[i];
        // Units above 255 have no Latin-1 byte and become "?".
        const char byte = unit < 256 ? char(unit) : '?';
        text.append(&byte, 1);
    }
    unscramblePassword(text, QLatin1String("config param ") + name.toQString(), logSink);
    return text;
}

// ---- Changing

bool _globalConfig::setBool(kqConfigName name, bool value) {
    _globalConfigParam* param = typedForSet(name, gctBool);
    if (param) param->boolValue = value;
    return param;
}

bool _globalConfig::setInt(kqConfigName name, qint32 value) {
    _globalConfigParam* param = typedForSet(name, gctInt);
    if (param) param->intValue = param->clampedInt(value);
    return param;
}

bool _globalConfig::setFloat(kqConfigName name, float value) {
    _globalConfigParam* param = typedForSet(name, gctFloat);
    if (param) param->floatValue = param->clampedFloat(value);
    return param;
}

bool _globalConfig::setString(kqConfigName name, const _kqString<200>& value) {
    _globalConfigParam* param = typedForSet(name, gctText);
    if (param) param->textValue = value;
    return param;
}

void _globalConfig::remove(std::span<const kqConfigName> names) {
    // One bit per slot: a name given twice marks its slot once, and names not found are ignored.
    std::bitset<slotCount> taken;
    for (const kqConfigName& name : names)
        if (const _globalConfigParam* param = find(name)) taken.set(size_t(param - params));
    // When nothing was found, the table and the index stay untouched.
    if (taken.none()) return;
    int kept = 0;
    for (int slot = 0; slot < paramCount; ++slot) {
        if (taken[size_t(slot)]) continue;
        // Example: removing slots 1 and 3 out of five moves slot 2 to 1 and slot 4 to 2, and kept
        // ends at 3.
        if (kept != slot) params[kept] = params[slot];
        ++kept;
    }
    // No copy of a value stays behind the table's end.
    for (int slot = kept; slot < paramCount; ++slot) params[slot].clear();
    paramCount = quint16(kept);
    // Every index entry for a moved slot is stale until the index is rebuilt.
    reindexNames();
}

QString kqGlobalConfigFilePath(const QString& globalConfigFolder, const QString& loadStatusFolder) {
    const QString fileName = QLatin1String(kqInstall::globalConfigName);
    if (!loadStatusFolder.isEmpty() && kqFileExists(loadStatusFolder + fileName, nullptr, nullptr))
        return loadStatusFolder + fileName;
    return globalConfigFolder + fileName;
}
