#include "song_shape/song_ending.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace {

constexpr double Step = SongSummary::Step_Seconds;
constexpr int Steps(double seconds) { return int(seconds / Step + 0.5); }

constexpr float Gate_Lufs = -70;          // quieter steps tell nothing of the song's level
constexpr double Shortest_Song = 10;      // seconds of sound
// Levels in LU about the song's typical loudness.
constexpr float Near_Full = -6;
constexpr float Gone = -30;
constexpr double Cold_Fall = 0.5;         // near full to gone, the loudness window included
constexpr double Shortest_Fade = 0.8;     // seconds from its start to gone: twice a loudness window
constexpr double Longest_Fade = 40;
constexpr int Window = Steps(0.4);        // momentary loudness is the mean of the last 400 ms

float Median(std::vector<float> values)
{
    if (values.empty())
        return -INFINITY;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

float Median_Of(const std::vector<float>& values, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(values.size()));
    return from < to ? Median({values.begin() + from, values.begin() + to}) : -INFINITY;
}

// The last step at or before `from` whose level reaches `level`; -1 when none.
int Last_At_Least(const std::vector<float>& levels, int from, float level)
{
    for (int i = from; i >= 0; --i)
        if (levels[i] >= level)
            return i;
    return -1;
}

float Peak_Db(const SongSummary& summary, int step)
{
    const float peak = summary.Peak(std::size_t(step));
    return peak > 0 ? 20 * std::log10(peak) : -100;
}

// Talk pauses between words: the sound drops 20 dB under its loud moments for
// 40 ms or more and comes back. Music under a song's end hardly ever does.
int Pauses(const SongSummary& summary, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(summary.Steps()));
    if (to - from < Steps(1))
        return 0;
    std::vector<float> peaks;
    for (int i = from; i < to; ++i)
        peaks.push_back(Peak_Db(summary, i));
    std::vector<float> sorted = peaks;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 9 / 10, sorted.end());
    const float loud = sorted[sorted.size() * 9 / 10];
    int count = 0, quiet = 0;
    for (float peak : peaks) {
        if (peak < loud - 20) {
            ++quiet;
        } else {
            if (quiet >= 4 && peak > loud - 10)
                ++count;
            if (peak > loud - 10)
                quiet = 0;
        }
    }
    return count;
}

// Talk: words with their pauses, three or more in the stretch.
bool Like_Talk(const SongSummary& summary, int from, int to)
{
    return Pauses(summary, from, to) >= 3;
}

// A final note rings out within half a second of the stop; a hall goes on.
// Quiet is 40 dB under the music, or the least peak a summary holds.
bool Rings_On(const SongSummary& summary, int stop, float quiet)
{
    quiet = std::max(quiet, 1.0f / 255);
    int last = stop;
    for (int i = stop; i < int(summary.Steps()); ++i)
        if (summary.Peak(std::size_t(i)) > quiet)
            last = i;
    return (last - stop) * Step > 0.5;
}

// Levels averaged as power over half a second around each step, so a beat's
// rise and fall no longer shows.
std::vector<float> Smoothed(const std::vector<float>& levels)
{
    constexpr int half = Steps(0.25);
    const int n = int(levels.size());
    std::vector<double> sums(n + 1, 0);
    for (int i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + std::pow(10.0, levels[i] / 10);
    std::vector<float> smoothed(n);
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - half), to = std::min(n, i + half + 1);
        const double mean = (sums[to] - sums[from]) / (to - from);
        smoothed[i] = mean > 0 ? float(10 * std::log10(mean)) : -INFINITY;
    }
    return smoothed;
}

// Beats and breaks are short dips in the music's loudness; a fade is a fall
// that stays. Dips narrower than `width` filled (the highest over the width,
// then the lowest of those: a closing), so the fall is left where it was.
std::vector<float> Dips_Filled(const std::vector<float>& levels, int width)
{
    const int n = int(levels.size()), half = width / 2;
    // The highest (or lowest) within half a width either side, in one pass:
    // the queue keeps the steps that may still be the answer, best first.
    auto sweep = [&](const std::vector<float>& from, bool highest) {
        auto better = [&](int a, int b) { return highest ? from[a] >= from[b] : from[a] <= from[b]; };
        std::vector<float> to(n);
        std::deque<int> queue;
        int next = 0;
        for (int i = 0; i < n; ++i) {
            for (; next <= std::min(n - 1, i + half); ++next) {
                while (!queue.empty() && better(next, queue.back()))
                    queue.pop_back();
                queue.push_back(next);
            }
            while (queue.front() < i - half)
                queue.pop_front();
            to[i] = from[queue.front()];
        }
        return to;
    };
    return sweep(sweep(levels, true), false);
}

