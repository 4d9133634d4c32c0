// How well the ending rules do on endings made from real recorded songs by
// bench/song_shape/make_real_endings.sh (run it first; the audio stays out of git):
//   real_ending_bench [FOLDER]      (default: real-endings beside the build)
// Each file is summarised as the program does (GStreamer and libebur128); the
// summaries are kept beside the files, so a second run only runs the rules.
//
// The songs come in two halves. The rules were tuned on half 1 only: half 2 is
// the figure to believe. Printed per ending and per half: the kind found, the
// end mark's error, and the totals against the goals.
#include "player/gst_song_decoder.h"
#include "song_shape/song_ending.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int Tuned_Half = 1;

struct Case {
    QString song;
    int half = 0;
    QString name;
    QString file;
    QString kind;  // Fade, Cold, None, or Cut (shown apart from the goals)
    double begins = 0;
    SongEnding found;
    std::optional<double> ownSpreadDb;
};

void Print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * values.size()))];
}

QString Kind_Name(EndingKind kind)
{
    return kind == EndingKind::None ? "None" : Song_End_Text(kind);
}

std::optional<SongSummary> Decoded(GstSongDecoder& decoder, const QString& file)
{
    SongSummary summary;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&decoder, &SongDecoder::Grown, &loop,
                     [&](const SongSummary& steps, double) { summary.Append(steps); });
    QObject::connect(&decoder, &SongDecoder::Finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&decoder, &SongDecoder::Failed, &loop, [&](const QString& reason) {
        Print("cannot summarise " + file + ": " + reason);
        loop.quit();
    });
    decoder.Start(file);
    loop.exec();
    if (!finished)
        return std::nullopt;
    return summary;
}

// The summary kept beside the file: peak, loudness and high codes.
std::optional<SongSummary> Summary_Of(GstSongDecoder& decoder, const QString& file)
{
    QFile kept(file + ".summary");
    if (kept.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = kept.readAll();
        const auto third = bytes.size() / 3;
        return SongSummary::From_Codes({bytes.begin(), bytes.begin() + third},
                                       {bytes.begin() + third, bytes.begin() + 2 * third},
                                       {bytes.begin() + 2 * third, bytes.end()});
    }
    auto summary = Decoded(decoder, file);
    if (summary && kept.open(QIODevice::WriteOnly)) {
        kept.write(reinterpret_cast<const char*>(summary->Peak_Codes().data()), qint64(summary->Steps()));
        kept.write(reinterpret_cast<const char*>(summary->Loudness_Codes().data()), qint64(summary->Steps()));
        kept.write(reinterpret_cast<const char*>(summary->High_Codes().data()), qint64(summary->Steps()));
    }
    return summary;
}

// The gain of a fade made by sox (case "fade SHAPE LENGTHs ..."), x from 0 to
// 1 over the fade, for each of sox's shapes; none for other cases.
std::optional<double> Sox_Gain(const Case& c, double x)
{
    const QString shape = c.name.section(' ', 1, 1);
    if (c.kind != "Fade")
        return std::nullopt;
    if (shape == "q")
        return std::cos(M_PI / 2 * x);
    if (shape == "h")
        return (1 + std::cos(M_PI * x)) / 2;
    if (shape == "t")
        return 1 - x;
    if (shape == "l")
        return std::pow(10.0, -5 * x);
    if (shape == "p")
        return 1 - x * x;
    return std::nullopt;
}

// How long the fade takes to take `db` off the music.
std::optional<double> Seconds_To_Lose(const Case& c, double db)
{
    const double length = c.name.section(' ', 2, 2).chopped(1).toDouble();
    if (!Sox_Gain(c, 0) || length <= 0)
        return std::nullopt;
    double low = 0, high = 1;
    for (int i = 0; i < 40; ++i)
        (*Sox_Gain(c, (low + high) / 2) > std::pow(10.0, -db / 20) ? low : high) = (low + high) / 2;
    return length * low;
}

