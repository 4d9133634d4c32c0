#pragma once

// Made song shapes for the ending rules: a body of music with a beat, section
// changes and random variation, then an ending, as libebur128 would measure it
// (momentary loudness = the mean power of the last 400 ms).

#include "song_shape/song_ending.h"
#include "song_shape/song_summary.h"

#include <QString>
#include <cstdint>
#include <vector>

enum class MadeTail {
    Fade,
    Cold,      // stops, at most a short ring 14 dB or more down
    Reverb,    // stops, reverberation 8-14 dB down dies away over 2-4 s
    Applause,  // stops, then steady noise 10-18 dB down for 4-10 s
    Speech,    // stops, then 5-12 s of talk
    Quieter,   // drops 6-10 dB, goes on for 8-20 s, then the file ends
    Silence,   // no sound at all
};

// Gain over the fade, x from 0 to 1.
enum class FadeCurve {
    Linear_Db,         // 48 dB down, then silence
    Linear_Amplitude,
    Logarithmic,       // falls fast first, slowly later
    S_Curve,           // raised cosine
};

struct MadeSong {
    MadeTail tail = MadeTail::Cold;
    double seconds = 120;  // music before the ending (the fade's start)
    double lufs = -14;     // the music's median momentary loudness
    bool tones = false;    // a bed of tones rather than noise: steadier, lower peaks
    FadeCurve curve = FadeCurve::Linear_Amplitude;
    double fadeSeconds = 6;
    double silence = 0;    // digital silence after the ending
    std::uint32_t seed = 1;
};

// Music shorter than this is too short to judge.
constexpr double Made_Too_Short = 10;

struct MadeShape {
    std::vector<float> power;  // per 10 ms step, mean square; 0 is digital silence
    double crest = 1;          // peak over root mean square
    SongEnding expected;
};

MadeShape Make_Shape(const MadeSong& song);
// Peaks and momentary loudness of the shape, as the summary of a decode.
SongSummary Summary_Of(const MadeShape& shape, std::uint32_t seed);
// The same, measured: the shape played as audio at 48 kHz (noise, or a chord
// of three tones) through libebur128, as a decode is measured.
SongSummary Measured_Summary(const MadeSong& song, const MadeShape& shape);
QString Describe(const MadeSong& song);

// A spread of songs over every tail, curve, length, level and trailing silence.
std::vector<MadeSong> Random_Songs(int count, std::uint32_t seed);
