/*
 * Tests Find_Ending, which judges a SongSummary's close as a fade, a cold stop or neither, and
 * reports the second where it begins. Most tests describe a song as a MadeSong, turn it into a
 * MadeShape with Make_Shape, and summarise it with Summary_Of or, from rendered audio, with
 * Measured_Summary. Each found ending is then compared with the shape's own expected ending. Other
 * tests build summaries by hand, from random codes or from dB curves of real-song endings, and a
 * last test checks the wording Ending_Doubt gives. Every song gets a fixed seed, so each run sees
 * the same random music.
 */
#include "song_shape/song_ending.h"
#include "support/made_endings.h"
#include "support/test_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

// A fade's tolerance grows with its length (2 s and 0.3 s a second of fade): a
// long fade's first seconds fall less than the music's own rise and fall, and
// a change of section just before a fade may look like its start. The marks
// are closer than that as a rule: the median error over the table is checked.
struct EndingRow {
    // The seed is left unset here; each test loop gives the song its seed before it is made.
    MadeSong song;
    EndingKind kind;
    double tolerance = 0;  // seconds, for the end mark
};

// Names a failing row by its song's description, so every check's message says which made song it
// was.
QString Row_Name(const EndingRow& row)
{
    return Describe(row.song);
}

// A 150 s song closing in a fade of `seconds` with the given curve; the rows vary its loudness,
// tones and trailing silence.
MadeSong Fade(FadeCurve curve, double seconds, double lufs, bool tones, double silence)
{
    return {.tail = MadeTail::Fade, .seconds = 150, .lufs = lufs, .tones = tones, .curve = curve,
            .fadeSeconds = seconds, .silence = silence};
}

// Non-fade tails default to 150 s of music; the last rows of the table pass 30, 3 or 0.3 s to make
// songs too short or too empty to judge.
MadeSong Song(MadeTail tail, double lufs, bool tones, double silence, double seconds = 150)
{
    return {.tail = tail, .seconds = seconds, .lufs = lufs, .tones = tones, .silence = silence};
}

// The end mark's error (found - made), when there is one.
std::optional<double> Expect_Found(const EndingRow& row, const SongSummary& summary, const SongEnding& expected)
{
    // Checking the table against the made shape first tells a wrong row apart from a wrong finder.
    EXPECT_EQ(expected.kind, row.kind) << "the made song is not what the row says";
    const SongEnding found = Find_Ending(summary);
    // Kinds are compared as their text so a failure prints readable names rather than enum values.
    EXPECT_EQ(Song_End_Text(found.kind), Song_End_Text(row.kind)) << qPrintable(Row_Name(row));
    // A None ending must report 0 and adds no error, so the medians count only songs that have an
    // ending.
    if (row.kind == EndingKind::None) {
        EXPECT_EQ(found.begins, 0) << qPrintable(Row_Name(row));
        return std::nullopt;
    }
    // Fade rows follow 2 s plus 0.3 s a second of fade: a 3 s fade gets 2.9 s and a 15 s fade 2 +
    // 4.5 = 6.5 s. Cold rows allow 0.25 s.
    EXPECT_NEAR(found.begins, expected.begins, row.tolerance) << qPrintable(Row_Name(row));
    // Signed: positive when the finder's mark is later than the made one.
    return found.begins - expected.begins;
}

// Takes the values by value so the sort leaves the caller's vector alone. For an even count it
// returns the upper middle value (4 values give index 2). It must not be given an empty vector.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

