// The song's shape in the tag editor window on the real backend: double-click
// to the first waveform drawn, with a cold cache and from the cache; the clock
// tick's cost while a summary is made; and the longest pause of the event loop
// meanwhile, against the same window with nothing being decoded.
#include "player/gst_media_player.h"
#include "player/player_widget.h"
#include "player/waveform_bar.h"
#include "song_shape/song_ending.h"
#include "song_shape/summary_cache.h"
#include "support/audio_fixtures.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/song_shape_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Song_Seconds = 235;
constexpr int Load_Runs = 7;
constexpr int Tick_Runs = 3;
constexpr int Pause_Runs = 5;
constexpr int Full_Cache_Runs = 2;
constexpr int Copies = 1 + Load_Runs + Tick_Runs + Pause_Runs + Full_Cache_Runs;
constexpr int Most_Ticks = 4000;
constexpr int Finish_Runs = 9;
// The window's cache is bound to 128 MB: some 2,700 four-minute songs.
constexpr qint64 Cache_Bytes = 128LL * 1024 * 1024;
constexpr int Full_Cache_Entries = 2700;
constexpr int Wait_Ms = 30000;

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * values.size()))];
}

double Median(const std::vector<double>& values)
{
    return Percentile(values, 0.5);
}

double Ms(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Runs the event loop until `over`, looking every millisecond; QTest::qWaitFor
// would sleep between its looks and hold back the very events measured here.
bool Run_Until(const std::function<bool()>& over, int timeoutMs = Wait_Ms)
{
    if (over())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (over())
            loop.quit();
    });
    look.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return over();
}

// Pink noise swelling four times a second, as loud as pop music.
bool Make_Song(const QString& folder, const QString& mp3)
{
    const QString wav = folder + "/song.wav";
    const bool made = Run_Sox({"-n", "-r", "44100", "-c", "2", wav, "synth", QString::number(Song_Seconds),
                               "pinknoise", "tremolo", "4", "60", "vol", "0.5"})
                      && Encode_Mp3(wav, mp3);
    QFile::remove(wav);
    return made;
}

// Notes when the bar's first paint with a shape on it ends: the filter paints
// the bar itself, then reads the clock.
class FirstDraw : public QObject {
public:
    FirstDraw(WaveformBar& bar, SongShapeLoader& loader) : bar_(bar)
    {
        bar.installEventFilter(this);
        connect(&loader, &SongShapeLoader::Grown, this, [this] {
            if (armed_ && grownMs_ < 0)
                grownMs_ = Ms(clock_);
        });
    }

    void Arm()
    {
        armed_ = true;
        grownMs_ = lengthMs_ = drawnMs_ = -1;
        clock_.start();
    }

    double Grown_Ms() const { return grownMs_; }
    double Length_Ms() const { return lengthMs_; }  // the first paint with the song's length
    double Drawn_Ms() const { return drawnMs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!armed_ || watched != &bar_ || event->type() != QEvent::Paint)
            return false;
        if (lengthMs_ < 0 && bar_.Length() > 0)
            lengthMs_ = Ms(clock_);
        const bool withShape = grownMs_ >= 0 && bar_.Length() > 0;
        static_cast<QObject&>(bar_).event(event);
        if (withShape) {
            drawnMs_ = Ms(clock_);
            armed_ = false;
        }
        return true;
    }

private:
    WaveformBar& bar_;
    QElapsedTimer clock_;
    bool armed_ = false;
    double grownMs_ = -1;
    double lengthMs_ = -1;
    double drawnMs_ = -1;
};

class Bench {
public:
    // Every copy is made before the folder is listed, so that the list never refreshes while measured.
    Bench(const QString& folder, const QString& song)
    {
        for (int copy = 1; copy <= Copies; ++copy)
            QFile::copy(song, QString("%1/Song %2.mp3").arg(folder).arg(copy, 2, 10, QChar('0')));
        window_.Dir1->setPath(folder);
        window_.show();
        if (!QTest::qWaitForWindowExposed(&window_))
            std::printf("the window was not exposed\n");
        window_.Timer1->stop();  // the benches call the tick themselves
        QObject::connect(window_.SongShape, &SongShapeLoader::Done, [this] { done_ = true; });
    }

    // A copy of the song under a name of its own: a file the cache never saw.
    QString Fresh_Copy()
    {
        if (copies_ == Copies)
            std::printf("more copies are needed\n");
        return QString("Song %1.mp3").arg(++copies_, 2, 10, QChar('0'));
    }

