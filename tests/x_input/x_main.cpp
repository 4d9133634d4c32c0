// The tests that send real keyboard and mouse events: the program runs on a
// private X server, as on the operator's desktop, rather than offscreen.
#include "app/start_up.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<XDisplay> display;
    if (!GTEST_FLAG_GET(list_tests)) {
        display = std::make_unique<XDisplay>();
        if (display->Name().isEmpty()) {
            std::fprintf(stderr, "No X server: Xvfb did not start\n");
            return 1;
        }
        qputenv("DISPLAY", display->Name().toLatin1());
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Prepare_Environment();
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    Set_Up_Application();
    return RUN_ALL_TESTS();
}
