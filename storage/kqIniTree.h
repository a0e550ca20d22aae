#pragma once
// The tree of an INI store: groups holding keys with text values and child groups.
//
// Names are found without regard to the case of ASCII letters ("name matching"): the
// spelling stored first is kept, so looking up "members" finds "Members". The maps
// themselves are ordered by the exact spelling, which is the order the file is
// written in. A group of few names is searched name by name; from indexFrom names on, an
// index from the name to the map's entry makes each lookup one hash look-up. The index
// holds views of the names in the map and hashes and compares them folded (on the
// stack): it keeps no folded copies, and finding a name allocates nothing.
//
// Every walk over the tree (destruction, comparison, the writer) keeps its own list of
// groups still to visit instead of recursing, so a deep tree cannot exhaust the stack.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <map>
#include <memory>

// A name as a group's index holds it: a view of a name in the group's map, or of a name
// looked for. Names are equal when they differ in the case of ASCII letters only. The
// hash of the folded name is taken once, with the seed of Qt's hashes, so the index
// neither folds a name again when it grows nor compares names whose hashes differ.
template <class View>  // QByteArrayView (keys) or QStringView (group names)
struct kqIniIndexName {
    using ViewType = View;
    explicit kqIniIndexName(View name);
    View name;
    size_t seed;
    size_t hash;
};
using kqIniKeyName = kqIniIndexName<QByteArrayView>;
using kqIniGroupName = kqIniIndexName<QStringView>;
template <class View>
bool operator==(const kqIniIndexName<View>& a, const kqIniIndexName<View>& b) noexcept;
template <class View>
size_t qHash(const kqIniIndexName<View>& name, size_t seed) noexcept;

// Child order: the names' UTF-16 little-endian bytes compared over the common prefix,
// then the shorter name first.
struct kqIniChildOrder {
    bool operator()(const QString& a, const QString& b) const;
};

class kqIniGroup {
public:
    static constexpr int nameCapacity = 100;  // UTF-16 units of a group name
    static constexpr int keyCapacity = 100;   // Latin-1 bytes of a key
    // The number of keys (or children) from which a group keeps an index of their names.
    static constexpr size_t indexFrom = 16;

    // The byte a unit of a key is kept as: a unit above 255 becomes "?", as
    // QString::toLatin1 makes it.
    static constexpr char keyByte(char16_t unit) { return unit < 256 ? char(unit) : '?'; }

    using KeyMap = std::map<QByteArray, QString>;  // byte order, the shorter key first
    using ChildMap = std::map<QString, std::unique_ptr<kqIniGroup>, kqIniChildOrder>;

    // The most groups a key line of a file may name below its section: a deeper path is
    // no settings path but a damaged or hostile file, and its line is skipped.
    static constexpr int maxKeyPathGroups = 100;

    kqIniGroup() = default;
    ~kqIniGroup();
    kqIniGroup(const kqIniGroup&) = delete;
    kqIniGroup& operator=(const kqIniGroup&) = delete;

    const QString& name() const { return groupName; }
    kqIniGroup* parent() const { return parentGroup; }
    const KeyMap& keys() const { return keyMap; }
    const ChildMap& children() const { return childMap; }

    // Whether two names match: equal but for the case of ASCII letters.
    static bool sameName(QByteArrayView a, QByteArrayView b);

    // The value of the key that matches, null when there is none.
    const QString* findValue(QByteArrayView key) const;

    // Sets the key that matches, keeping its spelling, or adds the key as spelled.
    void setValue(QByteArrayView key, const QString& value);

    // Removes the key of exactly this spelling.
    void removeKey(QByteArrayView key);

    // The child that matches, null when there is none.
    kqIniGroup* findChild(QStringView childName) const;
    kqIniGroup* findChild(QLatin1StringView childName) const;
    kqIniGroup* findChild(const QString& childName) const { return findChild(QStringView(childName)); }

    // The child that matches; a new empty child (name cut to its capacity) when none does.
    kqIniGroup& child(const QString& childName);
    kqIniGroup& child(QLatin1StringView childName);

    // Removes the child that matches, with everything below it.
    void removeChild(const QString& childName);

    void clear();

    // Same names, keys, values and children, spelled alike.
    bool operator==(const kqIniGroup& other) const;

private:
    // Takes the children (and theirs) apart one group at a time.
    void dropChildren();

    QString groupName;
    kqIniGroup* parentGroup = nullptr;
    KeyMap keyMap;
    ChildMap childMap;
    QHash<kqIniKeyName, KeyMap::iterator> keyIndex;       // empty below indexFrom keys
    QHash<kqIniGroupName, ChildMap::iterator> childIndex;  // empty below indexFrom children
};
