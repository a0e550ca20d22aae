#include "kqIniTree.h"

#include "kqString.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Only ASCII letters change, as C's toupper does in the "C" locale.
unsigned foldedUnit(char c) { return kqFixedText::upper(kqFixedText::value(c)); }
unsigned foldedUnit(QChar c) { return kqFixedText::upper(c.unicode()); }

QByteArray folded(QByteArrayView key) {
    QByteArray out(key.size(), Qt::Uninitialized);
    std::transform(key.begin(), key.end(), out.begin(), [](char c) { return char(foldedUnit(c)); });
    return out;
}

QString folded(QStringView name) {
    QString out(name.size(), Qt::Uninitialized);
    std::transform(name.begin(), name.end(), out.begin(), [](QChar c) { return QChar(char16_t(foldedUnit(c))); });
    return out;
}

// The folded name for a look-up in an index. A name that fits the buffer is folded into
// it and the text points there, so that a look-up allocates nothing: such a text is never
// stored. A longer name, which no stored name matches, gets a copy of its own.
using KeyBuffer = std::array<char, kqIniGroup::keyCapacity>;
using NameBuffer = std::array<char16_t, kqIniGroup::nameCapacity>;

QByteArray foldedView(QByteArrayView key, KeyBuffer& buffer) {
    if (size_t(key.size()) > buffer.size()) return folded(key);
    std::transform(key.begin(), key.end(), buffer.begin(), [](char c) { return char(foldedUnit(c)); });
    return QByteArray::fromRawData(buffer.data(), key.size());
}

template <class Name>  // QStringView or QLatin1StringView
QString foldedView(Name name, NameBuffer& buffer) {
    if (size_t(name.size()) > buffer.size()) return folded(name.toString());
    std::transform(name.begin(), name.end(), buffer.begin(), [](auto c) { return char16_t(foldedUnit(c)); });
    return QString::fromRawData(reinterpret_cast<const QChar*>(buffer.data()), name.size());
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

const QString* kqIniGroup::findValue(QByteArrayView key) const {
    KeyBuffer buffer;
    const auto entry = keyIndex.constFind(foldedView(key, buffer));
    return entry == keyIndex.cend() ? nullptr : &entry.value()->second;
}

void kqIniGroup::setValue(QByteArrayView key, const QString& value) {
    KeyBuffer buffer;
    if (const auto entry = keyIndex.constFind(foldedView(key, buffer)); entry != keyIndex.cend()) {
        entry.value()->second = value;
        return;
    }
    keyIndex.insert(folded(key), keyMap.emplace(key.toByteArray(), value).first);
}

void kqIniGroup::removeKey(QByteArrayView key) {
    const auto entry = keyMap.find(QByteArray::fromRawData(key.data(), key.size()));
    if (entry == keyMap.end()) return;
    KeyBuffer buffer;
    keyIndex.remove(foldedView(key, buffer));
    keyMap.erase(entry);
}

kqIniGroup* kqIniGroup::findChild(QStringView childName) const {
    NameBuffer buffer;
    const auto entry = childIndex.constFind(foldedView(childName, buffer));
    return entry == childIndex.cend() ? nullptr : entry.value()->second.get();
}

kqIniGroup* kqIniGroup::findChild(QLatin1StringView childName) const {
    NameBuffer buffer;
    const auto entry = childIndex.constFind(foldedView(childName, buffer));
    return entry == childIndex.cend() ? nullptr : entry.value()->second.get();
}

kqIniGroup& kqIniGroup::child(const QString& childName) {
    const QString cut = childName.left(nameCapacity);
    if (kqIniGroup* existing = findChild(cut)) return *existing;
    auto created = std::make_unique<kqIniGroup>();
    created->groupName = cut;
    created->parentGroup = this;
    const auto entry = childMap.emplace(cut, std::move(created)).first;
    childIndex.insert(folded(cut), entry);
    return *entry->second;
}

kqIniGroup& kqIniGroup::child(QLatin1StringView childName) {
    if (kqIniGroup* existing = findChild(childName.left(nameCapacity))) return *existing;
    return child(QString(childName));
}

void kqIniGroup::removeChild(const QString& childName) {
    NameBuffer buffer;
    const auto entry = childIndex.constFind(foldedView(QStringView(childName).left(nameCapacity), buffer));
    if (entry == childIndex.cend()) return;
    childMap.erase(entry.value());
    childIndex.erase(entry);
}

kqIniGroup::~kqIniGroup() { dropChildren(); }

void kqIniGroup::dropChildren() {
    std::vector<std::unique_ptr<kqIniGroup>> pending;
    for (auto& entry : childMap) pending.push_back(std::move(entry.second));
    childMap.clear();
    childIndex.clear();
    while (!pending.empty()) {
        std::unique_ptr<kqIniGroup> group = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : group->childMap) pending.push_back(std::move(entry.second));
        group->childMap.clear();
    }  // each group goes with no children left, so its destructor stays shallow
}

void kqIniGroup::clear() {
    keyMap.clear();
    keyIndex.clear();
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
