#pragma once
// The statistics files of the tests: written by make_stats.py into a temporary folder,
// each with the values packed into it in <file>.json, and the comparison of those
// values with what the readers give.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The files of one kind (frame, rendertime, daily, server, client), made once per test program.
class StatsFiles {
public:
    explicit StatsFiles(const char* kind);

    QString path(const QString& name) const { return folder.filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    // The values of <name>.json.
    QJsonValue expected(const char* name) const;

private:
    QTemporaryDir folder;
};

// A test suite over the files of one kind, written once for the suite:
//   class FrameStats : public StatsSuite<FrameStats> { public: static constexpr const char* kind = "frame"; };
template <class Suite>
class StatsSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { files = std::make_unique<StatsFiles>(Suite::kind); }
    static void TearDownTestSuite() { files.reset(); }

    static inline std::unique_ptr<StatsFiles> files;
};

// A numeric field of a record as a reader shows it.
template <class Record>
struct FieldGetter {
    const char* name;
    std::function<double(const Record&)> get;
};

// Every number among the expected values equals the getter of that name; a number
// without a getter is a failure, so no packed field goes unchecked.
template <class Record>
void expectFields(const QJsonObject& expected, const Record& record, const std::vector<FieldGetter<Record>>& getters) {
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!it.value().isDouble()) continue;
        const auto getter = std::find_if(getters.begin(), getters.end(),
                                         [&](const FieldGetter<Record>& g) { return it.key() == QLatin1String(g.name); });
        if (getter == getters.end()) {
            ADD_FAILURE() << "no getter for " << it.key().toStdString();
            continue;
        }
        EXPECT_EQ(getter->get(record), it.value().toDouble()) << it.key().toStdString();
    }
}
