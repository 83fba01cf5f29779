// main() for tests that need widgets: one QApplication for the whole run,
// created before the first test. CMake runs these tests with
// QT_QPA_PLATFORM=offscreen, so no X server is needed.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
