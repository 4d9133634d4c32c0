/*
 * Builds made songs with known endings as power envelopes, one value per 10 ms step, and turns
 * them into summaries for testing how endings are judged. Random_Songs draws the parameters, and
 * every random choice after that comes from a seeded mt19937, so a seed repeats a song exactly.
 * Make_Shape writes the music from Music in dB, appends the tail, shifts the whole to the wanted
 * median loudness and converts it to power, with expected naming the ending that should be found.
 * Summary_Of computes peaks and a 40-step mean loudness directly, while Measured_Summary plays the
 * same envelope as 48 kHz audio through libebur128.
 */
#include "support/made_endings.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <random>

namespace {

constexpr double Step = SongSummary::Step_Seconds;
constexpr float Silent = -INFINITY;

int Steps(double seconds)
{
    // Rounds to the nearest step; with 10 ms steps, 0.3 s gives 30.
    return int(std::lround(seconds / Step));
}

double Uniform(std::mt19937& random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

// The music, step by step, in dB about its own level: sections up to 4 dB apart,
// a beat that strikes and decays, and random variation.
class Music {
public:
    // A beat lasts 60/tempo seconds at 80 to 160 beats a minute: at 120 that is 0.5 s, or 50
    // steps.
    Music(std::mt19937& random, bool tones)
        : random_(random),
          beatSteps_(Steps(60 / Uniform(random, 80, 160))),
          beatDecay_(tones ? Uniform(random, 1.5, 4) : Uniform(random, 3, 8)),
          jitter_(0, tones ? 0.2 : 1.0)
    {
    }

    // The level of the current section: what an ending falls from.
    double Level() const { return section_; }

    float Next()
    {
        // sectionLeft_ starts at 0, so the first call already picks a section target.
        if (sectionLeft_-- <= 0) {
            sectionTarget_ = Uniform(random_, -2, 2);
            sectionLeft_ = Steps(Uniform(random_, 12, 30));
        }
        // The section glides at most 0.05 dB a step: from 0 to a target of 2 dB takes 40 steps.
        section_ += std::clamp(sectionTarget_ - section_, -0.05, 0.05);
        if (beatStep_ == 0)
            accent_ = Uniform(random_, -1.5, 1.5);
        // Each beat starts at its accent and falls by beatDecay_ over the beat: with accent 1,
        // decay 3 and 50 steps, it is -0.5 dB halfway through.
        const double beat = accent_ - beatDecay_ * beatStep_ / beatSteps_;
        beatStep_ = (beatStep_ + 1) % beatSteps_;
        return float(section_ + beat + jitter_(random_));
    }

private:
    std::mt19937& random_;
    int beatSteps_;
    double beatDecay_;
    std::normal_distribution<double> jitter_;
    double section_ = 0, sectionTarget_ = 0, accent_ = 0;
    int sectionLeft_ = 0, beatStep_ = 0;
};

// At x = 0.5, Linear_Db gives -24 dB, Linear_Amplitude and S_Curve about -6, and Logarithmic about
// -11.7. Logarithmic reaches zero gain at x = 1 and returns Silent; a value outside the enum also
// returns Silent.
double Curve_Db(FadeCurve curve, double x)
{
    auto db = [](double gain) { return gain > 0 ? 20 * std::log10(gain) : double(Silent); };
    switch (curve) {
    case FadeCurve::Linear_Db:
        return -48 * x;
    case FadeCurve::Linear_Amplitude:
        return db(1 - x);
    case FadeCurve::Logarithmic:
        return db(1 - std::log10(1 + 9 * x));
    case FadeCurve::S_Curve:
        return db(0.5 * (1 + std::cos(M_PI * x)));
    }
    return Silent;
}

void Append(std::vector<float>& db, double seconds, float level)
{
    db.insert(db.end(), Steps(seconds), level);
}

// A sound that dies away from `level` by 60 dB every `rt60` seconds.
void Decay(std::vector<float>& db, std::mt19937& random, double level, double rt60)
{
    std::normal_distribution<double> jitter(0, 0.3);
    // With level -20 and rt60 2, the sound falls 30 dB a second and stops once it is under -70,
    // after about 1.7 s.
    for (double t = 0;; t += Step) {
        const double now = level - 60 * t / rt60;
        if (now < -70)
            return;
        db.push_back(float(now + jitter(random)));
    }
}

// Steady noise that swells, holds and dies away.
void Applause(std::vector<float>& db, std::mt19937& random)
{
    const double level = Uniform(random, -18, -10);
    std::normal_distribution<double> jitter(0, 1.5);
    const int rise = Steps(0.3), hold = Steps(Uniform(random, 4, 10)), fall = Steps(Uniform(random, 0.3, 1.5));
    // The swell climbs from 20 dB under the level; the fall drops up to 40 dB, and then the tail
    // simply ends.
    for (int i = 0; i < rise; ++i)
        db.push_back(float(level - 20.0 * (rise - i) / rise + jitter(random)));
    for (int i = 0; i < hold; ++i)
        db.push_back(float(level + jitter(random)));
    for (int i = 0; i < fall; ++i)
        db.push_back(float(level - 40.0 * i / fall + jitter(random)));
}

// Talk: syllables in words in phrases, with the gaps between them.
void Speech(std::vector<float>& db, std::mt19937& random)
{
    const double level = Uniform(random, -12, -6);
    std::normal_distribution<double> jitter(0, 1.0);
    Append(db, Uniform(random, 0.3, 0.8), Silent);
    const std::size_t end = db.size() + Steps(Uniform(random, 5, 12));
    // Only whole phrases are written, so the talk may run past end.
    while (db.size() < end) {
        for (int word = int(Uniform(random, 4, 11)); word > 0; --word) {
            for (int syllable = int(Uniform(random, 1, 4)); syllable > 0; --syllable) {
                const double loudness = level + Uniform(random, -4, 3);
                for (int i = Steps(Uniform(random, 0.1, 0.3)); i > 0; --i)
                    db.push_back(float(loudness + jitter(random)));
                // Gaps deepen with the unit: 20 dB down between syllables, 35 dB between words,
                // digital silence between phrases.
                Append(db, Uniform(random, 0.03, 0.08), float(level - 20));
            }
            Append(db, Uniform(random, 0.08, 0.25), float(level - 35));
        }
        Append(db, Uniform(random, 0.3, 0.8), Silent);
    }
}

// The median momentary loudness of power levels given in dB.
double Median_Loudness(const std::vector<float>& db, std::size_t from)
{
    std::vector<float> power(db.size());
    std::transform(db.begin(), db.end(), power.begin(), [](float d) { return std::pow(10.0f, d / 10); });
    // Crest 1 and seed 0 are given because only the loudness is used.
    MadeShape shape{power, 1, {}};
    const SongSummary summary = Summary_Of(shape, 0);
    std::vector<float> loudness;
    // Starting 40 steps into the music makes every window hold only music; 0 comes back when
    // nothing is left.
    for (std::size_t i = from + 40; i < summary.Steps(); ++i)
        loudness.push_back(summary.Loudness(i));
    if (loudness.empty())
        return 0;
    std::nth_element(loudness.begin(), loudness.begin() + loudness.size() / 2, loudness.end());
    return loudness[loudness.size() / 2];
}

}  // namespace

MadeShape Make_Shape(const MadeSong& song)
{
    std::mt19937 random(song.seed);
    MadeShape shape;
    shape.crest = song.tones ? Uniform(random, 1.4, 2.2) : Uniform(random, 3, 4.5);
    const double lead = Uniform(random, 0, 1);
    std::vector<float> db;
    Append(db, lead, Silent);
    if (song.tail == MadeTail::Silence) {
        Append(db, song.seconds + song.silence, Silent);
        shape.power.assign(db.size(), 0);
        return shape;
    }
    Music music(random, song.tones);
    for (int i = Steps(song.seconds); i > 0; --i)
        db.push_back(music.Next());
    // The shift puts the music's median momentary loudness on song.lufs: a median of -3 dB and a
    // target of -14 give -11, which is added to every step below.
    const double shift = song.lufs - Median_Loudness(db, Steps(lead));

    const double begins = lead + song.seconds;
    switch (song.tail) {
    case MadeTail::Fade:
        for (int i = 0, n = Steps(song.fadeSeconds); i < n; ++i)
            db.push_back(music.Next() + float(Curve_Db(song.curve, double(i) / n)));
        shape.expected = {EndingKind::Fade, begins};
        break;
    case MadeTail::Cold:
        // Half the cold endings stop dead; the rest ring briefly 14 to 24 dB under the section
        // level.
        if (Uniform(random, 0, 1) < 0.5)
            Decay(db, random, music.Level() + Uniform(random, -24, -14), Uniform(random, 0.3, 0.8));
        shape.expected = {EndingKind::Cold, begins};
        break;
    case MadeTail::Reverb:
        // The reverb, applause, speech and quieter tails leave expected as constructed.
        Decay(db, random, music.Level() + Uniform(random, -14, -8), Uniform(random, 2, 4));
        break;
    case MadeTail::Applause:
        Applause(db, random);
        break;
    case MadeTail::Speech:
        Speech(db, random);
        break;
    case MadeTail::Quieter: {
        // Down to 6-10 dB under the song's level, where it stays.
        const double from = music.Level(), to = -Uniform(random, 6, 10);
        for (int i = 0, n = Steps(Uniform(random, 2, 4)); i < n; ++i)
            db.push_back(music.Next() - float(music.Level() - from - (to - from) * i / n));
        for (int i = Steps(Uniform(random, 8, 20)); i > 0; --i)
            db.push_back(music.Next() - float(music.Level() - to));
        break;
    }
    case MadeTail::Silence:
        break;
    }
    // The short draws of Random_Songs, at most 5 s of music plus 3 s of fade, always land here.
    if (song.seconds + (song.tail == MadeTail::Fade ? song.fadeSeconds : 0) < Made_Too_Short)
        shape.expected = {};
    Append(db, song.silence, Silent);

    shape.power.reserve(db.size());
    for (float d : db)
        shape.power.push_back(std::isinf(d) ? 0.0f : float(std::pow(10.0, (d + shift) / 10)));
    return shape;
}

SongSummary Summary_Of(const MadeShape& shape, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> spread(0.85, 1.15);
    constexpr int Window = 40;
    SongSummary summary;
    double sum = 0;
    int sounding = 0;  // steps of the window that are not digital silence
    for (std::size_t i = 0; i < shape.power.size(); ++i) {
        sum += shape.power[i];
        sounding += shape.power[i] > 0;
        // The sum is always divided by the full 40 steps, so loudness over the first 39 steps
        // ramps up from the start.
        if (i >= Window) {
            sum -= shape.power[i - Window];
            sounding -= shape.power[i - Window] > 0;
        }
        // The step's root mean square times the crest, spread by up to 15%: power 0.01 and crest 2
        // give about 0.2, capped at 1.
        const double peak = std::sqrt(double(shape.power[i])) * shape.crest * spread(random);
        // Rounding may leave the running sum of a silent window a hair off zero.
        const double loudness = sounding == 0 ? Silent : 10 * std::log10(std::max(sum, 1e-12) / Window);
        summary.Append(float(std::min(1.0, peak)), float(loudness));
    }
    return summary;
}

SongSummary Measured_Summary(const MadeSong& song, const MadeShape& shape)
{
    constexpr int Rate = 48000, Frames = Rate / 100;
    ebur128_state* meter = ebur128_init(1, Rate, EBUR128_MODE_M);
    std::mt19937 random(song.seed);
    std::normal_distribution<float> noise(0, 1);
    std::vector<float> frames(Frames);
    SongSummary summary;
    long n = 0;
    for (float power : shape.power) {
        const float amplitude = std::sqrt(power);
        float peak = 0;
        for (float& sample : frames) {
            // n runs on across steps, so the tones keep their phase from one 480-frame block to
            // the next.
            const double t = double(n++) / Rate;
            // Three tones, together of a mean square of one.
            const double chord = 0.816 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t)
                                          + std::sin(2 * M_PI * 329.6 * t));
            // Clamping clips samples beyond full scale, so loud steps can measure below their
            // power.
            sample = std::clamp(amplitude * (song.tones ? float(chord) : noise(random)), -1.0f, 1.0f);
            peak = std::max(peak, std::abs(sample));
        }
        ebur128_add_frames_float(meter, frames.data(), Frames);
        double loudness = -HUGE_VAL;
        ebur128_loudness_momentary(meter, &loudness);
        summary.Append(peak, float(loudness));
    }
    ebur128_destroy(&meter);
    return summary;
}

