// Prints what the tag editor costs an operator: start-up, filling the file
// list, double-click to a known length, and one clock tick while playing.
#include "player/gst_media_player.h"
#include "support/audio_fixtures.h"
#include "tag_editor/frm_first.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and takes the element at size/2, so with 15 runs this is the 8th smallest, a true
// median; with an even count it is the upper of the two middle values, and an empty vector must
// never be passed.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Index is p·size, capped at the last element: 2000 ticks at p = 0.99 gives index 1980.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

// Creates `files` empty files, since opening for writing creates a zero-length file that is closed
// again when the temporary QFile dies.
void Fill_Folder(const QString& path, int files)
{
    QDir().mkpath(path);
    for (int i = 0; i < files; ++i)
        QFile(QString("%1/Song number %2`12.3~4.5.mp3").arg(path).arg(i)).open(QIODevice::WriteOnly);
}

// Times a full `ls -f` process, start-up included, 15 times with output discarded, as the baseline
// for listing the same folder.
double Ls_Milliseconds(const QString& folder)
{
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start("ls", {"-f", folder});
        ls.waitForFinished();
        runs.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Median(runs);
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication and player exist, so the media backend is chosen from it.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Kept when the caller already set it; otherwise these audio sinks get rank NONE so GStreamer
    // does not pick them automatically.
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK",
                "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    // Started before the QApplication, so the figure covers building the application, player and
    // window and waiting for exposure.
    QElapsedTimer startup;
    startup.start();
    QApplication app(argc, argv);
    GstMediaPlayer player;
    FrmFirst window(player);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("window was not exposed (platform %s)\n", qPrintable(QGuiApplication::platformName()));
    std::printf("start-up to window shown: %.1f ms (platform %s)\n", startup.nsecsElapsed() / 1e6,
                qPrintable(QGuiApplication::platformName()));
    // Stopped so the window's own timer does not fire during measurements; a tick is timed later
    // by calling Timer1_Timer directly.
    window.Timer1->stop();

    QTemporaryDir scratch;
    std::printf("\nfilling the file list        ours (ms)   ls -f (ms)   ratio\n");
    for (int files : {1000, 20000}) {
        const QString folder = scratch.filePath(QString::number(files));
        Fill_Folder(folder, files);
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i) {
            // Pointing the list at the parent first makes the timed setPath below a real change on
            // every run.
            window.File1->setPath(scratch.path());
            QElapsedTimer clock;
            clock.start();
            window.File1->setPath(folder);
            // Lets work the path change queued run inside the timed span.
            QCoreApplication::processEvents();
            runs.push_back(clock.nsecsElapsed() / 1e6);
        }
        const double ours = Median(runs);
        const double ls = Ls_Milliseconds(folder);
        // A ratio of 2.00 means filling the list took twice as long as listing the folder with ls.
        std::printf("  %6d files              %9.2f   %10.2f   %5.2f\n", files, ours, ls, ours / ls);
    }

    const QString songs = scratch.filePath("songs");
    QDir().mkpath(songs);
    QFile wav(songs + "/Tone.wav");
    wav.open(QIODevice::WriteOnly);
    wav.write(Make_Wav(30, 22050));
    wav.close();
    window.Dir1->setPath(songs);
    std::vector<double> loads;
    for (int i = 0; i < 15; ++i) {
        // Cleared so the wait below sees only the duration found by this load.
        window.SongDuration.reset();
        window.File1->select("Tone.wav");
        QElapsedTimer clock;
        clock.start();
        window.File1_dBLClick();
        {
            QEventLoop loop;
            // Quits once the player reports a ready-state change and the window has a duration;
            // the single shot ends the wait after 5000 ms otherwise.
            QObject::connect(&player, &MediaPlayer::ReadyStateChange, &loop, [&] {
                if (window.SongDuration.has_value())
                    loop.quit();
            });
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // A load that produced no duration ends the series, so `loads` holds only completed loads
        // and may be empty.
        if (!window.SongDuration.has_value())
            break;
        loads.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (!loads.empty())
        std::printf("\ndouble-click to duration known: median %.1f ms over %zu loads (WAV)\n", Median(loads),
                    loads.size());

    player.Play();
    // Waits up to 5 s for the position to pass 0.2 s, so the ticks are timed while sound is
    // playing.
    if (!QTest::qWaitFor([&] { return player.CurrentPosition() > 0.2; }, 5000))
        std::printf("the player did not start playing\n");
    std::vector<double> ticks;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.Timer1_Timer();
        // Microseconds, where the other figures are milliseconds.
        ticks.push_back(clock.nsecsElapsed() / 1e3);
        // Every 20th tick (i = 0, 20, 40, …) lets the player's queued events through, so the
        // position keeps moving between ticks.
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    std::printf("one tick while playing (real backend): median %.1f us, p99 %.1f us over %zu ticks\n",
                Median(ticks), Percentile(ticks, 0.99), ticks.size());
    player.Stop();
    return 0;
}
