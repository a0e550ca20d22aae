#pragma once
// The tree of an INI store: groups holding keys with text values and child groups.
//
// Names are found without regard to the case of ASCII letters ("name matching"): the
// spelling stored first is kept, so looking up "members" finds "Members". The maps
// themselves are ordered by the exact spelling, which is the order the file is
// written in; an index by the folded name makes each lookup a hash look-up.
//
// Every walk over the tree (destruction, comparison, the writer) keeps its own list of
// groups still to visit instead of recursing, so a deep tree cannot exhaust the stack.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <memory>

// Child order: the names' UTF-16 little-endian bytes compared over the common prefix,
// then the shorter name first.
struct kqIniChildOrder {
    bool operator()(const QString& a, const QString& b) const;
};

class kqIniGroup {
public:
    static constexpr int nameCapacity = 100;  // UTF-16 units of a group name
    static constexpr int keyCapacity = 100;   // Latin-1 bytes of a key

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

    // The value of the key that matches, null when there is none.
    const QString* findValue(const QByteArray& key) const;

    // Sets the key that matches, keeping its spelling, or adds the key as spelled.
    void setValue(const QByteArray& key, const QString& value);

    // Removes the key of exactly this spelling.
    void removeKey(const QByteArray& key);

    // The child that matches, null when there is none.
    kqIniGroup* findChild(const QString& childName) const;

    // The child that matches; a new empty child (name cut to its capacity) when none does.
    kqIniGroup& child(const QString& childName);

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
    QHash<QByteArray, QByteArray> keySpellings;  // folded key -> key as stored
    QHash<QString, QString> childSpellings;      // folded name -> name as stored
};
