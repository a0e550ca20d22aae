#pragma once
// The named variables of a job that paths and commands may hold between angle brackets.

#include <QList>
#include <QPair>
#include <QString>

struct _varValue {
    QString name;
    QString value;
};

// Name/value pairs in the order they were added.
struct _varValList {
    bool flag = false;
    QList<_varValue> values;

    void add(const QString& name, const QString& value) { values.append({name, value}); }
    // The value of the first pair of that name; empty when absent.
    QString value(const QString& name) const;
    bool contains(const QString& name) const;
};

// The name of an operating-system id as the farm shows it.
QString OS2String(int os);
// The text without the characters that file names may not hold.
QString kqRemoveIllegalCharFromHtmlFile(QString text);
