#include <QCoreApplication>
#include <gtest/gtest.h>

// Runs the tests inside a QCoreApplication so that queued calls and timers work.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