TEST(SongEnding, FindsEachKindOfEndingWhereItBegins)
{
    using enum FadeCurve;
    // Sixteen fades (four curves, each 3, 6, 10 and 15 s long), six cold stops, then nine tails
    // that are no ending, and four songs too short or too silent to judge, the last a 4 s song
    // that is mostly a 3 s fade.
    const EndingRow rows[] = {
        {Fade(Linear_Db, 3, -14, false, 0), EndingKind::Fade, 2.9},
        {Fade(Linear_Db, 6, -8, true, 2), EndingKind::Fade, 3.8},
        {Fade(Linear_Db, 10, -23, false, 0.5), EndingKind::Fade, 5},
        {Fade(Linear_Db, 15, -14, false, 3), EndingKind::Fade, 6.5},
        {Fade(Linear_Amplitude, 3, -23, false, 1), EndingKind::Fade, 2.9},
        {Fade(Linear_Amplitude, 6, -14, true, 0), EndingKind::Fade, 3.8},
        {Fade(Linear_Amplitude, 10, -8, false, 2), EndingKind::Fade, 5},
        {Fade(Linear_Amplitude, 15, -23, false, 0), EndingKind::Fade, 6.5},
        {Fade(Logarithmic, 3, -8, false, 0.5), EndingKind::Fade, 2.9},
        {Fade(Logarithmic, 6, -23, true, 0), EndingKind::Fade, 3.8},
        {Fade(Logarithmic, 10, -14, false, 3), EndingKind::Fade, 5},
        {Fade(Logarithmic, 15, -8, false, 0), EndingKind::Fade, 6.5},
        {Fade(S_Curve, 3, -14, false, 0), EndingKind::Fade, 2.9},
        {Fade(S_Curve, 6, -23, false, 2), EndingKind::Fade, 3.8},
        {Fade(S_Curve, 10, -8, true, 0), EndingKind::Fade, 5},
        {Fade(S_Curve, 15, -14, false, 1), EndingKind::Fade, 6.5},
        {Song(MadeTail::Cold, -14, false, 0), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -8, false, 2), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -23, true, 0.5), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -14, true, 3), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -23, false, 0), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -8, true, 1), EndingKind::Cold, 0.25},
        {Song(MadeTail::Reverb, -14, false, 0), EndingKind::None},
        {Song(MadeTail::Reverb, -8, false, 2), EndingKind::None},
        {Song(MadeTail::Reverb, -23, true, 1), EndingKind::None},
        {Song(MadeTail::Applause, -14, false, 0), EndingKind::None},
        {Song(MadeTail::Applause, -23, false, 2), EndingKind::None},
        {Song(MadeTail::Speech, -14, false, 1), EndingKind::None},
        {Song(MadeTail::Speech, -8, false, 0), EndingKind::None},
        {Song(MadeTail::Quieter, -14, false, 0), EndingKind::None},
        {Song(MadeTail::Quieter, -23, true, 2), EndingKind::None},
        {Song(MadeTail::Silence, -14, false, 0, 30), EndingKind::None},
        {Song(MadeTail::Cold, -14, false, 1, 3), EndingKind::None},
        {Song(MadeTail::Cold, -14, false, 0, 0.3), EndingKind::None},
        {{.tail = MadeTail::Fade, .seconds = 4, .fadeSeconds = 3}, EndingKind::None},
    };
    // Seeds run 1, 2, 3 down the table; the same number goes to Summary_Of, so each row's noise
    // differs from the others but is the same on every run.
    std::uint32_t seed = 0;
    std::vector<double> errors, fadeErrors;
    // Each row is copied so its seed can be set while the table stays const.
    for (EndingRow row : rows) {
        row.song.seed = ++seed;
        const MadeShape shape = Make_Shape(row.song);
        // `errors` gathers the absolute error of every fade and cold row; `fadeErrors` keeps the
        // sign for fades only, so the second median checks for a lean one way.
        if (auto error = Expect_Found(row, Summary_Of(shape, seed), shape.expected)) {
            errors.push_back(std::abs(*error));
            if (row.kind == EndingKind::Fade)
                fadeErrors.push_back(*error);
        }
    }
    // With 16 fades and 6 cold stops there are 22 errors, and the median is the 12th smallest.
    EXPECT_LE(Median(errors), 0.5);
    // Neither early nor late as a rule.
    EXPECT_NEAR(Median(fadeErrors), 0, 0.3);
}

