#pragma once
// The tree of an INI store: groups holding keys with text values and child groups.
//
// Names are found without regard to the case of ASCII letters ("name matching"): the
// spelling stored first is kept, so looking up "members" finds "Members". The maps
// themselves are ordered by the exact spelling, which is the order the file is
// written in.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

// Child order: the names' UTF-16 little-endian bytes compared over the common prefix,
// then the shorter name first.
struct kqIniChildOrder {
    bool operator()(const QString& a, const QString& b) const;
};

struct kqIniGroup {
    static constexpr int nameCapacity = 100;  // UTF-16 units of a group name
    static constexpr int keyCapacity = 100;   // Latin-1 bytes of a key

    QString name;
    kqIniGroup* parent = nullptr;
    // Keys in byte order (the common prefix, then the shorter key first).
    std::map<QByteArray, QString> keys;
    std::map<QString, std::unique_ptr<kqIniGroup>, kqIniChildOrder> children;

    // The value of the key that matches, null when there is none.
    const QString* findValue(const QByteArray& key) const;

    // Sets the key that matches, keeping its spelling, or adds the key as spelled.
    void setValue(const QByteArray& key, const QString& value);

    // The child that matches, null when there is none.
    kqIniGroup* findChild(const QString& childName) const;

    // The child that matches; a new empty child (name cut to its capacity) when none does.
    kqIniGroup& child(const QString& childName);

    // Removes the child that matches, with everything below it.
    void removeChild(const QString& childName);

    void clear();

    bool operator==(const kqIniGroup& other) const;
};
