// The farm's form of the computer name.
#include "kqHostName.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Pairs of computer names and their expected farm forms; for example, 'node1.studio.example' loses
// everything from the first dot and is capitalised to 'Node1'.
TEST(HostName, CaseAndDomainRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"RENDER-NODE_07", "Render-Node_07"},
        {"pc12", "Pc12"},
        {"MyPc", "MyPc"},
        {"node1.studio.example", "Node1"},
        {"NODE1.Studio", "Node1"},
        {"MYRENDERBOX", "MyRenderbox"},
        {"1234", "1234"},
        {"A-B", "A-B"},
        {"AB-", "Ab-"},
        {"-AB", "-ab"},
        {"X_Y-z", "X_Y-z"},
        {".hidden", ".hidden"},
    };
    for (const auto& [computer, farm] : cases)
        EXPECT_EQ(kqFarmHostName(QString::fromLatin1(computer)), QString::fromLatin1(farm)) << computer;

    // 100 letters come back as 75, the first upper-cased and 74 more, so longer names are cut to
    // 75 characters.
    EXPECT_EQ(kqFarmHostName(QString(100, u'a')), u'A' + QString(74, u'a'));
}

TEST(HostName, NoUsableNameGivesANumberedPlaceholder) {
    const QRegularExpression placeholder(QStringLiteral("^NoHostNameSet_\\d+$"));
    // The empty name and each localhost form map to NoHostNameSet_ followed by digits.
    for (const char* computer : {"", "localhost", "LOCALHOST", "localhost.localdomain"})
        EXPECT_TRUE(placeholder.match(kqFarmHostName(QString::fromLatin1(computer))).hasMatch()) << computer;
    EXPECT_FALSE(lookupHostName().isEmpty());
}

}  // namespace