// The same seed is used each time, so only the trailing silence differs, and begins must match
// exactly, not just nearly.
TEST(SongEnding, TrailingSilenceMovesNothing)
{
    for (MadeSong song : {Fade(FadeCurve::S_Curve, 8, -14, false, 0), Fade(FadeCurve::Linear_Db, 4, -20, true, 0),
                          Song(MadeTail::Cold, -10, false, 0)}) {
        song.seed = 5;
        const SongEnding bare = Find_Ending(Summary_Of(Make_Shape(song), 5));
        // Without an ending in the bare song the comparisons below would prove nothing, so the
        // test stops here.
        ASSERT_NE(bare.kind, EndingKind::None) << qPrintable(Describe(song));
        for (double silence : {0.5, 1.7, 3.0}) {
            // Each value replaces the last; the silences are not added up.
            song.silence = silence;
            const SongEnding found = Find_Ending(Summary_Of(Make_Shape(song), 5));
            EXPECT_EQ(found.kind, bare.kind) << qPrintable(Describe(song));
            EXPECT_DOUBLE_EQ(found.begins, bare.begins) << qPrintable(Describe(song));
        }
    }
}

// Loudness as libebur128 measures rendered audio, beside the made values.
TEST(SongEnding, FindsEndingsInMeasuredLoudness)
{
    const EndingRow rows[] = {
        {Fade(FadeCurve::Linear_Amplitude, 8, -14, false, 1), EndingKind::Fade, 4.4},
        {Fade(FadeCurve::Logarithmic, 5, -20, true, 0), EndingKind::Fade, 3.5},
        {Song(MadeTail::Cold, -9, false, 2), EndingKind::Cold, 0.25},
        {Song(MadeTail::Cold, -23, true, 0), EndingKind::Cold, 0.25},
        {Song(MadeTail::Reverb, -14, false, 1), EndingKind::None},
        {Song(MadeTail::Applause, -14, false, 0), EndingKind::None},
    };
    // Seeds start at 101, apart from the other tests' seeds.
    std::uint32_t seed = 100;
    for (EndingRow row : rows) {
        // Every song is cut to 40 s of music before it is made, overriding the 150 s the helpers
        // set.
        row.song.seconds = 40;
        row.song.seed = ++seed;
        const MadeShape shape = Make_Shape(row.song);
        // Only the loudness source changes here; the expected ending still comes from the made
        // shape.
        Expect_Found(row, Measured_Summary(row.song, shape), shape.expected);
    }
}

TEST(SongEnding, NothingToJudgeGivesNone)
{
    // Thirty steps of peak 0.5 at -14: 0.3 s at 100 steps a second, too short to hold an ending.
    SongSummary tiny;
    for (int i = 0; i < 30; ++i)
        tiny.Append(0.5f, -14);
    // The empty summary and the short one must both give None with begins 0.
    for (const SongSummary& summary : {SongSummary(), tiny}) {
        const SongEnding found = Find_Ending(summary);
        EXPECT_EQ(found.kind, EndingKind::None);
        EXPECT_EQ(found.begins, 0);
    }
}

// Odd shapes: random codes, and stretches of silence or of one level.
TEST(SongEnding, AnySummaryGetsAnAnswerWithinTheSong)
{
    // Fixed seed, so the same odd summaries come up on every run; the round count goes through
    // Scaled.
    std::mt19937 random(3);
    for (int round = 0; round < Scaled(300); ++round) {
        // Zero steps is possible, so empty summaries are among the rounds.
        const int steps = std::uniform_int_distribution<int>(0, 4000)(random);
        std::vector<std::uint8_t> peaks(steps), loudness(steps);
        for (int i = 0; i < steps;) {
            // Runs of 1 to 800 steps, each either held at one code (a quarter of the time code 0)
            // or random on every step.
            const int run = std::uniform_int_distribution<int>(1, 800)(random);
            const bool steady = random() % 2;
            const std::uint8_t level = random() % 4 == 0 ? 0 : std::uint8_t(random());
            // The min clips the last run at the summary's end.
            for (int j = i; j < std::min(steps, i + run); ++j) {
                loudness[j] = steady ? level : std::uint8_t(random());
                // Steps whose loudness code is 0 get peak 0 as well, so silent stretches stay
                // silent in both codes.
                peaks[j] = loudness[j] == 0 ? 0 : std::uint8_t(random());
            }
            i += run;
        }
        const SongSummary summary = SongSummary::From_Codes(peaks, loudness);
        const SongEnding found = Find_Ending(summary);
        // These two checks are the whole contract for odd input: None means begins 0, any other
        // kind begins inside the song.
        if (found.kind == EndingKind::None)
            EXPECT_EQ(found.begins, 0);
        else
            EXPECT_TRUE(found.begins >= 0 && found.begins <= summary.Seconds()) << found.begins;
    }
}