// Cold: from near full to gone within half a second, after two seconds of
// music near its full level.
std::optional<SongEnding> Cold_Ending(const SongSummary& summary, const std::vector<float>& levels, int end)
{
    const int nearFull = Last_At_Least(levels, end, Near_Full);
    if ((end - nearFull) * Step > Cold_Fall)
        return std::nullopt;
    const int bodyFrom = nearFull - Steps(2.5), bodyTo = nearFull - Steps(0.5);
    if (Median_Of(levels, bodyFrom, bodyTo) < -4)
        return std::nullopt;
    std::vector<float> peaks;
    for (int i = std::max(bodyFrom, 0); i < bodyTo; ++i)
        peaks.push_back(summary.Peak(i));
    // The sound stops where its peaks fall 20 dB under the music's.
    const float loud = Median(peaks) * 0.1f;
    int stop = end;
    while (stop > std::max(nearFull - Steps(0.6), 0) && summary.Peak(stop) < loud)
        --stop;
    if (Like_Talk(summary, stop - Steps(3), stop) || Rings_On(summary, stop, loud * 0.1f))
        return std::nullopt;
    const double stops = (stop + 1) * Step;
    return SongEnding{EndingKind::Cold, stops, stops, stops};
}

// The music stops from near its level (what follows is a tail, applause or
// talk): its loudness falls 10 LU within one loudness window from where it
// held over the second and a half before, and never comes back; a beat or a
// break in the music dips as deep, but the music comes back. A fade that ends
// steeply has fallen already. A fast fade falls as fast, so this is only for
// a summary without highs.
bool Loudness_Stops(const std::vector<float>& levels, int from, int to)
{
    const int n = int(levels.size());
    for (int i = std::max(from, Steps(1.5)); i <= to && i + Window < n; ++i) {
        const float high = *std::max_element(levels.begin() + i - Steps(0.1), levels.begin() + i + 1);
        const float held = *std::max_element(levels.begin() + i - Steps(1.5), levels.begin() + i + 1);
        if (high >= Near_Full && high >= held - 3 && high - levels[i + Window] >= 10
            && *std::max_element(levels.begin() + i + Window, levels.end()) < high - 6)
            return true;
    }
    return false;
}

bool Has_Highs(const SongSummary& summary)
{
    for (std::size_t i = 0; i < summary.Steps(); ++i)
        if (std::isfinite(summary.High(i)))
            return true;
    return false;
}

// The highs' power over [from, to), in dB.
float Highs_Over(const SongSummary& summary, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += std::pow(10.0, summary.High(std::size_t(i)) / 10);
    return sum > 0 ? float(10 * std::log10(sum / (to - from))) : -INFINITY;
}

// The highs are the step's own, not a loudness window's: where the music
// stops they fall at once, from near where they held (the median of the
// last 1.5 s in tenths of a second, so a beat's attacks count for little)
// over the last 0.2 s to 12 dB under it in the next 0.1 s, while the loudness
// is still near the music's, and what rings on never brings them back within
// 6 dB of that. The fastest usual fade loses some 5 dB in that time; a beat's
// or a break's music comes back.
bool Highs_Stop(const SongSummary& summary, const std::vector<float>& levels, float local, int from, int to)
{
    const int n = int(summary.Steps()), span = Steps(0.1);
    for (int i = std::max(from, Steps(1.5)); i <= to && i + span < n; ++i) {
        std::vector<float> blocks;
        for (int j = i - Steps(1.5); j < i; j += span)
            blocks.push_back(Highs_Over(summary, j, j + span));
        const float held = Median(blocks), after = Highs_Over(summary, i, i + span);
        const float before = std::min(Highs_Over(summary, i - 2 * span, i - span), Highs_Over(summary, i - span, i));
        if (levels[i] < local + Near_Full || !(before >= held - 3 && after <= held - 12))
            continue;
        bool back = false;
        for (int j = i + span; j + span <= n && !back; j += span)
            back = Highs_Over(summary, j, j + span) > after + 6;
        if (!back)
            return true;
    }
    return false;
}

bool Stops_Abruptly(const SongSummary& summary, const std::vector<float>& levels, float local, int from, int to)
{
    return Has_Highs(summary) ? Highs_Stop(summary, levels, local, from, to) : Loudness_Stops(levels, from, to);
}

