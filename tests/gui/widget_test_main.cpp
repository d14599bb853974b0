// main() of every widget test: one QApplication for all tests, on the offscreen platform
// unless the caller chose another. gtest_discover_tests runs the binary while building, where
// there is no display, so the choice cannot be left to the environment of ctest alone.

#include <gtest/gtest.h>

#include <QApplication>

#include "gui/look.h"
#include "gui/startup_style.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    brevik::InstallFontSubstitutes();
    brevik::InstallStartupStyle();
    // Tests close windows (Exit, the close box) without an event loop to end.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
