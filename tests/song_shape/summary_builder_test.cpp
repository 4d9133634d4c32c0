/*
 * Tests SummaryBuilder, which turns audio frames into a SongSummary of 10 ms steps, each holding a
 * peak, a loudness and a level of the highs. A builder is constructed for a rate and channel
 * count, fed with Add in chunks of any size, closed with Finish, and emptied with Take_New_Steps,
 * which may also be called between Adds. The tests check tones against formulas, loudness against
 * libebur128's momentary meter step by step, and step boundaries at rates where steps have uneven
 * lengths. They also check that every chunking, sample type and layout gives the same summary, and
 * that a format the meter refuses gives no steps.
 */
#include "song_shape/summary_builder.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

namespace {

// The meter's 400 ms window is full and its filter has settled after this many steps.
constexpr std::size_t Settled_Step = 50;

// Interleaved samples with the same sine in every channel; each sample's phase comes from its
// frame index alone.
std::vector<float> Tone(int rate, int channels, std::size_t frames, double hz, double amplitude)
{
    std::vector<float> samples(frames * std::size_t(channels));
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * std::size_t(channels) + std::size_t(channel)] =
                float(amplitude * std::sin(2 * M_PI * hz * double(frame) / rate));
    return samples;
}

// Feeds the whole buffer in one Add, with the frame count being samples divided by channels, then
// finishes and takes every step.
SongSummary Summarise(int rate, int channels, const std::vector<float>& samples)
{
    SummaryBuilder builder(rate, channels);
    builder.Add(samples.data(), samples.size() / std::size_t(channels));
    builder.Finish();
    return builder.Take_New_Steps();
}

struct ToneCase {
    int rate;
    int channels;
    double amplitude;
    double lufs;  // ITU-R BS.1770: a sine in one channel reads 3.01 dB below its peak level
};

TEST(SummaryBuilder, a_steady_tone_reads_its_peak_and_loudness)
{
    // 10^(-23/20), about 0.0708. In stereo the second channel adds back the 3.01 dB a one-channel
    // sine loses, so this tone reads -23 LUFS.
    const double minus23 = std::pow(10.0, -23.0 / 20);
    // Mono rows lose 3.01 dB: 0.5 is -6.02 dB, so it reads -9.03, and 0.25 reads -12.04 - 3.01 =
    // -15.05.
    for (const ToneCase& tone : {ToneCase{48000, 2, 1.0, 0.0}, ToneCase{48000, 1, 1.0, -3.01},
                                 ToneCase{44100, 2, minus23, -23.0}, ToneCase{44100, 1, 0.5, -9.03},
                                 ToneCase{8000, 1, 0.25, -15.05}, ToneCase{96000, 2, 0.1, -20.0}}) {
        SCOPED_TRACE(::testing::Message() << tone.rate << " Hz, " << tone.channels << " ch, " << tone.amplitude);
        // Two seconds at 100 steps a second, so 200 steps.
        const auto frames = std::size_t(tone.rate) * 2;
        const SongSummary summary = Summarise(tone.rate, tone.channels,
                                              Tone(tone.rate, tone.channels, frames, 997, tone.amplitude));
        ASSERT_EQ(summary.Steps(), 200u);
        // Steps before Settled_Step are skipped while the window is still filling.
        for (std::size_t step = Settled_Step; step < summary.Steps(); ++step) {
            ASSERT_NEAR(summary.Peak(step), tone.amplitude, 0.01) << "step " << step;
            ASSERT_NEAR(summary.Loudness(step), tone.lufs, 0.3) << "step " << step;
        }
    }
}

// The highs: the change from one sample to the next of the channels' mean, so
// a tone's highs rise 6 dB an octave, and the step's own: silence at once.
TEST(SummaryBuilder, the_highs_follow_the_pitch_and_are_the_steps_own)
{
    for (const double hz : {200.0, 5000.0}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz");
        std::vector<float> samples = Tone(44100, 2, 44100, hz, 0.5);
        // A second of silence after the tone, for the check at step 101.
        samples.resize(samples.size() + 44100);
        const SongSummary summary = Summarise(44100, 2, samples);
        // A sine of amplitude A changes between samples by a sine of amplitude 2A·sin(πf/rate),
        // whose mean square is 2A²·sin². At 5000 Hz that is about -12.2 dB and at 200 Hz about
        // -39.9 dB: near 6 dB an octave.
        const double highs = 10 * std::log10(2 * 0.25 * std::pow(std::sin(M_PI * hz / 44100), 2));
        for (std::size_t step = 1; step < 100; ++step)
            ASSERT_NEAR(summary.High(step), highs, 0.3) << "step " << step;
        // Step 101 lies inside the silence, so the highs must already be gone, unlike the 400 ms
        // loudness.
        EXPECT_EQ(summary.High(101), -INFINITY);
    }
    // Channels in opposite phase: their mean is silent.
    std::vector<float> opposite = Tone(44100, 2, 4410, 1000, 0.5);
    // The right channel is the left negated, so each channel is loud but their mean is zero.
    for (std::size_t i = 1; i < opposite.size(); i += 2)
        opposite[i] = -opposite[i - 1];
    const SongSummary summary = Summarise(44100, 2, opposite);
    for (std::size_t step = 0; step < summary.Steps(); ++step)
        EXPECT_EQ(summary.High(step), -INFINITY) << "step " << step;
}