// Applause, or a bed left on when the music stops: the loudness steps down
// 5 dB or more within half a second and then holds, within 4 dB, for 2.5 s;
// or, nearer the music's level, steps down 3 dB within a second and holds
// within 1 dB for 3 s, steadier than music as a rule. A fade's
// loudness goes on falling.
bool Steps_Down_To_A_Bed(const std::vector<float>& levels, const std::vector<float>& smooth, int from, int end)
{
    const int drop = Steps(0.5), hold = Steps(2.5);
    for (int i = std::max(from, drop); i + hold <= end; ++i) {
        if (smooth[i - drop] - smooth[i] < 5)
            continue;
        const auto [low, high] = std::minmax_element(smooth.begin() + i, smooth.begin() + i + hold);
        if (*high - *low <= 4)
            return true;
    }
    // Held from one loudness window on, once the music has left the window.
    const int steady = Steps(3);
    for (int i = std::max(from, Steps(1)); i + Window + steady <= end; ++i) {
        if (smooth[i - Steps(1)] - smooth[i] < 3)
            continue;
        const auto [low, high] = std::minmax_element(levels.begin() + i + Window, levels.begin() + i + Window + steady);
        if (*high - *low <= 1.0)
            return true;
    }
    return false;
}

// A quieter stretch that stops: the loudness held between 5 and 13 dB under
// the music for 1.5 s, then goes from 12 dB under it to gone within half a
// second. A fade falls through that band rather than staying there, a fast
// one takes longer over its last 18 dB, and music that comes in bursts dips
// out of the band between them.
bool Stops_From_Lower(const std::vector<float>& levels, float local, int end)
{
    const int stop = Last_At_Least(levels, end, local - 12);
    if (stop < Steps(1.5) || end - stop > Steps(0.5))
        return false;
    const auto [low, high] = std::minmax_element(levels.begin() + stop - Steps(1.5), levels.begin() + stop);
    return *low >= local - 13 && *high <= local - 5;
}

// The fade curves of audio editors, as gains over the fade (x from 0 to 1):
// linear in dB (48 and 100 dB deep), linear in amplitude, logarithmic,
// S-shaped (raised cosine), and the slow starters, quarter sine and inverted
// parabola, which lose under 3 dB in their first half.
constexpr int Curve_Count = 7;

double Fade_Gain(int curve, double x)
{
    switch (curve) {
    case 0:
        return std::pow(10.0, -48 * x / 20);
    case 1:
        return std::pow(10.0, -100 * x / 20);
    case 2:
        return 1 - x;
    case 3:
        return 1 - std::log10(1 + 9 * x);
    case 4:
        return 0.5 * (1 + std::cos(M_PI * x));
    case 5:
        return std::cos(M_PI / 2 * x);
    default:
        return 1 - x * x;
    }
}

// Each curve kept as the running integral of its power, so the mean power of
// a loudness window over the fade is the difference of two look-ups: the fit
// then sees the fall's foot as blurred as the loudness shows it, not a lag.
constexpr int Curve_Samples = 1000;
struct Fade_Curve {
    std::array<double, Curve_Samples + 1> power{};  // from the fade's start to x
    double twelve_down = 1;                         // where the gain is 12 dB down
};

const std::array<Fade_Curve, Curve_Count>& Fade_Curves()
{
    static const std::array<Fade_Curve, Curve_Count> curves = [] {
        std::array<Fade_Curve, Curve_Count> made{};
        for (int c = 0; c < Curve_Count; ++c) {
            double last = 1;
            for (int k = 1; k <= Curve_Samples; ++k) {
                const double x = double(k) / Curve_Samples, gain = std::max(Fade_Gain(c, x), 0.0);
                made[c].power[k] = made[c].power[k - 1] + (last * last + gain * gain) / 2 / Curve_Samples;
                if (gain <= 0.2512 && last > 0.2512)
                    made[c].twelve_down = x;
                last = gain;
            }
        }
        return made;
    }();
    return curves;
}

// The power from the fade's start to x: whole before it, nothing after it.
double Power_To(const Fade_Curve& curve, double x)
{
    if (x <= 0)
        return x;
    if (x >= 1)
        return curve.power.back();
    const double at = x * Curve_Samples;
    const int k = int(at);
    return curve.power[k] + (at - k) * (curve.power[k + 1] - curve.power[k]);
}

// Where the fall may begin: the start, between `earliest` and `latest`, of
// each fade curve fitted to the smoothed loudness from two seconds before
// `earliest` down to `gone`, the curve's top at the music's level before the
// fall. A fade is a gain on the music, so its slow start shows in the shape of
// the whole fall, not where the loudness first leaves the music's own
// variation. The fit weighs each sample's
// distance, not its square, so a swell or a break the music makes under the
// fade counts for no more than its size. The curve's length follows from
// where it passes 12 dB down: near `deeper`, give or take the music's own
// variation. Music's variation lets curves of other shapes fit nearly as well:
// the starts of those within a fifth of the best fit's error are where the
// fall may begin.
struct Fall {
    int start = 0;
    int earliest = 0;
    int latest = 0;
};

