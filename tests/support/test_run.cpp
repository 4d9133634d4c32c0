#include "support/test_run.h"

#include "support/test_watchdog.h"

#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

int Run_Tests(int argc, char** argv, const char* platform)
{
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    // GStreamer's list of plugins is kept beside the test programs for every
    // run: in each process's fresh cache folder below, every test process
    // would scan all the plugins again, over half a second of processor time.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY",
                QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).absolutePath() + "/gstreamer-registry.bin"));
    // Songs' shapes are cached per run, never in the user's own cache.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // Nor the user's own settings: a test writes those it needs.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Nor a session's runtime folder: without one, libpulse leaves a folder
    // of its own in /tmp for every process that looks for a sound server.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Prepare_Environment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Set_Up_Application();
    // Set by CTest, which runs a suite per process; not when run by hand,
    // where a debugger may hold a test as long as it likes.
    const int limit = qEnvironmentVariableIntValue("BRINDLE_TEST_TIMEOUT");
    std::unique_ptr<TestWatchdog> watchdog;
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (limit > 0) {
        watchdog = std::make_unique<TestWatchdog>(std::chrono::seconds(limit));
        listeners.Append(watchdog.get());
    }
    const int result = RUN_ALL_TESTS();
    if (watchdog)
        listeners.Release(watchdog.get());
    return result;
}