TEST(SummaryBuilder, silence_reads_as_silence)
{
    // 88200 zero samples in stereo are 44100 frames, one second, so 100 steps.
    const SongSummary summary = Summarise(44100, 2, std::vector<float>(44100 * 2));
    ASSERT_EQ(summary.Steps(), 100u);
    for (std::size_t step = 0; step < summary.Steps(); ++step) {
        EXPECT_EQ(summary.Peak(step), 0.0f);
        EXPECT_EQ(summary.Loudness(step), -INFINITY);
        EXPECT_EQ(summary.High(step), -INFINITY);
    }
}

// After the sound stops the peak falls at once; the loudness halves when half the
// 400 ms window is silent, and is gone (but for the filter's ringing) once all of it is.
TEST(SummaryBuilder, the_peak_is_the_steps_own_and_the_loudness_looks_back_400_ms)
{
    const int rate = 48000;
    std::vector<float> samples = Tone(rate, 1, std::size_t(rate), 997, 0.8);
    // The resize pads with zeros.
    samples.resize(std::size_t(rate) * 2);  // then a second of silence
    const SongSummary summary = Summarise(rate, 1, samples);
    ASSERT_EQ(summary.Steps(), 200u);
    // Step 99 is the tone's last and step 100 the silence's first.
    EXPECT_GT(summary.Peak(99), 0.7f);
    EXPECT_EQ(summary.Peak(100), 0.0f);
    // Step 119 ends at 1.2 s, so its 400 ms window is half tone and half silence: half the energy,
    // 3.01 dB down.
    EXPECT_NEAR(summary.Loudness(119), summary.Loudness(99) - 3.01, 0.6);
    // Step 140 ends at 1.41 s, and its window from 1.01 s on is all silence.
    EXPECT_LT(summary.Loudness(140), -70.0f);
}

// Bursts of noise of uneven length, so that each step's loudness depends on
// which part of the last 400 ms was loud.
std::vector<float> Bursts(int rate, int channels, double seconds)
{
    // Fixed seed. Loud for the first 130 ms of each 370 ms and the first 50 ms of each 1.1 s, and
    // 40 dB quieter in between; every sample draws its own noise, so channels differ.
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> samples(std::size_t(seconds * rate) * std::size_t(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Integer division first, so every channel of a frame shares one time.
        const double at = double(i / std::size_t(channels)) / rate;
        const bool loud = std::fmod(at, 0.37) < 0.13 || std::fmod(at, 1.1) < 0.05;
        samples[i] = loud ? noise(random) : noise(random) * 0.01f;
    }
    return samples;
}

TEST(SummaryBuilder, loudness_is_the_meters_momentary_loudness_at_each_steps_end)
{
    for (const auto& [rate, channels] : {std::pair{44100, 2}, std::pair{48000, 1}, std::pair{22050, 2},
                                         std::pair{8000, 1}, std::pair{44100, 3}, std::pair{48000, 6}}) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz, " << channels << " ch");
        const std::vector<float> samples = Bursts(rate, channels, 3);
        const SongSummary summary = Summarise(rate, channels, samples);

        // The reference meter runs in momentary mode alongside the builder.
        ebur128_state* meter = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_M);
        std::size_t done = 0;
        for (std::size_t step = 0; step < summary.Steps(); ++step) {
            // Step ends are (step + 1) × rate / 100 in whole frames: at 22050 Hz step 0 ends at
            // frame 220 and step 1 at 441.
            const std::size_t end = (step + 1) * std::size_t(rate) / 100;
            ebur128_add_frames_float(meter, samples.data() + done * std::size_t(channels), end - done);
            done = end;
            double momentary = 0;
            ebur128_loudness_momentary(meter, &momentary);
            // Either side of a rounding edge the stored values differ by a code.
            ASSERT_NEAR(summary.Loudness(step), momentary, 0.3) << "step " << step;
        }
        ebur128_destroy(&meter);
    }
}

