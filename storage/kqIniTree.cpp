#include "kqIniTree.h"

#include "kqString.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Only ASCII letters change, as C's toupper does in the "C" locale. Every look-up folds
// each unit of its name: a table does it without a comparison.
constexpr std::array<char, 256> foldedBytes = [] {
    std::array<char, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) table[byte] = char(kqFixedText::upper(byte));
    return table;
}();

char foldedUnit(char c) { return foldedBytes[static_cast<unsigned char>(c)]; }
char16_t foldedUnit(QChar c) {
    const char16_t unit = c.unicode();
    return unit < foldedBytes.size() ? static_cast<unsigned char>(foldedBytes[unit]) : unit;
}

template <class Name>  // QByteArrayView or QStringView
bool equalFolded(Name a, Name b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](auto x, auto y) { return foldedUnit(x) == foldedUnit(y); });
}

// The hash of the folded units, folded piece by piece into a buffer on the stack.
template <class Name>
size_t foldedHash(Name name, size_t seed) {
    using Unit = decltype(foldedUnit(name.front()));
    constexpr qsizetype piece = 100;
    std::array<Unit, piece> folded;
    for (qsizetype at = 0; at < name.size(); at += piece) {
        const Name part = name.sliced(at, std::min(piece, name.size() - at));
        std::transform(part.begin(), part.end(), folded.begin(), [](auto c) { return foldedUnit(c); });
        seed = qHashBits(folded.data(), sizeof(Unit) * size_t(part.size()), seed);
    }
    return seed;
}

}  // namespace

template <class View>
kqIniIndexName<View>::kqIniIndexName(View name)
    : name(name), seed(QHashSeed::globalSeed()), hash(foldedHash(name, seed)) {}

template <class View>
bool operator==(const kqIniIndexName<View>& a, const kqIniIndexName<View>& b) noexcept {
    return (a.hash == b.hash || a.seed != b.seed) && equalFolded(a.name, b.name);
}

template <class View>
size_t qHash(const kqIniIndexName<View>& name, size_t seed) noexcept {
    return seed == name.seed ? name.hash : foldedHash(name.name, seed);
}

template struct kqIniIndexName<QByteArrayView>;
template struct kqIniIndexName<QStringView>;
template bool operator==(const kqIniKeyName&, const kqIniKeyName&) noexcept;
template bool operator==(const kqIniGroupName&, const kqIniGroupName&) noexcept;
template size_t qHash(const kqIniKeyName&, size_t) noexcept;
template size_t qHash(const kqIniGroupName&, size_t) noexcept;

bool kqIniChildOrder::operator()(const QString& a, const QString& b) const {
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x == y) continue;
        // Little-endian: the low byte is compared first.
        if ((x & 0xFF) != (y & 0xFF)) return (x & 0xFF) < (y & 0xFF);
        return (x >> 8) < (y >> 8);
    }
    return a.size() < b.size();
}

namespace {

// The entry of the map that the name matches: through the index, or name by name in a
// map too small to have one.
template <class Map, class Index>
auto findEntry(Map& map, const Index& index, typename Index::key_type::ViewType name) -> decltype(&*map.begin()) {
    if (index.isEmpty()) {
        for (auto& entry : map)
            if (equalFolded(decltype(name)(entry.first), name)) return &entry;
        return nullptr;
    }
    const auto found = index.constFind(typename Index::key_type(name));
    return found == index.cend() ? nullptr : &*found.value();
}

// Enters the map's new entry into the index, which is made once the map holds indexFrom
// names.
template <class Map, class Index>
void enterName(Map& map, Index& index, typename Map::iterator entry) {
    using Name = typename Index::key_type;
    using View = typename Name::ViewType;
    if (!index.isEmpty()) {
        index.insert(Name(View(entry->first)), entry);
        return;
    }
    if (map.size() < kqIniGroup::indexFrom) return;
    index.reserve(qsizetype(map.size()));
    for (auto named = map.begin(); named != map.end(); ++named) index.insert(Name(View(named->first)), named);
}

}  // namespace