// Where a fade has taken 3 dB off the music: where a listener hears the
// ending begin.
std::optional<double> Three_Db_Down(const Case& c)
{
    const auto seconds = Seconds_To_Lose(c, 3);
    return seconds ? std::optional(c.begins + *seconds) : std::nullopt;
}

// The music's own rise and fall before a fade: the standard deviation of its
// loudness (as power over 1 s blocks) over the 20 s before the fade begins.
// A fade's start cannot be placed closer than the time it takes to lose about
// this much.
std::optional<double> Own_Spread_Db(const SongSummary& summary, const Case& c)
{
    if (c.kind != "Fade" || c.begins < 21)
        return std::nullopt;
    // The loudness window ends at its step: a block's steps are 0.4 s later.
    const auto step = [](double seconds) { return std::size_t(seconds / SongSummary::Step_Seconds + 0.5); };
    std::vector<double> blocks;
    for (double from = c.begins - 20; from + 1 <= c.begins + 1e-9; from += 1) {
        double power = 0;
        for (std::size_t i = step(from + 0.4); i < step(from + 1.4); ++i)
            power += std::pow(10.0, summary.Loudness(i) / 10);
        blocks.push_back(10 * std::log10(power / double(step(from + 1.4) - step(from + 0.4))));
    }
    double mean = 0, squares = 0;
    for (double b : blocks)
        mean += b / double(blocks.size());
    for (double b : blocks)
        squares += (b - mean) * (b - mean) / double(blocks.size());
    return std::sqrt(squares);
}

QString Group(const Case& c)
{
    if (c.kind == "Fade")
        return "fade " + c.name.section(' ', 1, 1) + ", " + c.name.section(' ', 3, 3);
    return c.name;
}

void Report(const std::vector<Case>& cases, int half)
{
    int kinded = 0, kindRight = 0, none = 0, suggested = 0;
    std::vector<double> fadeErrors, coldErrors, heardErrors;
    QMap<QString, QString> groups;
    QMap<QString, std::vector<double>> groupErrors;
    QMap<QString, int> groupCount, groupRight;
    for (const Case& c : cases) {
        if (c.half != half)
            continue;
        const QString found = Kind_Name(c.found.kind);
        const bool right = c.kind == "Cut" ? true : found == c.kind;
        const QString group = Group(c);
        ++groupCount[group];
        groupRight[group] += right;
        if (c.kind == "Fade" || c.kind == "Cold") {
            ++kinded;
            kindRight += right;
            if (right) {
                const double error = c.found.begins - c.begins;
                (c.kind == "Fade" ? fadeErrors : coldErrors).push_back(std::abs(error));
                if (const auto heard = Three_Db_Down(c))
                    heardErrors.push_back(std::abs(c.found.begins - *heard));
                groupErrors[group].push_back(error);
            }
        } else if (c.kind == "None") {
            ++none;
            suggested += c.found.kind != EndingKind::None;
        }
    }
    Print(QString("Half %1 (%2):").arg(half).arg(half == Tuned_Half ? "tuned on" : "never tuned on"));
    Print(QString("  fades and cold cuts: kind right %1 of %2 = %3 % (goal >= 95 %)")
              .arg(kindRight)
              .arg(kinded)
              .arg(100.0 * kindRight / std::max(kinded, 1), 0, 'f', 1));
    Print(QString("  endings that deserve none: a suggestion on %1 of %2 (goal <= 1 in 15)").arg(suggested).arg(none));
    Print(QString("  fade end mark error: median %1 s (goal <= 0.3), 95th percentile %2 s (goal <= 1.0), "
                  "largest %3 s, over %4")
              .arg(Percentile(fadeErrors, 0.5), 0, 'f', 2)
              .arg(Percentile(fadeErrors, 0.95), 0, 'f', 2)
              .arg(Percentile(fadeErrors, 1.0), 0, 'f', 2)
              .arg(fadeErrors.size()));
    Print(QString("  the same against where the fade has taken 3 dB off (not a goal): median %1 s, "
                  "95th percentile %2 s")
              .arg(Percentile(heardErrors, 0.5), 0, 'f', 2)
              .arg(Percentile(heardErrors, 0.95), 0, 'f', 2));
    Print(QString("  cold stop end mark error: median %1 s, largest %2 s, over %3")
              .arg(Percentile(coldErrors, 0.5), 0, 'f', 2)
              .arg(Percentile(coldErrors, 1.0), 0, 'f', 2)
              .arg(coldErrors.size()));
    Print("  by kind of ending:           right   signed error median, 5th to 95th pct");
    for (auto it = groupCount.begin(); it != groupCount.end(); ++it) {
        const std::vector<double>& errors = groupErrors[it.key()];
        QString line = QString("    %1 %2/%3").arg(it.key(), -24).arg(groupRight[it.key()], 3).arg(it.value(), -3);
        if (!errors.empty())
            line += QString("   %1 s, %2 to %3 s")
                        .arg(Percentile(errors, 0.5), 6, 'f', 2)
                        .arg(Percentile(errors, 0.05), 6, 'f', 2)
                        .arg(Percentile(errors, 0.95), 6, 'f', 2);
        Print(line);
    }
}

