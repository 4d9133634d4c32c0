// The waveform seek bar at its size in the player strip, an hour's song on it:
// one paint as the playhead moves, the first paint after a resize, paints while
// decoding adds steps, against a paint that would read every step.
#include "player/player_widget.h"
#include "support/fake_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double Hour = 3600;
constexpr int Paints = 2000;
constexpr int Resizes = 300;
constexpr double Chunk_Seconds = 1;  // as the decoder hands them over

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * values.size()))];
}

double Median(const std::vector<double>& values)
{
    return Percentile(values, 0.5);
}

SongSummary Made_Song(double seconds)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> peak(0.1f, 1.0f);
    SongSummary song;
    for (int i = 0; i < int(seconds / SongSummary::Step_Seconds); ++i)
        song.Append(peak(random), -14);
    return song;
}

double Paint_Micros(WaveformBar& bar, QImage& canvas)
{
    QElapsedTimer clock;
    clock.start();
    bar.render(&canvas);
    return clock.nsecsElapsed() / 1000.0;
}

void Set_Up(WaveformBar& bar)
{
    bar.Set_Length(Hour);
    bar.Set_Marks(12.3, Hour - 8.2);
    bar.Set_Suggestion(Hour - 11);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The bar's size in the strip, laid out at the strip's place in the window.
    FakePlayer player;
    PlayerWidget strip(player);
    strip.setGeometry(0, 0, 409, 41);
    strip.show();
    QApplication::processEvents();
    const QSize size = strip.Waveform().size();

    const SongSummary song = Made_Song(Hour);
    WaveformBar bar;
    bar.resize(size);
    Set_Up(bar);
    bar.Add_Shape(song);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    Paint_Micros(bar, canvas);

    std::vector<double> steady;
    for (int i = 0; i < Paints; ++i) {
        bar.Set_Position(i * Hour / Paints);
        steady.push_back(Paint_Micros(bar, canvas));
    }

    std::vector<double> resized;
    for (int i = 0; i < Resizes; ++i) {
        bar.resize(size.width() - i % 2, size.height());
        resized.push_back(Paint_Micros(bar, canvas));
    }

    // Every step read once, as a paint without the per-column cache would.
    std::vector<double> uncached;
    volatile float sink = 0;
    for (int i = 0; i < Resizes; ++i) {
        QElapsedTimer clock;
        clock.start();
        float loudest = 0;
        for (std::size_t s = 0; s < song.Steps(); ++s)
            loudest = std::max(loudest, song.Peak(s));
        sink = sink + loudest;
        uncached.push_back(clock.nsecsElapsed() / 1000.0);
    }

    WaveformBar filling;
    filling.resize(size);
    Set_Up(filling);
    std::vector<double> filled;
    const auto chunk = std::size_t(Chunk_Seconds / SongSummary::Step_Seconds);
    for (std::size_t first = 0; first < song.Steps(); first += chunk) {
        SongSummary part;
        for (std::size_t s = first; s < std::min(song.Steps(), first + chunk); ++s)
            part.Append(song.Peak(s), song.Loudness(s));
        filling.Add_Shape(part);
        filled.push_back(Paint_Micros(filling, canvas));
    }

    const double paint = Median(steady);
    std::printf("bar %dx%d, a one-hour summary (%zu steps)\n", size.width(), size.height(), song.Steps());
    std::printf("paint as the playhead moves (%d paints): median %.1f us, p99 %.1f us\n", Paints,
                paint, Percentile(steady, 0.99));
    std::printf("first paint after a resize (%d resizes): median %.1f us\n", Resizes, Median(resized));
    std::printf("paint after each %.0f s of steps is added (%zu paints): median %.1f us\n",
                Chunk_Seconds, filled.size(), Median(filled));
    std::printf("reading every step once: median %.1f us, %.1f times a cached paint\n",
                Median(uncached), Median(uncached) / paint);
    return 0;
}
