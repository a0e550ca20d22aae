#include "kqIniTree.h"

#include "kqString.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Only ASCII letters change, as C's toupper does in the "C" locale.
char foldedUnit(char c) { return char(kqFixedText::upper(kqFixedText::value(c))); }
QChar foldedUnit(QChar c) { return QChar(char16_t(kqFixedText::upper(c.unicode()))); }

template <class Text>
Text folded(Text name) {
    for (auto& c : name) c = foldedUnit(c);
    return name;
}

// The folded name for a look-up in an index. A name that fits the buffer is folded into
// it and the text points there, so that a look-up allocates nothing: such a text is never
// stored. A longer name gets a copy of its own.
template <class Text, class Unit, size_t room>
Text foldedView(const Text& name, std::array<Unit, room>& buffer) {
    if (size_t(name.size()) > room) return folded(name);
    std::transform(name.begin(), name.end(), buffer.begin(), [](auto c) { return foldedUnit(c); });
    return Text::fromRawData(buffer.data(), name.size());
}

using KeyBuffer = std::array<char, kqIniGroup::keyCapacity>;
using NameBuffer = std::array<QChar, kqIniGroup::nameCapacity>;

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
    KeyBuffer buffer;
    const auto spelling = keySpellings.constFind(foldedView(key, buffer));
    if (spelling == keySpellings.cend()) return nullptr;
    return &keyMap.at(*spelling);
}

void kqIniGroup::setValue(const QByteArray& key, const QString& value) {
    KeyBuffer buffer;
    auto spelling = keySpellings.find(foldedView(key, buffer));
    if (spelling == keySpellings.end()) spelling = keySpellings.insert(folded(key), key);
    keyMap[*spelling] = value;
}

void kqIniGroup::removeKey(const QByteArray& key) {
    KeyBuffer buffer;
    if (keyMap.erase(key)) keySpellings.remove(foldedView(key, buffer));
}

kqIniGroup* kqIniGroup::findChild(const QString& childName) const {
    NameBuffer buffer;
    const auto spelling = childSpellings.constFind(foldedView(childName, buffer));
    if (spelling == childSpellings.cend()) return nullptr;
    return childMap.at(*spelling).get();
}

kqIniGroup& kqIniGroup::child(const QString& childName) {
    const QString cut = childName.left(nameCapacity);
    if (kqIniGroup* existing = findChild(cut)) return *existing;
    auto created = std::make_unique<kqIniGroup>();
    created->groupName = cut;
    created->parentGroup = this;
    childSpellings.insert(folded(cut), cut);
    return *childMap.emplace(cut, std::move(created)).first->second;
}

void kqIniGroup::removeChild(const QString& childName) {
    const QString key = folded(childName.left(nameCapacity));
    const auto spelling = childSpellings.constFind(key);
    if (spelling == childSpellings.cend()) return;
    childMap.erase(*spelling);
    childSpellings.erase(spelling);
}

kqIniGroup::~kqIniGroup() { dropChildren(); }

void kqIniGroup::dropChildren() {
    std::vector<std::unique_ptr<kqIniGroup>> pending;
    for (auto& entry : childMap) pending.push_back(std::move(entry.second));
    childMap.clear();
    childSpellings.clear();
    while (!pending.empty()) {
        std::unique_ptr<kqIniGroup> group = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : group->childMap) pending.push_back(std::move(entry.second));
        group->childMap.clear();
    }  // each group goes with no children left, so its destructor stays shallow
}

void kqIniGroup::clear() {
    keyMap.clear();
    keySpellings.clear();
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
