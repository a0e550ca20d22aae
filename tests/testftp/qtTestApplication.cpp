// The Qt application object the tests' event loops and queued signals need.

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kqTestFtpTest";
        static char* argv[] = {name, nullptr};
        application = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete application; }

private:
    QCoreApplication* application = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
