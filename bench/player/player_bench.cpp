// The player's cost on the real backend: one timer tick's reads while a song
// plays, and how long an opened file takes to be ready with its length.
#include "player/gst_media_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each tick's reads are timed once. With Spin(2) after each, the loop spans at least 2000 × 2 ms =
// 4 s of playback.
constexpr int Ticks = 2000;
// Each file kind is opened this many times in a row, and every open waits up to 30 s to reach
// Complete.
constexpr int Opens = 20;

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A start failure, a run longer than two minutes or a nonzero exit code all count as failure.
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// Runs a nested event loop for `ms` rather than sleeping, so queued signals and the player's own
// timers keep being delivered while the caller waits.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Wait_Ready(GstMediaPlayer& player)
{
    QEventLoop loop;
    // Only Complete ends the wait early. Every other ready state passes through.
    QObject::connect(&player, &MediaPlayer::ReadyStateChange, &loop, [&](int readyState) {
        if (readyState == MediaPlayer::Complete)
            loop.quit();
    });
    // Bounds the wait to 30 s. ReadyState is then read afresh, so a wait that timed out returns
    // false.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return player.ReadyState() == MediaPlayer::Complete;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // The index is fraction × size, clamped to the last element. With 2000 values, 0.99 picks
    // index 1980, and 1.0 gives 2000, clamped to 1999, the largest.
    return values[std::min(values.size() - 1, size_t(fraction * values.size()))];
}

// The reads of one tick, in the timer's order.
double One_Tick(const MediaPlayer& player)
{
    double sum = player.CurrentPosition();
    sum += player.Duration() - player.CurrentPosition();
    sum += player.PlayState();
    sum += player.PlayState();
    sum += player.PlayState();
    sum += player.ReadyState() + player.OpenState() + player.PlayState();
    return sum + player.Duration();
}

void Tick_Reads(GstMediaPlayer& player, const QString& song)
{
    player.Open(song);
    if (!Wait_Ready(player))
        return void(std::printf("tick reads: %s never got ready\n", qPrintable(song)));
    player.Play();
    // Polls every 5 ms until the position moves, so the ticks measure a pipeline that is really
    // playing.
    while (player.CurrentPosition() <= 0)
        Spin(5);

    std::vector<double> micros;
    // Each result is written to a volatile, so the compiler cannot drop One_Tick calls whose sum
    // would otherwise go unused.
    volatile double sink = 0;
    QElapsedTimer clock;
    for (int i = 0; i < Ticks; ++i) {
        // Only the reads fall inside the clock. The Spin(2) after them lets the player's events
        // run between ticks, as between real timer ticks.
        clock.start();
        sink = sink + One_Tick(player);
        micros.push_back(clock.nsecsElapsed() / 1000.0);
        Spin(2);
    }
    // Stopped so the open timings below start from a player that is not playing.
    player.Stop();
    std::printf("one tick's reads while playing (%d ticks): median %.1f us, p99 %.1f us\n",
                Ticks, Percentile(micros, 0.5), Percentile(micros, 0.99));
}

void Open_Latency(GstMediaPlayer& player, const char* kind, const QString& song)
{
    std::vector<double> millis;
    QElapsedTimer clock;
    for (int i = 0; i < Opens; ++i) {
        // The clock runs from before Open until the player is Complete with a positive Duration.
        clock.start();
        player.Open(song);
        // A song whose length stays unknown ends the measurement for that kind without printing
        // its medians.
        if (!Wait_Ready(player) || player.Duration() <= 0)
            return void(std::printf("open %s: no length after 30 s\n", kind));
        millis.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("open to length known, %-3s (%d opens): median %.1f ms, max %.1f ms (length %.3f s)\n",
                kind, Opens, Percentile(millis, 0.5), Percentile(millis, 1.0), player.Duration());
}

}  // namespace

int main(int argc, char** argv)
{
    // Headless, and never touch a real sound server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Rank NONE keeps GStreamer's autoplugging from picking these audio sinks.
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    const QString wav = folder.filePath("song.wav");
    const QString mp3 = folder.filePath("song.mp3");
    const QString mp2 = folder.filePath("song.mp2");
    // Makes a 180 s stereo 44.1 kHz sine WAV, then encodes it to MP3 at 192 kbit/s and to MP2 by
    // extension. The `||` chain stops at the first tool that fails.
    if (!Run("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth", "180", "sine", "440"})
        || !Run("lame", {"--quiet", "-b", "192", wav, mp3}) || !Run("sox", {wav, mp2})) {
        std::printf("sox and lame are needed to make the test songs\n");
        return 1;
    }

    // One player serves every measurement. Each Open replaces the song before it.
    GstMediaPlayer player;
    Tick_Reads(player, wav);
    Open_Latency(player, "WAV", wav);
    Open_Latency(player, "MP3", mp3);
    Open_Latency(player, "MP2", mp2);
    return 0;
}
