#include "support/test_run.h"

#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int Run_Tests(int argc, char** argv, const char* platform)
{
    qputenv("QT_QPA_PLATFORM", platform);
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