// Past two channels the peak and the highs are taken in a pass of their own:
// a stereo pair given twice reads as the pair.
TEST(SummaryBuilder, four_channels_read_the_peak_and_highs_of_the_same_pair_twice)
{
    const std::vector<float> stereo = Bursts(44100, 2, 2);
    std::vector<float> twice;
    // Each frame becomes L, R, L, R.
    for (std::size_t at = 0; at < stereo.size(); at += 2)
        twice.insert(twice.end(), {stereo[at], stereo[at + 1], stereo[at], stereo[at + 1]});
    const SongSummary pair = Summarise(44100, 2, stereo);
    const SongSummary four = Summarise(44100, 4, twice);
    ASSERT_EQ(four.Steps(), pair.Steps());
    for (std::size_t step = 0; step < pair.Steps(); ++step) {
        // The peak must match exactly; the highs only within 0.5 dB.
        ASSERT_EQ(four.Peak(step), pair.Peak(step)) << "step " << step;
        ASSERT_NEAR(four.High(step), pair.High(step), 0.5) << "step " << step;
    }
}

struct LengthCase {
    int rate;
    int channels;
    std::size_t frames;
    std::size_t steps;  // every started step counts
};

TEST(SummaryBuilder, step_count_is_exact_at_any_rate)
{
    // A step that has begun counts: 8000 × 7 + 79 frames at 80 a step make 701 steps, 1152 frames
    // at 480 a step make 3, and one frame makes 1, while 220499 frames at 22050 Hz still make
    // 1000.
    for (const LengthCase& length : {
             LengthCase{44100, 2, 44100 * 10, 1000}, LengthCase{44100, 2, 44100 * 10 + 1, 1001},
             LengthCase{22050, 2, 22050 * 10, 1000}, LengthCase{22050, 2, 22050 * 10 - 1, 1000},
             LengthCase{11025, 1, 11025 * 10, 1000}, LengthCase{8000, 1, 8000 * 7 + 79, 701},
             LengthCase{96000, 2, 96000 * 3 + 959, 301}, LengthCase{48000, 6, 1152, 3},
             LengthCase{44100, 1, 0, 0}, LengthCase{44100, 1, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << length.rate << " Hz, " << length.frames << " frames");
        const SongSummary summary =
            Summarise(length.rate, length.channels, std::vector<float>(length.frames * std::size_t(length.channels)));
        EXPECT_EQ(summary.Steps(), length.steps);
    }
}

// At 22050 Hz the steps are 220 and 221 frames long in turn (0..219, 220..440, 441..660),
// at 11025 Hz 110 or 111 (..329, 330..440).
TEST(SummaryBuilder, a_click_lands_in_its_own_step)
{
    struct Click {
        int rate;
        std::size_t frame;
        std::size_t step;
    };
    // The click is negative, so a positive peak shows the peak is read from the sample's size, not
    // its sign. Frame 220499 is the last at 22050 Hz and falls in step 999.
    for (const Click click : {Click{22050, 219, 0}, Click{22050, 220, 1}, Click{22050, 440, 1},
                              Click{22050, 441, 2}, Click{22050, 220500 - 1, 999}, Click{11025, 329, 2},
                              Click{11025, 330, 3}, Click{44100, 441, 1}}) {
        SCOPED_TRACE(::testing::Message() << click.rate << " Hz, frame " << click.frame);
        std::vector<float> samples(std::size_t(click.rate) * 10);
        samples[click.frame] = -0.5f;
        const SongSummary summary = Summarise(click.rate, 1, samples);
        for (std::size_t step = 0; step < summary.Steps(); ++step)
            ASSERT_EQ(summary.Peak(step) > 0, step == click.step) << "step " << step;
    }
}

TEST(SummaryBuilder, chunks_of_any_size_give_the_same_summary)
{
    const int rate = 22050;
    const int channels = 2;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> samples(std::size_t(rate) * 5 * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = noise(random) * float(1 + std::sin(double(i) / 3000));
    const SongSummary whole = Summarise(rate, channels, samples);

    // Chunk size 0 stands for a new random size from 1 to 5000 on each Add.
    for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(220), std::size_t(221),
                                    std::size_t(1152), std::size_t(0)}) {
        SCOPED_TRACE(::testing::Message() << "chunks of " << chunk);
        std::uniform_int_distribution<std::size_t> randomChunk(1, 5000);
        SummaryBuilder builder(rate, channels);
        SongSummary taken;
        const std::size_t frames = samples.size() / channels;
        for (std::size_t at = 0; at < frames;) {
            const std::size_t size = std::min(frames - at, chunk ? chunk : randomChunk(random));
            builder.Add(samples.data() + at * channels, size);
            at += size;
            // Steps are taken midway whenever the count of frames fed is a multiple of 3, so
            // partial takes are appended to one another.
            if (at % 3 == 0)
                taken.Append(builder.Take_New_Steps());
        }
        builder.Finish();
        taken.Append(builder.Take_New_Steps());
        EXPECT_EQ(taken, whole);
        // After Finish and a full take, nothing is left to take.
        EXPECT_EQ(builder.Take_New_Steps().Steps(), 0u);
    }
}