// Why the fades' marks are off by what they are: per shape, the error beside
// how long the fade takes to lose its first 1 dB, against how much the music's
// own loudness varies; and whether the tooltip's range holds the start.
void Report_Fade_Doubt(const std::vector<Case>& cases, int half)
{
    QMap<QString, std::vector<double>> errors, oneDb;
    std::vector<double> spreads, spreadLost;
    int found = 0, ranged = 0, inRange = 0, withinSecond = 0;
    for (const Case& c : cases) {
        if (c.half != half || c.kind != "Fade" || c.found.kind != EndingKind::Fade)
            continue;
        const QString shape = c.name.section(' ', 1, 1);
        errors[shape].push_back(std::abs(c.found.begins - c.begins));
        if (const auto seconds = Seconds_To_Lose(c, 1))
            oneDb[shape].push_back(*seconds);
        if (c.ownSpreadDb) {
            spreads.push_back(*c.ownSpreadDb);
            if (const auto seconds = Seconds_To_Lose(c, *c.ownSpreadDb))
                spreadLost.push_back(*seconds);
        }
        ++found;
        // As the tooltip shows it: whole seconds, when unsure by more than one.
        if (c.found.latest - c.found.earliest > 1) {
            ++ranged;
            inRange += std::floor(c.found.earliest) <= c.begins && c.begins <= std::ceil(c.found.latest);
        } else {
            withinSecond += std::abs(c.found.begins - c.begins) <= 1;
        }
    }
    Print(QString("  the music's own loudness before a fade (1 s blocks over 20 s): standard deviation %1 dB "
                  "(median over fades)")
              .arg(Percentile(spreads, 0.5), 0, 'f', 2));
    const auto quick = std::count_if(spreadLost.begin(), spreadLost.end(), [](double s) { return s <= 0.3; });
    Print(QString("  the time each fade takes to lose as much as its music's own spread: median %1 s, "
                  "95th percentile %2 s; within 0.3 s on %3 of %4")
              .arg(Percentile(spreadLost, 0.5), 0, 'f', 2)
              .arg(Percentile(spreadLost, 0.95), 0, 'f', 2)
              .arg(quick)
              .arg(spreadLost.size()));
    Print("  by shape: the median end mark error, and the median time the fade takes to lose its first 1 dB");
    for (auto it = errors.begin(); it != errors.end(); ++it)
        Print(QString("    %1   %2 s   %3 s")
                  .arg(it.key())
                  .arg(Percentile(it.value(), 0.5), 5, 'f', 2)
                  .arg(Percentile(oneDb[it.key()], 0.5), 5, 'f', 2));
    Print(QString("  the tooltip's range: shown on %1 of %2 fades found, the start within it on %3; "
                  "without a range, the mark within 1 s on %4 of %5")
              .arg(ranged)
              .arg(found)
              .arg(inRange)
              .arg(withinSecond)
              .arg(found - ranged));
}