namespace {

// Music as real songs have it, in dB per 10 ms step: stop-time accents (1.2 s
// played, 0.5 s held back), a steady bed, or a bed that swells 5 dB.
enum class Bed { Stop_Time, Steady, Swelling };

// An ending made by hand in dB steps of 10 ms: Played seconds of a bed, `ending` seconds with
// `gain` added, then any `after` steps, then 1 s of silence.
struct RealMiss {
    const char* what;
    Bed bed;
    std::function<double(double)> gain;  // dB over the ending, seconds into it
    std::function<std::vector<float>(std::mt19937&)> after;  // dB steps once the music stops
    double ending;                     // seconds the music plays under `gain`
    // The kind Find_Ending should give; for fades and cold stops the start is expected at Played.
    EndingKind kind;
    double tolerance = 0;
    // How much darker than the music what follows it is: 6 dB at once and
    // this many a second more, as a hall's tail loses its highs first.
    double darkening = 0;
};

// Seconds of bed before every made ending, so a found fade should begin here.
constexpr double Played = 40;

std::vector<float> Bed_Db(Bed bed, double seconds, std::mt19937& random)
{
    std::normal_distribution<double> jitter(0, 1.0);
    std::vector<float> db;
    for (int i = 0; i < int(seconds * 100); ++i) {
        const double t = i / 100.0;
        double level = -14 + jitter(random) + (std::fmod(t, 0.5) < 0.08 ? 3 : 0);
        if (bed == Bed::Stop_Time && std::fmod(t, 1.7) >= 1.2)
            level = -45 + jitter(random);
        if (bed == Bed::Swelling && t > Played)
            level += std::min(5.0, (t - Played) * 5 / 6);
        db.push_back(float(level));
    }
    return db;
}

SongSummary Made(const RealMiss& miss, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<float> db = Bed_Db(miss.bed, Played + miss.ending, random);
    // The gain starts at step 4000 (Played × 100), and its argument counts seconds from there.
    for (std::size_t i = Played * 100; i < db.size(); ++i)
        db[i] += float(miss.gain(i / 100.0 - Played));
    if (miss.after) {
        const std::vector<float> tail = miss.after(random);
        db.insert(db.end(), tail.begin(), tail.end());
    }
    // 100 steps at -200 dB, a second of silence that the power conversion below turns into exact
    // zeros.
    db.insert(db.end(), 100, -200.0f);
    MadeShape shape{{}, 3, {}};
    for (float level : db)
        shape.power.push_back(level < -150 ? 0 : std::pow(10.0f, level / 10));
    const SongSummary made = Summary_Of(shape, seed);
    // The music's highs 12 dB under its level, its accents' attacks 8 dB
    // brighter; what follows the music no brighter than the music, or darker.
    const std::size_t music = std::size_t((Played + miss.ending) * 100);
    // Built only for its high codes; its peak and loudness are left at 0.
    SongSummary highs;
    for (std::size_t i = 0; i < db.size(); ++i) {
        const double t = i / 100.0;
        // Inside the music, accents are 8 dB brighter. Afterwards, with darkening set, the highs
        // start 6 dB down and lose `darkening` dB a second more: with 3, 2 s past the music they
        // are 12 dB down. Otherwise they stay at the level minus 12.
        const double brighter = i < music ? (std::fmod(t, 0.5) < 0.08 ? 8 : 0)
                                : miss.darkening > 0 ? -6 - miss.darkening * (t - music / 100.0) : 0;
        // Silent steps get highs of minus infinity, matching what a summary of silence reads.
        highs.Append(0, 0, db[i] < -150 ? -INFINITY : float(db[i] - 12 + brighter));
    }
    // Joins the made summary's peak and loudness codes with the hand-made high codes into one
    // summary.
    return SongSummary::From_Codes(made.Peak_Codes(), made.Loudness_Codes(), highs.High_Codes());
}

// Amplitude to dB as 20·log10: 0.5 gives about -6.02 dB. Zero or less gives -200, which Made
// treats as silence.
double Amplitude_Db(double gain)
{
    return gain > 0 ? 20 * std::log10(gain) : -200;
}

}  // namespace