bool kqIniGroup::sameName(QByteArrayView a, QByteArrayView b) { return equalFolded(a, b); }

const QString* kqIniGroup::findValue(QByteArrayView key) const {
    const auto* entry = findEntry(keyMap, keyIndex, key);
    return entry ? &entry->second : nullptr;
}

void kqIniGroup::setValue(QByteArrayView key, const QString& value) {
    if (auto* entry = findEntry(keyMap, keyIndex, key)) {
        entry->second = value;
        return;
    }
    // A file the store wrote holds each group's keys in order: the end is tried first.
    enterName(keyMap, keyIndex, keyMap.emplace_hint(keyMap.end(), key.toByteArray(), value));
}

void kqIniGroup::removeKey(QByteArrayView key) {
    const auto entry = keyMap.find(QByteArray::fromRawData(key.data(), key.size()));
    if (entry == keyMap.end()) return;
    keyIndex.remove(kqIniKeyName(key));
    keyMap.erase(entry);
}

kqIniGroup* kqIniGroup::findChild(QStringView childName) const {
    const auto* entry = findEntry(childMap, childIndex, childName);
    return entry ? entry->second.get() : nullptr;
}

kqIniGroup* kqIniGroup::findChild(QLatin1StringView childName) const {
    // Names are cut at their capacity when a child is made: a longer one matches none.
    if (childName.size() > nameCapacity) return nullptr;
    std::array<char16_t, nameCapacity> units;
    std::transform(childName.begin(), childName.end(), units.begin(),
                   [](char c) { return char16_t(static_cast<unsigned char>(c)); });
    return findChild(QStringView(units.data(), childName.size()));
}

kqIniGroup& kqIniGroup::child(const QString& childName) {
    const QString cut = childName.left(nameCapacity);
    if (kqIniGroup* existing = findChild(cut)) return *existing;
    auto created = std::make_unique<kqIniGroup>();
    created->groupName = cut;
    created->parentGroup = this;
    const auto entry = childMap.emplace_hint(childMap.end(), cut, std::move(created));  // as for keys
    enterName(childMap, childIndex, entry);
    return *entry->second;
}

kqIniGroup& kqIniGroup::child(QLatin1StringView childName) {
    if (kqIniGroup* existing = findChild(childName.left(nameCapacity))) return *existing;
    return child(QString(childName));
}

void kqIniGroup::removeChild(const QString& childName) {
    const QStringView name = QStringView(childName).left(nameCapacity);
    const auto* entry = findEntry(childMap, childIndex, name);
    if (!entry) return;
    const QString stored = entry->first;
    childIndex.remove(kqIniGroupName(name));
    childMap.erase(stored);
}

kqIniGroup::~kqIniGroup() { dropChildren(); }

void kqIniGroup::dropChildren() {
    std::vector<std::unique_ptr<kqIniGroup>> pending;
    for (auto& entry : childMap) pending.push_back(std::move(entry.second));
    childIndex.clear();  // before the names it views
    childMap.clear();
    while (!pending.empty()) {
        std::unique_ptr<kqIniGroup> group = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : group->childMap) pending.push_back(std::move(entry.second));
        group->childIndex.clear();
        group->childMap.clear();
    }  // each group goes with no children left, so its destructor stays shallow
}

void kqIniGroup::clear() {
    keyIndex.clear();  // before the names it views
    keyMap.clear();
    dropChildren();
}

bool kqIniGroup::operator==(const kqIniGroup& other) const {
    std::vector<std::pair<const kqIniGroup*, const kqIniGroup*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->groupName != b->groupName || a->keyMap != b->keyMap || a->childMap.size() != b->childMap.size())
            return false;
        for (auto x = a->childMap.begin(), y = b->childMap.begin(); x != a->childMap.end(); ++x, ++y) {
            if (x->first != y->first) return false;
            pending.emplace_back(x->second.get(), y->second.get());
        }
    }
    return true;
}