// The rules on a five-minute summary: made endings end to end, the last a
// long fade (the rules' slowest path).
void Five_Minutes(GstSongDecoder& decoder, const QDir& folder, const std::vector<Case>& cases)
{
    SongSummary song;
    for (const Case& c : cases)
        if (song.Seconds() < 260)
            if (auto summary = Summary_Of(decoder, folder.filePath(c.file)))
                song.Append(*summary);
    const auto fade = std::find_if(cases.begin(), cases.end(), [](const Case& c) { return c.name.startsWith("fade t 15s"); });
    if (fade != cases.end())
        if (auto summary = Summary_Of(decoder, folder.filePath(fade->file)))
            song.Append(*summary);
    // Processor time too: the machine may be busy with other work.
    auto thread_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    std::vector<double> ms, cpuMs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = thread_ms();
        Find_Ending(song);
        cpuMs.push_back(thread_ms() - cpuBefore);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    Print(QString("the rules on a %1 s summary ending in a fade (%2): %3 ms wall, %4 ms processor "
                  "(medians of 5; goal < 50 ms)")
              .arg(song.Seconds(), 0, 'f', 0)
              .arg(Kind_Name(Find_Ending(song).kind))
              .arg(Percentile(ms, 0.5), 0, 'f', 2)
              .arg(Percentile(cpuMs, 0.5), 0, 'f', 2));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString(argv[1]) : QCoreApplication::applicationDirPath() + "/../real-endings");
    QFile truth(folder.filePath("truth.tsv"));
    if (!truth.open(QIODevice::ReadOnly)) {
        Print("no " + truth.fileName() + ": make it with bench/song_shape/make_real_endings.sh " + folder.path());
        return 1;
    }
    std::vector<Case> cases;
    truth.readLine();
    while (!truth.atEnd()) {
        const QStringList fields = QString::fromUtf8(truth.readLine()).trimmed().split('\t');
        if (fields.size() == 6)
            cases.push_back({fields[0], fields[1].toInt(), fields[2], fields[3], fields[4], fields[5].toDouble(), {}, {}});
    }
    GstSongDecoder decoder;
    double ruleMs = 0, slowestMs = 0;
    Print(QString("%1 %2 %3 %4 %5 %6").arg("song", -22).arg("half").arg("ending", -24).arg("made", -11).arg("found", -11).arg("error s"));
    for (Case& c : cases) {
        const auto summary = Summary_Of(decoder, folder.filePath(c.file));
        if (!summary)
            continue;
        QElapsedTimer timer;
        timer.start();
        c.found = Find_Ending(*summary);
        c.ownSpreadDb = Own_Spread_Db(*summary, c);
        const double ms = timer.nsecsElapsed() / 1e6;
        ruleMs += ms;
        slowestMs = std::max(slowestMs, ms);
        const QString made = c.kind == "None" ? "None" : QString("%1 %2").arg(c.kind).arg(c.begins, 0, 'f', 2);
        const QString found = c.found.kind == EndingKind::None
                                  ? "None"
                                  : QString("%1 %2").arg(Kind_Name(c.found.kind)).arg(c.found.begins, 0, 'f', 2);
        QString error = c.found.kind != EndingKind::None && c.kind != "None"
                            ? QString::number(c.found.begins - c.begins, 'f', 2)
                            : QString();
        if (c.found.latest - c.found.earliest > 0)
            error += QString("  (may begin %1 to %2)").arg(c.found.earliest, 0, 'f', 2).arg(c.found.latest, 0, 'f', 2);
        Print(QString("%1 %2    %3 %4 %5 %6")
                  .arg(c.song.left(22), -22)
                  .arg(c.half)
                  .arg(c.name, -24)
                  .arg(made, -11)
                  .arg(found, -11)
                  .arg(error));
    }
    Print(QString("\nthe rules take %1 ms an ending on average, %2 ms at most (30-50 s files)")
              .arg(ruleMs / std::max<std::size_t>(cases.size(), 1), 0, 'f', 2)
              .arg(slowestMs, 0, 'f', 2));
    Five_Minutes(decoder, folder, cases);
    for (int half : {Tuned_Half, 3 - Tuned_Half}) {
        Report(cases, half);
        Report_Fade_Doubt(cases, half);
    }
    return 0;
}
