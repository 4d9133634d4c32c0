#include "song_shape/song_ending.h"

#include <algorithm>
#include <array>
#include <cmath>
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
constexpr double Shortest_Fade = 1.5;     // seconds from its start to gone
constexpr double Longest_Fade = 40;
constexpr int Window = Steps(0.4);        // momentary loudness is the mean of the last 400 ms
constexpr int Loudness_Lag = Window / 2;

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
    return SongEnding{EndingKind::Cold, (stop + 1) * Step};
}

// The music stops from near its level (what follows is a tail, applause or
// talk): its loudness falls 10 LU within one loudness window.
bool Stops_Abruptly(const std::vector<float>& levels, int from, int to)
{
    for (int i = std::max(from, Steps(0.1)); i <= to && i + Window < int(levels.size()); ++i) {
        const float high = *std::max_element(levels.begin() + i - Steps(0.1), levels.begin() + i + 1);
        if (high >= Near_Full && high - levels[i + Window] >= 10)
            return true;
    }
    return false;
}

// Falls steadily: never rises again by more than 5 dB (talk does), and stays
// at no level (within 3 dB) for half the fall, as applause or a quieter bed would.
bool Falls_Steadily(const std::vector<float>& smooth, int from, int end)
{
    float lowest = smooth[from];
    for (int i = from; i <= end; ++i) {
        lowest = std::min(lowest, smooth[i]);
        if (smooth[i] > lowest + 5)
            return false;
    }
    auto at = [&](float level) { return Last_At_Least(smooth, end, level); };
    for (float level = smooth[from]; level - 3 >= Gone; level -= 0.5f)
        if (at(level - 3) - at(level) > (end - from) / 2)
            return false;
    return true;
}

// The error left when y is fitted by least squares with the columns `used` of
// (1, u, u², u³); infinity when a fitted slope would rise.
double Fit_Error(const std::array<std::array<double, 4>, 4>& products, const std::array<double, 4>& byY, double yy,
                 const std::vector<int>& used)
{
    const int n = int(used.size());
    double a[4][5];
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            a[r][c] = products[used[r]][used[c]];
        a[r][n] = byY[used[r]];
    }
    for (int p = 0; p < n; ++p) {
        if (std::abs(a[p][p]) < 1e-9)
            return INFINITY;
        for (int r = 0; r < n; ++r) {
            if (r == p)
                continue;
            const double f = a[r][p] / a[p][p];
            for (int c = p; c <= n; ++c)
                a[r][c] -= f * a[p][c];
        }
    }
    double error = yy;
    for (int r = 0; r < n; ++r) {
        const double coefficient = a[r][n] / a[r][r];
        if (r > 0 && coefficient > 0)
            return INFINITY;
        error -= coefficient * byY[used[r]];
    }
    return error;
}

// Where the fall begins: the step between `earliest` and `latest` from which
// "steady, then falling ever faster" (level c, then c - a·u - b·u² - d·u³ with
// a, b, d not negative, u the seconds since) fits the smoothed loudness over
// [from, to] best. Fade curves of every usual shape are close to that.
int Fall_Start(const std::vector<float>& smooth, int from, int to, int earliest, int latest)
{
    static const std::vector<std::vector<int>> falls = {{0, 1},    {0, 2},    {0, 3},       {0, 1, 2},
                                                        {0, 1, 3}, {0, 2, 3}, {0, 1, 2, 3}};
    constexpr int Every = 5;
    int best = latest;
    double bestError = INFINITY;
    for (int start = earliest; start <= latest; start += Every) {
        std::array<std::array<double, 4>, 4> products{};
        std::array<double, 4> byY{};
        double yy = 0;
        for (int i = from; i <= to; i += Every) {
            const double u = std::max(0, i - start) * Step;
            const double y = std::max(smooth[i], Gone);
            const double columns[4] = {1, u, u * u, u * u * u};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    products[r][c] += columns[r] * columns[c];
                byY[r] += columns[r] * y;
            }
            yy += y * y;
        }
        for (const std::vector<int>& used : falls) {
            const double error = Fit_Error(products, byY, yy, used);
            if (error < bestError) {
                bestError = error;
                best = start;
            }
        }
    }
    return best;
}

// Fade: from the music's own level the loudness falls steadily until gone,
// over more than a moment, with no stop of the music on the way.
std::optional<SongEnding> Fade_Ending(const std::vector<float>& levels, int end)
{
    const std::vector<float> smooth = Smoothed(levels);
    const int top = Last_At_Least(smooth, end, -4);
    if (top < 0)
        return std::nullopt;
    // From here on, levels about the music's own level just before its fall.
    const float local = Median_Of(levels, top - Steps(8), top - Steps(3));
    const int fallen = std::isinf(local) ? -1 : Last_At_Least(smooth, end, local - 4);
    if (fallen < 0 || Stops_Abruptly(levels, fallen - Steps(1), fallen + Steps(0.5))
        || !Falls_Steadily(smooth, fallen, end))
        return std::nullopt;
    const int deeper = Last_At_Least(smooth, end, local - 12);
    // Every usual fade curve takes less than twice as long to fall its first
    // 4 dB as to fall the next 8.
    const int earliest = std::max(Steps(1), fallen - std::max(Steps(1), 2 * (deeper - fallen)));
    const int start = Fall_Start(smooth, std::max(0, earliest - Steps(2)), deeper, earliest, fallen) - Loudness_Lag;
    const double seconds = (end - start) * Step;
    if (seconds < Shortest_Fade || seconds > Longest_Fade)
        return std::nullopt;
    return SongEnding{EndingKind::Fade, std::max(start, 0) * Step};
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
    if (auto fade = Fade_Ending(levels, end))
        return *fade;
    return {};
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