    // As the operator does it: a click on the name in the file list, then a double-click.
    bool Double_Click(const QString& name)
    {
        player_.Stop();
        QCoreApplication::processEvents();
        const int row = int(window_.File1->names().indexOf(name));
        if (row < 0)
            return false;
        const QRect place = window_.File1->visualRect(window_.File1->model()->index(row, 0));
        QTest::mouseClick(window_.File1->viewport(), Qt::LeftButton, {}, place.center());
        done_ = false;
        if (onDoubleClick_)
            onDoubleClick_();
        QTest::mouseDClick(window_.File1->viewport(), Qt::LeftButton, {}, place.center());
        return player_.FileName().endsWith(name);
    }

    bool Wait_Done() { return Run_Until([this] { return done_; }); }

    void First_Draws();
    void Tick_Costs();
    void Event_Loop_Pauses();
    void Finish_Costs();

private:
    struct Drawn {
        double grown, length, drawn;
    };
    bool Load_Until_Drawn(const QString& name, std::vector<Drawn>& into);
    std::vector<double> Ticks_While_Playing(const QString& name, bool decoding, std::size_t count);
    struct Pauses {
        std::vector<double> gaps;
        double clickMs = -1;  // the double-click's own handling, before the loop runs again
        double overMs = -1;
        double doneMs = -1;   // the gap in which Done was handled
    };
    Pauses Pauses_Until(const QString& name, const std::function<bool(double)>& over);

    GstMediaPlayer player_;
    FrmFirst window_{player_};
    bool done_ = false;
    int copies_ = 0;
    std::function<void()> onDoubleClick_;
};

bool Bench::Load_Until_Drawn(const QString& name, std::vector<Drawn>& into)
{
    FirstDraw watch(window_.PlayerStrip->Waveform(), *window_.SongShape);
    onDoubleClick_ = [&] { watch.Arm(); };
    const bool clicked = Double_Click(name);
    onDoubleClick_ = nullptr;
    if (!clicked || !Run_Until([&] { return watch.Drawn_Ms() >= 0; }))
        return false;
    into.push_back({watch.Grown_Ms(), watch.Length_Ms(), watch.Drawn_Ms()});
    return Wait_Done();
}

void Bench::First_Draws()
{
    // The first pipeline of the process loads GStreamer's plugins: not an operator's every load.
    const QString warmUp = Fresh_Copy();
    Double_Click(warmUp);
    Wait_Done();

    std::vector<Drawn> cold, cached;
    for (int run = 0; run < Load_Runs; ++run) {
        const QString name = Fresh_Copy();
        if (!Load_Until_Drawn(name, cold) || !Load_Until_Drawn(name, cached)) {
            std::printf("run %d: the waveform was never drawn\n", run);
            return;
        }
    }
    std::printf("\ndouble-click to the first waveform drawn, median of %d loads (ms)\n", Load_Runs);
    std::printf("                   shape came   bar had length   drawn    goal\n");
    const auto row = [](const char* what, const std::vector<Drawn>& loads, double goal) {
        std::vector<double> grown, length, drawn;
        for (const Drawn& load : loads) {
            grown.push_back(load.grown);
            length.push_back(load.length);
            drawn.push_back(load.drawn);
        }
        std::printf("  %-14s %10.1f %16.1f %7.1f   %5.0f  (drawn: min %.1f, max %.1f)\n", what, Median(grown),
                    Median(length), Median(drawn), goal, Percentile(drawn, 0), Percentile(drawn, 1));
    };
    row("cold cache", cold, 100);
    row("from cache", cached, 20);
}

// The window's own tick, called as its timer would, between the events that come in meanwhile.
std::vector<double> Bench::Ticks_While_Playing(const QString& name, bool decoding, std::size_t count)
{
    std::vector<double> micros;
    window_.SongDuration.reset();
    if (!Double_Click(name) || !Run_Until([&] { return window_.SongDuration.value_or(0) > 0; })) {
        std::printf("%s: its length never came\n", qPrintable(name));
        return micros;
    }
    player_.Play();
    if (!Run_Until([&] { return player_.CurrentPosition() > 0.2; })) {
        std::printf("%s did not play\n", qPrintable(name));
        return micros;
    }
    if (decoding && done_)
        std::printf("the summary was made before the song played: make the song longer\n");
    QElapsedTimer clock;
    while (micros.size() < count && (!decoding || !done_)) {
        clock.start();
        window_.Timer1_Timer();
        micros.push_back(clock.nsecsElapsed() / 1e3);
        QCoreApplication::processEvents();
    }
    player_.Stop();
    Wait_Done();
    return micros;
}