// The smoothed loudness is a 400 ms window ending at the step, smoothed over
// 500 ms about it: near enough a 640 ms window 200 ms back. Under 50 dB down
// the music, what a curve does no longer shows.
constexpr int Seen_Lag = Steps(0.2);
constexpr int Seen_Half = Steps(0.32);
constexpr float Floor = -50;

Fall Fall_Start(const std::vector<float>& smooth, float music, int earliest, int latest, int deeper, int gone)
{
    const int from = std::max(0, earliest - Steps(2));
    // Some sixty loudness samples and a hundred starts are plenty for a fit.
    const int sampleEvery = std::max(Steps(0.1), (gone - from) / 60);
    std::vector<std::pair<int, float>> samples;
    for (int i = from; i <= gone; i += sampleEvery)
        samples.push_back({i - Seen_Lag, std::max(smooth[i] - music, Floor)});
    auto error = [&](const Fade_Curve& curve, double start, double length) {
        double distance = 0;
        for (const auto& [centre, level] : samples) {
            const double power = (Power_To(curve, (centre + Seen_Half - start) / length)
                                  - Power_To(curve, (centre - Seen_Half - start) / length))
                                 * length / (2 * Seen_Half);
            const float seen = power > 1e-4 ? 10 * std::log10(float(power)) : Floor;
            distance += std::abs(std::max(seen, Floor) - level);
        }
        return distance / double(samples.size());
    };
    const int coarse = Steps(0.1), fine = Steps(0.02);
    const int startEvery = std::max(coarse, (latest - earliest) / 100);
    std::array<std::pair<double, int>, Curve_Count> fits;
    fits.fill({INFINITY, latest});
    for (int c = 0; c < Curve_Count; ++c) {
        const Fade_Curve& curve = Fade_Curves()[c];
        auto fit = [&](int passesFrom, int passesTo, int startFrom, int startTo, int every, int startStep) {
            std::pair<double, int> best{INFINITY, latest};
            int bestPasses = passesFrom;
            for (int passes = passesFrom; passes <= passesTo; passes += every)
                for (int start = startFrom; start <= std::min(startTo, passes - fine); start += startStep) {
                    const double e = error(curve, start, (passes - start) / curve.twelve_down);
                    if (e < best.first) {
                        best = {e, start};
                        bestPasses = passes;
                    }
                }
            return std::pair{best, bestPasses};
        };
        const auto [rough, passes] = fit(deeper - Steps(2), deeper + Steps(2), earliest, latest, coarse, startEvery);
        fits[c] = fit(passes - coarse, passes + coarse, std::max(earliest, rough.second - startEvery),
                      std::min(latest, rough.second + startEvery), fine, fine)
                      .first;
    }
    const auto [bestError, bestStart] = *std::min_element(fits.begin(), fits.end());
    Fall fall{bestStart, bestStart, bestStart};
    for (const auto& [error, start] : fits)
        if (error <= bestError * 1.2 + 0.05) {
            fall.earliest = std::min(fall.earliest, start);
            fall.latest = std::max(fall.latest, start);
        }
    return fall;
}

// A hall's tail: what rings on after the music stops loses its highs first and
// has no attacks; a fade keeps the music's brightness and its attacks. The
// brightness is the highs' level over the loudness window less the loudness;
// the tail 6 to 30 dB down is 4 dB darker than the music's last 3 s before the
// fall, with under one attack (the highs up 6 dB within 30 ms) a second. A
// summary without highs tells nothing of it.
bool Like_A_Halls_Tail(const SongSummary& summary, const std::vector<float>& levels, float local, int fallen, int end)
{
    const int from = std::max(fallen - Steps(3), Window);
    if (from >= fallen)
        return false;
    std::vector<float> before, tail;
    double highs = 0;
    for (int i = from - Window; i < from; ++i)
        highs += std::pow(10.0, summary.High(i) / 10);
    for (int i = from; i <= end; ++i) {
        highs += std::pow(10.0, summary.High(i) / 10) - std::pow(10.0, summary.High(i - Window) / 10);
        const float brightness = highs > 0 ? float(10 * std::log10(highs / Window)) - levels[i] : -INFINITY;
        if (!std::isfinite(brightness))
            continue;
        if (i < fallen)
            before.push_back(brightness);
        else if (levels[i] < local - 6 && levels[i] >= local - 30)
            tail.push_back(brightness);
    }
    if (before.empty() || tail.empty() || Median(tail) > Median(before) - 4)
        return false;
    const int deep = std::max(Last_At_Least(levels, end, local - 25), fallen + Steps(0.5));
    int attacks = 0;
    for (int i = std::max(fallen, 3); i < std::min(deep, end); ++i) {
        const float high = summary.High(i);
        if (std::isfinite(high) && high - std::min({summary.High(i - 1), summary.High(i - 2), summary.High(i - 3)}) >= 6)
            ++attacks;
    }
    return attacks < (deep - fallen) * Step;
}

