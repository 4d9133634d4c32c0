#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // Headless, and never touch a real sound server: Qt then plays into a clock-synced fake sink.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