void Bench::Tick_Costs()
{
    std::vector<double> idle, decoding;
    for (int run = 0; run < Tick_Runs; ++run) {
        const QString name = Fresh_Copy();
        const std::vector<double> during = Ticks_While_Playing(name, true, Most_Ticks);
        decoding.insert(decoding.end(), during.begin(), during.end());
        // The same song again, from the cache: nothing is decoded.
        const std::vector<double> without = Ticks_While_Playing(name, false, std::max<std::size_t>(during.size(), 500));
        idle.insert(idle.end(), without.begin(), without.end());
    }
    const double idleMedian = Median(idle);
    const double decodingMedian = Median(decoding);
    std::printf("\nFrmFirst::Timer1_Timer() while the song plays (us)     median      p99   ticks\n");
    std::printf("  no summary being made                           %9.1f %8.1f %7zu\n", idleMedian,
                Percentile(idle, 0.99), idle.size());
    std::printf("  a summary being made                            %9.1f %8.1f %7zu\n", decodingMedian,
                Percentile(decoding, 0.99), decoding.size());
    std::printf("  ratio (goal <= 2)                               %9.2f\n", decodingMedian / idleMedian);
}

// The intervals between a 1 ms timer's timeouts from the double-click until
// `over` (given the milliseconds since the click), and where the worst came from.
Bench::Pauses Bench::Pauses_Until(const QString& name, const std::function<bool(double)>& over)
{
    QElapsedTimer clock;
    std::vector<double> beats;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] { beats.push_back(Ms(clock)); });
    double doneAt = -1;
    const QMetaObject::Connection done =
        QObject::connect(window_.SongShape, &SongShapeLoader::Done, [&] { doneAt = Ms(clock); });
    // Settled first, so that the first gap is the double-click's own.
    clock.start();
    beat.start();
    Run_Until([&] { return Ms(clock) >= 50; });
    std::size_t before = 0;
    double clickAt = 0;
    onDoubleClick_ = [&] {
        before = beats.size() - 1;
        clickAt = Ms(clock);
    };
    const bool clicked = Double_Click(name);
    onDoubleClick_ = nullptr;
    Pauses pauses;
    pauses.clickMs = Ms(clock) - clickAt;
    if (!clicked || !Run_Until([&] { return over(Ms(clock) - clickAt); }))
        return {};
    pauses.overMs = Ms(clock) - clickAt;
    beat.stop();
    QObject::disconnect(done);
    for (std::size_t i = before + 1; i < beats.size(); ++i) {
        pauses.gaps.push_back(beats[i] - beats[i - 1]);
        if (doneAt > clickAt + pauses.clickMs && beats[i - 1] < doneAt && beats[i] >= doneAt)
            pauses.doneMs = beats[i] - beats[i - 1];
    }
    return pauses;
}

