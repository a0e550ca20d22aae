#include "kqIniTree.h"

#include "kqString.h"

namespace {

template <class Unit>
bool namesMatch(const Unit* a, qsizetype aLength, const Unit* b, qsizetype bLength) {
    if (aLength != bLength) return false;
    for (qsizetype i = 0; i < aLength; ++i)
        if (kqFixedText::upper(kqFixedText::value(a[i])) != kqFixedText::upper(kqFixedText::value(b[i]))) return false;
    return true;
}

bool namesMatch(const QByteArray& a, const QByteArray& b) {
    return namesMatch(a.constData(), a.size(), b.constData(), b.size());
}

bool namesMatch(const QString& a, const QString& b) {
    return namesMatch(reinterpret_cast<const char16_t*>(a.constData()), a.size(),
                      reinterpret_cast<const char16_t*>(b.constData()), b.size());
}

// The entry of a map whose name matches: the exact spelling first, then a scan.
template <class Map, class Name>
auto findMatching(Map& map, const Name& name) {
    auto exact = map.find(name);
    if (exact != map.end()) return exact;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (namesMatch(it->first, name)) return it;
    return map.end();
}

}  // namespace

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

const QString* kqIniGroup::findValue(const QByteArray& key) const {
    const auto it = findMatching(keys, key);
    return it == keys.end() ? nullptr : &it->second;
}

void kqIniGroup::setValue(const QByteArray& key, const QString& value) {
    const auto it = findMatching(keys, key);
    if (it != keys.end())
        it->second = value;
    else
        keys.emplace(key, value);
}

kqIniGroup* kqIniGroup::findChild(const QString& childName) const {
    const auto it = findMatching(children, childName);
    return it == children.end() ? nullptr : it->second.get();
}

kqIniGroup& kqIniGroup::child(const QString& childName) {
    const QString cut = childName.left(nameCapacity);
    if (kqIniGroup* existing = findChild(cut)) return *existing;
    auto created = std::make_unique<kqIniGroup>();
    created->name = cut;
    created->parent = this;
    return *children.emplace(cut, std::move(created)).first->second;
}

void kqIniGroup::removeChild(const QString& childName) {
    const auto it = findMatching(children, childName.left(nameCapacity));
    if (it != children.end()) children.erase(it);
}

void kqIniGroup::clear() {
    keys.clear();
    children.clear();
}

bool kqIniGroup::operator==(const kqIniGroup& other) const {
    if (name != other.name || keys != other.keys || children.size() != other.children.size()) return false;
    for (auto a = children.begin(), b = other.children.begin(); a != children.end(); ++a, ++b)
        if (a->first != b->first || !(*a->second == *b->second)) return false;
    return true;
}
