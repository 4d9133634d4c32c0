#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    // Headless, and never touch a real sound server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    // Songs' shapes are cached per run, never in the user's own cache.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // Nor the user's own settings: a test writes those it needs.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Prepare_Environment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Set_Up_Application();
    return RUN_ALL_TESTS();
}