void Bench::Event_Loop_Pauses()
{
    std::printf("\nthe event loop's pauses, 1 ms timer (ms)    longest      p99  timeouts  click to end"
                "  click's own  pause holding Done\n");
    const auto row = [](int run, const char* what, const Pauses& pauses) {
        std::printf("  run %d, %-28s %7.1f %8.2f %9zu %13.0f %12.1f", run, what, Percentile(pauses.gaps, 1),
                    Percentile(pauses.gaps, 0.99), pauses.gaps.size(), pauses.overMs, pauses.clickMs);
        if (pauses.doneMs >= 0)
            std::printf(" %19.1f", pauses.doneMs);
        std::printf("\n");
    };
    std::vector<double> longest[3], p99[3];
    const auto note = [&](int kind, const Pauses& pauses) {
        longest[kind].push_back(Percentile(pauses.gaps, 1));
        p99[kind].push_back(Percentile(pauses.gaps, 0.99));
    };
    const auto measure = [&](int run, int kind, const char* what) {
        const QString name = Fresh_Copy();
        const Pauses decoding = Pauses_Until(name, [this](double) { return done_; });
        // The same file from the cache, watched for as long as the summary took.
        const Pauses idle = Pauses_Until(name, [&](double since) { return since >= decoding.overMs; });
        if (decoding.gaps.empty() || idle.gaps.empty())
            return void(std::printf("run %d: the load did not finish\n", run));
        row(run, what, decoding);
        row(run, "nothing decoded", idle);
        note(kind, decoding);
        note(0, idle);
    };
    for (int run = 0; run < Pause_Runs; ++run)
        measure(run, 1, "summary being made");
    // As a station's cache is after some weeks: full of other songs' shapes.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/song-shapes";
    const QStringList entries = QDir(cache).entryList(QDir::Files);
    if (entries.isEmpty())
        return void(std::printf("the window's cache at %s is empty\n", qPrintable(cache)));
    for (int entry = 0; entry < Full_Cache_Entries; ++entry)
        QFile::copy(cache + "/" + entries.first(), QString("%1/filler-%2.shape").arg(cache).arg(entry));
    for (int run = 0; run < Full_Cache_Runs; ++run)
        measure(run, 2, "made, 2700 in the cache");

    std::printf("  over the runs                 longest (worst, median)   p99 (median)\n");
    const char* kinds[] = {"nothing decoded", "summary being made", "made, 2700 in the cache"};
    for (int kind : {0, 1, 2})
        if (!longest[kind].empty())
            std::printf("  %-28s %12.1f %8.1f %14.2f\n", kinds[kind], Percentile(longest[kind], 1),
                        Median(longest[kind]), Median(p99[kind]));
    std::printf("  goal: no pause over 16 ms while a summary is made\n");
}

// Storing a summary in a cache that already holds `entries` others. The
// fillers are one small entry copied: only their count costs the trimming.
std::vector<double> Store_Millis(const QString& folder, int entries, const SongSummary& summary)
{
    SummaryCache cache(folder, Cache_Bytes);
    if (entries > 0) {
        SongSummary tiny;
        tiny.Append(0.5f, -14);
        cache.Store({2, 0, 1, 1}, tiny);
        const QString first = folder + "/" + QDir(folder).entryList(QDir::Files).value(0);
        for (int entry = 1; entry < entries; ++entry)
            QFile::copy(first, QString("%1/filler-%2.shape").arg(folder).arg(entry));
    }
    std::vector<double> millis;
    for (int run = 0; run < Finish_Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        cache.Store({3, quint64(run), 1, 1}, summary);
        millis.push_back(Ms(clock));
    }
    return millis;
}

// What the loader does on its own thread once a summary is whole: find the
// ending, then store the summary, which writes it to disk and trims the cache.
void Bench::Finish_Costs()
{
    const SongSummary summary = window_.SongShape->Summary();
    if (summary.Steps() == 0)
        return;
    std::vector<double> ending;
    volatile double sink = 0;
    for (int run = 0; run < Finish_Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        sink = sink + Find_Ending(summary).begins;
        ending.push_back(Ms(clock));
    }
    std::printf("\nthe loader's finish, %zu steps (ms)                        median      max\n", summary.Steps());
    std::printf("  Find_Ending (own thread)                          %9.2f %8.2f\n", Median(ending),
                Percentile(ending, 1));
    QTemporaryDir folder;
    for (int entries : {0, 300, Full_Cache_Entries}) {
        const std::vector<double> store = Store_Millis(folder.filePath(QString::number(entries)), entries, summary);
        std::printf("  Store, %4d entries in the cache (own thread)     %9.2f %8.2f\n", entries, Median(store),
                    Percentile(store, 1));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Headless, never a real sound server, and a cache of this run's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK",
                "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE");
    QTemporaryDir scratch;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath("cache")));
    QApplication app(argc, argv);
    // The program's own font, for the window's own layout and the bar's width.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));

    const QString songs = scratch.filePath("songs");
    const QString song = scratch.filePath("song.mp3");
    if (!QDir().mkpath(songs) || !Make_Song(scratch.path(), song)) {
        std::printf("sox and lame are needed to make the song\n");
        return 1;
    }
    std::printf("a %d s MP3 of %lld bytes, 44.1 kHz stereo\n", Song_Seconds, QFile(song).size());

    Bench bench(songs, song);
    bench.First_Draws();
    bench.Tick_Costs();
    bench.Event_Loop_Pauses();
    bench.Finish_Costs();
    return 0;
}
