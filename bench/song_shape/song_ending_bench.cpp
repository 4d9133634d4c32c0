// How well the ending rules find a song's ending, over made songs of every
// kind: fades of four curves and 3 to 16 s, cold stops, reverb tails, applause,
// talk, beds that only get quieter, silence and songs too short to judge, at
// -24 to -7 LUFS, with and without trailing silence.
//
// Two runs: summaries made directly from the songs' shapes (argument 1, count,
// default 2000), and summaries of audio rendered from the same kind of shapes
// and measured by libebur128 as a decode is (argument 2, count, default 100).
// Printed: the share of right kinds (goal at least 95 %), wrong kinds and
// missed kinds, and the end mark's error over the fades and cold stops found
// (goals: median at most 0.5 s, 95th percentile at most 1.5 s), also by curve
// and length.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "song_shape/song_ending.h"
#include "support/made_endings.h"

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
}

QString Kind_Name(EndingKind kind)
{
    return kind == EndingKind::None ? "none" : Song_End_Text(kind);
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * values.size()))];
}

QString Category(const MadeSong& song)
{
    if (song.tail != MadeTail::Fade)
        return "cold";
    static const char* const curves[] = {"linear dB", "linear amplitude", "logarithmic", "S-curve"};
    return QString("fade %1, %2 s")
        .arg(curves[int(song.curve)])
        .arg(song.fadeSeconds < 6 ? "3-6" : song.fadeSeconds < 10 ? "6-10" : "10-16");
}

void Report(const QString& title, const std::vector<MadeSong>& songs,
            const std::function<SongSummary(const MadeSong&, const MadeShape&)>& summarize)
{
    if (songs.empty())
        return;
    int right = 0, wrong = 0, missed = 0;
    std::vector<double> errors;
    QMap<QString, int> outcomes;
    QMap<QString, std::vector<double>> errorsBy;
    QStringList mistakes;
    double ruleMs = 0;
    for (const MadeSong& song : songs) {
        const MadeShape shape = Make_Shape(song);
        const SongSummary summary = summarize(song, shape);
        QElapsedTimer timer;
        timer.start();
        const SongEnding found = Find_Ending(summary);
        ruleMs += timer.nsecsElapsed() / 1e6;
        const SongEnding& expected = shape.expected;
        ++outcomes[Kind_Name(expected.kind) + " found as " + Kind_Name(found.kind)];
        if (found.kind != expected.kind) {
            ++(found.kind == EndingKind::None ? missed : wrong);
            mistakes << Describe(song) + " -> " + Kind_Name(found.kind);
        } else if (found.kind != EndingKind::None) {
            ++right;
            errors.push_back(std::abs(found.begins - expected.begins));
            errorsBy[Category(song)].push_back(found.begins - expected.begins);
        } else {
            ++right;
        }
    }
    Print(QString("%1: %2 songs, the rules take %3 ms a song")
              .arg(title)
              .arg(songs.size())
              .arg(ruleMs / songs.size(), 0, 'f', 2));
    Print(QString("  right kind %1 % (goal >= 95 %), wrong kind %2, no kind where one was %3")
              .arg(100.0 * right / songs.size(), 0, 'f', 1)
              .arg(wrong)
              .arg(missed));
    Print(QString("  end mark error over %1 fades and cold stops: median %2 s (goal <= 0.5), "
                  "95th percentile %3 s (goal <= 1.5), largest %4 s")
              .arg(errors.size())
              .arg(Percentile(errors, 0.5), 0, 'f', 2)
              .arg(Percentile(errors, 0.95), 0, 'f', 2)
              .arg(Percentile(errors, 1.0), 0, 'f', 2));
    for (auto it = outcomes.begin(); it != outcomes.end(); ++it)
        Print(QString("    %1 %2").arg(it.key(), -20).arg(it.value(), 5));
    Print("  signed end mark error (found - made), median and 5th to 95th percentile:");
    for (auto it = errorsBy.begin(); it != errorsBy.end(); ++it)
        Print(QString("    %1 %2 songs %3 s, %4 to %5 s")
                  .arg(it.key(), -31)
                  .arg(it.value().size(), 4)
                  .arg(Percentile(it.value(), 0.5), 5, 'f', 2)
                  .arg(Percentile(it.value(), 0.05), 5, 'f', 2)
                  .arg(Percentile(it.value(), 0.95), 5, 'f', 2));
    for (const QString& mistake : mistakes.mid(0, 8))
        Print("  wrong: " + mistake);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int madeCount = argc > 1 ? QString(argv[1]).toInt() : 2000;
    const int audioCount = argc > 2 ? QString(argv[2]).toInt() : 100;
    Report("Made summaries", Random_Songs(madeCount, 7),
           [](const MadeSong& song, const MadeShape& shape) { return Summary_Of(shape, song.seed); });
    Report("Audio measured by libebur128", Random_Songs(audioCount, 11), Measured_Summary);
    return 0;
}
