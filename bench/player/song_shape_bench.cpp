// A song's summary on the real backend: the whole summary of a song against
// GStreamer decoding the same file alone, how soon the first steps arrive,
// and an hour's summary: its size and the memory it takes to make. The summary
// is made on the decoding thread as each buffer comes, so its wall time and its
// processor time both grow by the work it adds. Both sides decode the file to
// the decoder's own raw samples; the summary's side also reads them.
#include "player/gst_song_decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each side is measured this many times, and the printed figures are medians. With 5 values Median
// reads index 2, the middle one.
constexpr int Runs = 5;

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits with no time limit. A crash or a nonzero exit code counts as failure.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count, size / 2 picks the upper of the two middle values, e.g. index 2 of 4.
    return values[values.size() / 2];
}

// A figure of /proc/self/status, in kB.
long Status_Kb(const char* field)
{
    // Linux only. Lines read like "VmRSS:  12345 kB". The result is -1 when the file cannot be
    // opened or the field is absent.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The processor time of all the process's threads so far.
double Cpu_Ms()
{
    rusage usage{};
    // RUSAGE_SELF covers every thread of the process, so GStreamer's streaming threads count too.
    // The figure is user plus system time.
    getrusage(RUSAGE_SELF, &usage);
    // Seconds become milliseconds and microseconds become milliseconds. For example, 1 s plus
    // 500000 µs gives 1500 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The -1 defaults mark a failed run. Bare_Decode returns them on an error, and Song checks wallMs
// < 0.
struct Timing {
    double wallMs = -1;
    double cpuMs = -1;
};

// GStreamer alone: the file decoded to nothing, as fast as it goes.
Timing Bare_Decode(const QString& file)
{
    GstElement* pipeline =
        gst_parse_launch("filesrc name=source ! decodebin ! audioconvert ! fakesink sync=false", nullptr);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    // encodeName gives filesrc the path in the local 8-bit file name encoding.
    g_object_set(source, "location", QFile::encodeName(file).constData(), nullptr);
    gst_object_unref(source);

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = Cpu_Ms();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks this thread with no timeout until end of stream or an error. No Qt events run
    // meanwhile.
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // Read before teardown, so setting the pipeline to NULL is not counted.
    const Timing timing{clock.nsecsElapsed() / 1e6, Cpu_Ms() - cpuBefore};
    const bool ok = GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? timing : Timing{};
}

struct Summary {
    bool finished = false;
    double firstMs = 0;  // Start to the first Grown
    double totalMs = 0;  // Start to Finished
    double cpuMs = 0;
    // Every Grown chunk is appended here. expectedSeconds keeps only the last value reported.
    SongSummary steps;
    double expectedSeconds = 0;
};

Summary Summarise(GstSongDecoder& decoder, const QString& file)
{
    Summary summary;
    QEventLoop loop;
    QElapsedTimer clock;
    // Processor time is taken from before Start. It also includes this thread's event loop.
    const double cpuBefore = Cpu_Ms();
    QObject::connect(&decoder, &SongDecoder::Grown, &loop, [&](const SongSummary& steps, double expectedSeconds) {
        // The first Grown is found by an empty summary. A first chunk with zero steps leaves it
        // empty, so a later chunk sets firstMs.
        if (summary.steps.Steps() == 0)
            summary.firstMs = clock.nsecsElapsed() / 1e6;
        summary.steps.Append(steps);
        summary.expectedSeconds = expectedSeconds;
    });
    QObject::connect(&decoder, &SongDecoder::Finished, &loop, [&] {
        summary.totalMs = clock.nsecsElapsed() / 1e6;
        summary.cpuMs = Cpu_Ms() - cpuBefore;
        summary.finished = true;
        loop.quit();
    });
    // On failure `finished` stays false, and callers drop the run.
    QObject::connect(&decoder, &SongDecoder::Failed, &loop, [&](const QString& reason) {
        std::printf("summary of %s failed: %s\n", qPrintable(file), qPrintable(reason));
        loop.quit();
    });
    clock.start();
    // Connections and the clock come first, then Start. exec returns only on Finished or Failed.
    decoder.Start(file);
    loop.exec();
    return summary;
}

void Song(GstSongDecoder& decoder, const QString& mp3)
{
    // The untimed pair warms plugins and the file cache. Without it, the first timed run would pay
    // for them.
    Bare_Decode(mp3);  // both warm: plugins loaded, file cached
    Summarise(decoder, mp3);

    std::vector<double> bareWall, bareCpu, wholeWall, wholeCpu, first;
    std::size_t steps = 0;
    for (int run = 0; run < Runs; ++run) {
        const Timing bare = Bare_Decode(mp3);
        const Summary summary = Summarise(decoder, mp3);
        // One failed run ends the whole table, and nothing is printed.
        if (!summary.finished || bare.wallMs < 0)
            return;
        bareWall.push_back(bare.wallMs);
        bareCpu.push_back(bare.cpuMs);
        wholeWall.push_back(summary.totalMs);
        wholeCpu.push_back(summary.cpuMs);
        first.push_back(summary.firstMs);
        // Every run summarises the same file, so the last run's step count stands for all.
        steps = summary.steps.Steps();
    }
    std::printf("235 s MP3 (192 kbit/s), medians of %d runs:        wall ms    processor ms\n", Runs);
    std::printf("  GStreamer decode alone                        %9.1f    %9.1f\n", Median(bareWall),
                Median(bareCpu));
    std::printf("  whole summary, GstSongDecoder (%5zu steps)   %9.1f    %9.1f\n", steps, Median(wholeWall),
                Median(wholeCpu));
    std::printf("  ratio                                         %9.2f    %9.2f   (goal <= 1.3)\n",
                Median(wholeWall) / Median(bareWall), Median(wholeCpu) / Median(bareCpu));
    std::printf("  Start to first Grown: median %.1f ms, slowest %.1f ms  (goal < 100 ms)\n", Median(first),
                *std::max_element(first.begin(), first.end()));
}

void Hour(GstSongDecoder& decoder, const QString& wav)
{
    // VmHWM is the process's peak resident size so far. Hour runs first in main, so little has
    // raised that peak before the summary.
    const long peakBefore = Status_Kb("VmHWM:");
    const long rssBefore = Status_Kb("VmRSS:");
    const Summary summary = Summarise(decoder, wav);
    if (!summary.finished)
        return;
    const long peakAfter = Status_Kb("VmHWM:");
    // Counts the elements of the three code arrays as bytes.
    const std::size_t bytes = summary.steps.Peak_Codes().size() + summary.steps.Loudness_Codes().size()
                                + summary.steps.High_Codes().size();
    std::printf("one hour, 44.1 kHz stereo 16-bit WAV (%.0f MB of file, %.0f MB as float samples):\n",
                QFile(wav).size() / 1e6, 3600.0 * 44100 * 2 * 4 / 1e6);
    std::printf("  summary: %zu steps, %zu bytes = %.2f MB  (goal < 2 MB)\n", summary.steps.Steps(), bytes,
                bytes / 1048576.0);
    std::printf("  summarised in %.1f s, first Grown after %.1f ms\n", summary.totalMs / 1000, summary.firstMs);
    std::printf("  memory: peak RSS %ld kB before, %ld kB after: grew %ld kB (RSS before %ld kB)\n", peakBefore,
                peakAfter, peakAfter - peakBefore, rssBefore);
}

// How long the GUI thread waits when it stops or replaces a summary midway.
void Stop_Latency(GstSongDecoder& decoder, const QString& wav, const QString& mp3)
{
    std::vector<double> cancels, restarts;
    for (int run = 0; run < Runs; ++run) {
        for (const bool restart : {false, true}) {
            QEventLoop loop;
            // The loop quits on the first Grown, so the decoder is midway. The connection goes
            // when the loop is destroyed at the end of each pass.
            QObject::connect(&decoder, &SongDecoder::Grown, &loop, &QEventLoop::quit);
            decoder.Start(wav);
            loop.exec();
            QElapsedTimer clock;
            clock.start();
            // Start while a summary runs measures replacing it. Cancel measures stopping it.
            if (restart)
                decoder.Start(mp3);
            else
                decoder.Cancel();
            (restart ? restarts : cancels).push_back(clock.nsecsElapsed() / 1e6);
            // Leaves the decoder idle for the next pass. After a restart, this also stops the MP3
            // summary.
            decoder.Cancel();
        }
    }
    std::printf("midway through the hour: Cancel returns in %.1f ms, Start of another song in %.1f ms (medians)\n",
                Median(cancels), Median(restarts));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    GstSongDecoder decoder;

    QTemporaryDir folder;
    const QString wav = folder.filePath("song.wav");
    const QString mp3 = folder.filePath("song.mp3");
    // The hour file is 3600 s of pink noise with a slow tremolo.
    const QString hour = folder.filePath("hour.wav");
    // Something like music: noise whose level comes and goes, and a chord.
    if (!Run("sox", {"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "235", "pinknoise", "synth",
                     "235", "sine", "mix", "220", "synth", "235", "sine", "mix", "330", "tremolo", "1.5", "70",
                     "vol", "0.5"})
        || !Run("lame", {"--quiet", "-b", "192", wav, mp3})
        || !Run("sox", {"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", hour, "synth", "3600", "pinknoise",
                        "tremolo", "0.5", "80", "vol", "0.5"})) {
        std::printf("sox and lame are needed to make the test songs\n");
        return 1;
    }
    // The 235 s WAV only feeds lame. After that, only the MP3 and the hour stay in the folder.
    QFile::remove(wav);

    // Hour runs before the others so its peak-memory reading is not hidden by an earlier peak.
    Hour(decoder, hour);
    Song(decoder, mp3);
    Stop_Latency(decoder, hour, mp3);
    QFile::remove(hour);
    return 0;
}