// Endings from real songs that the rules once got wrong: accents and breaks
// that dip as deep as a stop, a quiet bar the music comes back from, music
// that swells under its fade, fade curves that start slowly, end steeply or
// fall as fast as a stop's loudness window, and what follows a stop that is
// no fade (applause left on, talk at the music's level, a hall's tail, one
// that darkens as it falls).
TEST(SongEnding, EndingsOfRealSongs)
{
    // A fade linear in amplitude that reaches gain 0, and so -200 dB, at `seconds`.
    auto linear = [](double seconds) {
        return [seconds](double t) { return Amplitude_Db(1 - t / seconds); };
    };
    // Used where the ending lasts 0 s, so the music stops at Played and only the `after` steps
    // follow.
    auto none = [](double) { return 0.0; };
    // Eight fades that once misled the rules, each expected at 40 s, then five tails after a stop
    // that must not count as endings.
    const RealMiss misses[] = {
        {"a 4 s fade over stop-time accents", Bed::Stop_Time, linear(4), {}, 4, EndingKind::Fade, 1.0},
        {"a break 4 s into a 12 s fade", Bed::Steady,
         [&](double t) { return linear(12)(t) + (t > 4 && t < 4.6 ? -25 : 0); }, {}, 12, EndingKind::Fade, 1.5},
        {"music swelling 5 dB under a 10 s fade", Bed::Swelling, linear(10), {}, 10, EndingKind::Fade, 2.0},
        {"a 3 s fade linear in dB, 100 dB deep: as steep as a stop in the loudness", Bed::Steady,
         [](double t) { return -100 * t / 3; }, {}, 3, EndingKind::Fade, 0.5},
        {"a quiet bar, 20 dB down for 1.5 s, 2 s into a 10 s fade", Bed::Steady,
         [&](double t) { return linear(10)(t) + (t > 2 && t < 3.5 ? -20 : 0); }, {}, 10, EndingKind::Fade, 2.5},
        {"a 12 s fade that starts slowly (inverted parabola)", Bed::Steady,
         [](double t) { return Amplitude_Db(1 - (t / 12) * (t / 12)); }, {}, 12, EndingKind::Fade, 1.5},
        {"a 10 s quarter-sine fade over stop-time accents: under 3 dB lost in its first half", Bed::Stop_Time,
         [](double t) { return Amplitude_Db(std::cos(M_PI / 2 * t / 10)); }, {}, 10, EndingKind::Fade, 1.0},
        {"a fade that falls 6.5 dB in 2 s over a swell, then steeply", Bed::Swelling,
         [](double t) { return t < 2 ? -3.25 * t : -6.5 - (t - 2) * 40; }, {}, 3.5, EndingKind::Fade, 1.0},
        {"applause 6 dB under the music, left on after it", Bed::Steady, none,
         [](std::mt19937& random) {
             std::normal_distribution<double> jitter(0, 0.7);
             std::vector<float> db;
             // 4.5 s of applause near -20 dB, 6 dB under the -14 dB bed; after 3 s it fades at
             // 0.27 dB a step.
             for (int i = 0; i < 450; ++i)
                 db.push_back(float(-20 + jitter(random) - (i > 300 ? (i - 300) * 0.27 : 0)));
             return db;
         },
         0, EndingKind::None},
        {"applause 3.5 dB under music with breaks, left on after it", Bed::Stop_Time, none,
         [](std::mt19937& random) {
             std::normal_distribution<double> jitter(0, 0.7);
             std::vector<float> db;
             // 9 s near -17.5 dB, fading 0.15 dB a step after 6 s.
             for (int i = 0; i < 900; ++i)
                 db.push_back(float(-17.5 + jitter(random) - (i > 600 ? (i - 600) * 0.15 : 0)));
             return db;
         },
         0, EndingKind::None},
        {"talk at the music's level after it stops", Bed::Steady, none,
         [](std::mt19937& random) {
             std::vector<float> db;
             // Twenty words of 15 to 39 steps at -13 to -16 dB, each followed by 6 to 15 steps at
             // -60 dB.
             for (int word = 0; word < 20; ++word) {
                 const int length = 15 + int(random() % 25);
                 for (int i = 0; i < length; ++i)
                     db.push_back(-13.0f - float(random() % 4));
                 db.insert(db.end(), 6 + random() % 10, -60.0f);
             }
             return db;
         },
         0, EndingKind::None},
        {"a hall's tail after the music stops", Bed::Steady, none,
         [](std::mt19937&) {
             std::vector<float> db;
             // 1.5 s starting at -40 dB and falling 30 dB a second.
             for (int i = 0; i < 150; ++i)
                 db.push_back(float(-40 - i * 0.3));
             return db;
         },
         0, EndingKind::None},
        {"a hall's tail that falls evenly from the music's level, its highs first", Bed::Steady, none,
         [](std::mt19937&) {
             std::vector<float> db;
             // 4 s falling from -15 dB, 1 dB under the bed, at 15 dB a second; with darkening 3,
             // its highs fall faster than its level.
             for (int i = 0; i < 400; ++i)
                 db.push_back(float(-15 - i * 0.15));
             return db;
         },
         0, EndingKind::None, 0, 3},
    };
    // Seeds run 41, 42 and on, one for each miss.
    std::uint32_t seed = 40;
    for (const RealMiss& miss : misses) {
        const SongEnding found = Find_Ending(Made(miss, ++seed));
        EXPECT_EQ(Song_End_Text(found.kind), Song_End_Text(miss.kind)) << miss.what;
        // The start is checked only when the kind came out right, so a wrong kind fails once, not
        // twice.
        if (miss.kind != EndingKind::None && found.kind == miss.kind) {
            EXPECT_NEAR(found.begins, Played, miss.tolerance) << miss.what;
        }
    }
}

TEST(SongEnding, SaysWhenTheFadesStartIsUnsure)
{
    // Each row gives the ending as its kind, its start and then two more seconds that bracket the
    // start.
    const struct {
        SongEnding ending;
        QString doubt;
    } rows[] = {
        {{EndingKind::Fade, 152.6, 151.4, 153.6}, "the fade begins between 2:31 and 2:34"},
        {{EndingKind::Fade, 65, 59.5, 66.2}, "the fade begins between 0:59 and 1:07"},
        {{EndingKind::Fade, 152.6, 152.1, 153.0}, ""},
        {{EndingKind::Cold, 90, 90, 90}, ""},
        {{}, ""},
    };
    // The rows expect the earlier bracket rounded down and the later rounded up to whole seconds
    // (151.4 gives 2:31, 66.2 gives 1:07). A span of 0.9 s, a cold stop and a default ending all
    // give an empty string.
    for (const auto& row : rows)
        EXPECT_EQ(Ending_Doubt(row.ending).toStdString(), row.doubt.toStdString()) << row.ending.begins;
}