struct BuilderLayoutCase {
    const char* what;
    bool integers;
    bool planar;
};

// A decoder's own samples, 16-bit or float, interleaved or one channel after
// another, read as the same floats; fed in uneven chunks, three channels.
TEST(SummaryBuilder, every_layout_and_sample_type_gives_the_same_summary)
{
    const int rate = 22050;
    const std::size_t channels = 3;
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<std::int16_t> integers(std::size_t(rate) * 3 * channels);
    for (std::size_t i = 0; i < integers.size(); ++i)
        integers[i] = std::int16_t(std::clamp(noise(random), -1.0f, 0.99f) * 32768);
    std::vector<float> floats(integers.size());
    for (std::size_t i = 0; i < integers.size(); ++i)
        floats[i] = float(integers[i]) / 32768;
    const SongSummary interleaved = Summarise(rate, int(channels), floats);
    ASSERT_EQ(interleaved.Steps(), 300u);

    const std::size_t frames = integers.size() / channels;
    // Channel after channel: all of channel 0's frames, then all of channel 1's.
    const auto planar = [&](const auto& samples) {
        std::remove_cvref_t<decltype(samples)> planes(samples.size());
        for (std::size_t frame = 0; frame < frames; ++frame)
            for (std::size_t channel = 0; channel < channels; ++channel)
                planes[channel * frames + frame] = samples[frame * channels + channel];
        return planes;
    };
    const std::vector<std::int16_t> integerPlanes = planar(integers);
    const std::vector<float> floatPlanes = planar(floats);
    // Float interleaved is the reference made above, so only the other three layouts are fed here.
    for (const BuilderLayoutCase layout : {BuilderLayoutCase{"16-bit interleaved", true, false},
                                    BuilderLayoutCase{"16-bit planar", true, true}, BuilderLayoutCase{"float planar", false, true}}) {
        SCOPED_TRACE(layout.what);
        SummaryBuilder builder(rate, int(channels));
        std::uniform_int_distribution<std::size_t> chunk(1, 3000);
        // Between one frame and the next of a channel, samples are 1 apart in planar layout and
        // `channels` apart when interleaved.
        const std::size_t stride = layout.planar ? 1 : channels;
        for (std::size_t at = 0; at < frames;) {
            const std::size_t size = std::min(frames - at, chunk(random));
            const auto add = [&](const auto& samples) {
                using Sample = typename std::remove_cvref_t<decltype(samples)>::value_type;
                // One pointer to each channel's first sample in this chunk, moved on by at ×
                // stride; Samples takes those pointers, the stride and the frame count.
                std::array<const Sample*, channels> first{};
                for (std::size_t channel = 0; channel < channels; ++channel)
                    first[channel] = samples.data() + (layout.planar ? channel * frames : channel) + at * stride;
                builder.Add(SummaryBuilder::Samples<Sample>{first.data(), stride, size});
            };
            if (layout.integers)
                add(layout.planar ? integerPlanes : integers);
            else
                add(floatPlanes);
            at += size;
        }
        builder.Finish();
        EXPECT_EQ(builder.Take_New_Steps(), interleaved);
    }
}

TEST(SummaryBuilder, a_format_the_meter_refuses_summarises_nothing)
{
    // A zero rate, zero channels, a negative rate and 8 Hz must all be refused.
    for (const auto& [rate, channels] : {std::pair{0, 2}, std::pair{44100, 0}, std::pair{-8000, 1}, std::pair{8, 1}}) {
        SummaryBuilder builder(rate, channels);
        EXPECT_FALSE(builder.Valid()) << rate << " Hz " << channels << " ch";
        const float samples[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // Add and Finish are still called on a refused builder and must leave no steps to take.
        builder.Add(samples, 2);
        builder.Finish();
        EXPECT_EQ(builder.Take_New_Steps().Steps(), 0u);
    }
    // A common rate and channel count is accepted.
    EXPECT_TRUE(SummaryBuilder(44100, 2).Valid());
}

}  // namespace