// Fade: from the music's own level the loudness falls until gone, over more
// than a moment, with no stop of the music on the way. The music may swell,
// dip and break under its fade, so how evenly it falls tells little.
std::optional<SongEnding> Fade_Ending(const SongSummary& summary, const std::vector<float>& levels, int end)
{
    const std::vector<float> smooth = Dips_Filled(Smoothed(levels), Steps(1));
    const int top = Last_At_Least(smooth, end, -4);
    if (top < 0)
        return std::nullopt;
    // From here on, levels about the music's own level before its fall: a
    // slow fade holds within a few dB of it for seconds, so it is taken from
    // 4 to 12 s before the loudness is 4 dB under the song's typical.
    const float local = Median_Of(levels, top - Steps(12), top - Steps(4));
    const int fallen = std::isinf(local) ? -1 : Last_At_Least(smooth, end, local - 4);
    if (fallen < 0 || Stops_Abruptly(summary, levels, local, fallen - Steps(1.5), fallen + Steps(0.5))
        || Stops_From_Lower(levels, local, end) || Steps_Down_To_A_Bed(levels, smooth, fallen - Steps(10), end)
        || Like_Talk(summary, end - Steps(3), end) || Like_A_Halls_Tail(summary, levels, local, fallen, end))
        return std::nullopt;
    const int deeper = Last_At_Least(smooth, end, local - 12);
    const int gone = Last_At_Least(smooth, end, local + Gone);
    // The slowest usual curve, an inverted parabola, takes 1.6 times as long
    // to lose its first 4 dB as the rest down to gone; the rest is margin for
    // the music's own variation.
    const int earliest = std::max(Steps(1), fallen - std::max(Steps(1), 2 * (gone - fallen)));
    const Fall fall = Fall_Start(smooth, local, earliest, fallen, deeper, gone);
    const double seconds = (end - fall.start) * Step;
    // Unsure where the fade begins by more than it lasts (and 3 s): no
    // suggestion, as a wrong one is worse than none.
    const double doubt = (fall.latest - fall.earliest) * Step;
    if (seconds < Shortest_Fade || seconds > Longest_Fade || doubt > std::max(3.0, seconds))
        return std::nullopt;
    auto at = [](int step) { return std::max(step, 0) * Step; };
    return SongEnding{EndingKind::Fade, at(fall.start), at(fall.earliest), at(fall.latest)};
}

}  // namespace

SongEnding Find_Ending(const SongSummary& summary)
{
    const int n = int(summary.Steps());
    std::vector<float> loudness(n);
    std::vector<float> audible;
    for (int i = 0; i < n; ++i) {
        loudness[i] = summary.Loudness(i);
        if (loudness[i] > Gate_Lufs)
            audible.push_back(loudness[i]);
    }
    if (audible.size() * Step < Shortest_Song)
        return {};
    const float typical = Median(audible);
    std::vector<float> levels(n);
    for (int i = 0; i < n; ++i)
        levels[i] = loudness[i] - typical;

    const int end = Last_At_Least(levels, n - 1, Gone);
    if (auto cold = Cold_Ending(summary, levels, end))
        return *cold;
    if (auto fade = Fade_Ending(summary, levels, end))
        return *fade;
    return {};
}

namespace {

QString Minutes_Seconds(double seconds)
{
    const int whole = int(seconds);
    return QString::number(whole / 60) + u':' + QString::number(whole % 60).rightJustified(2, u'0');
}

}  // namespace

QString Ending_Doubt(const SongEnding& ending)
{
    if (ending.kind != EndingKind::Fade || ending.latest - ending.earliest <= 1)
        return {};
    return QString("the fade begins between %1 and %2")
        .arg(Minutes_Seconds(std::floor(ending.earliest)), Minutes_Seconds(std::ceil(ending.latest)));
}

QString Song_End_Text(EndingKind kind)
{
    switch (kind) {
    case EndingKind::Fade:
        return "Fade";
    case EndingKind::Cold:
        return "Cold";
    case EndingKind::None:
        break;
    }
    return {};
}