QString Describe(const MadeSong& song)
{
    // Indexed by enum value, so these lists follow the order of MadeTail and FadeCurve.
    static const char* const tails[] = {"fade", "cold", "reverb", "applause", "speech", "quieter", "silence"};
    static const char* const curves[] = {"linear dB", "linear amplitude", "logarithmic", "S-curve"};
    QString text = QString("%1 %2 s").arg(tails[int(song.tail)]).arg(song.seconds, 0, 'f', 1);
    if (song.tail == MadeTail::Fade)
        text += QString(" +%1 s %2").arg(song.fadeSeconds, 0, 'f', 1).arg(curves[int(song.curve)]);
    return text + QString(", %1 LUFS %2, %3 s silence, seed %4")
                      .arg(song.lufs, 0, 'f', 1)
                      .arg(song.tones ? "tones" : "noise")
                      .arg(song.silence, 0, 'f', 1)
                      .arg(song.seed);
}

std::vector<MadeSong> Random_Songs(int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<MadeSong> songs;
    for (int i = 0; i < count; ++i) {
        MadeSong song;
        const double draw = Uniform(random, 0, 100);
        // Below 98 the split is 45% fade, 30% cold, 6% reverb, 6% applause, 5% speech, 5% quieter
        // and 1% silence; the last 2% are short fades or cold endings.
        song.tail = draw < 45   ? MadeTail::Fade
                    : draw < 75 ? MadeTail::Cold
                    : draw < 81 ? MadeTail::Reverb
                    : draw < 87 ? MadeTail::Applause
                    : draw < 92 ? MadeTail::Speech
                    : draw < 97 ? MadeTail::Quieter
                    : draw < 98 ? MadeTail::Silence
                                : (Uniform(random, 0, 1) < 0.5 ? MadeTail::Fade : MadeTail::Cold);
        song.seconds = draw < 98 ? Uniform(random, 60, 240) : Uniform(random, 1.5, 5);
        song.lufs = Uniform(random, -24, -7);
        song.tones = Uniform(random, 0, 1) < 0.3;
        // Fields are drawn even when the tail leaves them unused, so every later song depends on
        // this order of draws. int() over [0, 4) picks one of the four curves.
        song.curve = FadeCurve(int(Uniform(random, 0, 4)));
        song.fadeSeconds = draw < 98 ? Uniform(random, 3, 16) : Uniform(random, 1, 3);
        song.silence = Uniform(random, 0, 1) < 0.4 ? 0 : Uniform(random, 0.3, 3);
        // Each song gets its own seed from the list's generator, for Make_Shape and
        // Measured_Summary.
        song.seed = random();
        songs.push_back(song);
    }
    return songs;
}
