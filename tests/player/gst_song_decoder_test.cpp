/*
 * Drives GstSongDecoder over files made on the spot (sox tones, MP3 and MP2 encodes, and cut,
 * empty, text and noise files) and records every Grown, Finished and Failed signal in a Heard
 * built before Start. The test thread then waits with QTest::qWaitFor, which delivers the queued
 * signals. It checks the step count, the expected length, the peak and loudness of each step, or
 * the one failure reason. Other tests sleep the test thread so signals pile up, then restart,
 * cancel or destroy the decoder, or delete its file, and check that no stale step or end arrives
 * afterwards.
 */
#include "player/gst_song_decoder.h"
#include "support/audio_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Shared machines are slow: waits are long, and only a failure uses them up.
constexpr int Decoder_Wait_Ms = 60000;

// Everything a decoder said, in order.
struct Heard {
    // The lambdas take `context` as receiver, so they run on the test's thread and are cut when
    // this Heard is destroyed; each loop builds a new Heard, so a case hears only its own run.
    // Each lambda first adds Ended() to afterEnd, so a signal arriving once Finished or a failure
    // was counted raises it: Finished followed by one more Grown leaves afterEnd at 1.
    explicit Heard(SongDecoder& decoder)
    {
        QObject::connect(&decoder, &SongDecoder::Grown, &context, [this](const SongSummary& steps, double expected) {
            afterEnd += Ended();
            ++grown;
            // Each Grown's steps are appended, so the summary is all parts in arrival order;
            // expectedSeconds keeps only the latest estimate.
            summary.Append(steps);
            expectedSeconds = expected;
        });
        QObject::connect(&decoder, &SongDecoder::Finished, &context, [this] {
            afterEnd += Ended();
            ++finished;
        });
        QObject::connect(&decoder, &SongDecoder::Failed, &context, [this](const QString& reason) {
            afterEnd += Ended();
            failures << reason;
        });
    }

    bool Ended() const { return finished + failures.size() > 0; }
    // qWaitFor processes events while it polls, which is what delivers the decoder's queued
    // signals; it returns false if the condition is still unmet after Decoder_Wait_Ms.
    bool Wait_End() const { return QTest::qWaitFor([this] { return Ended(); }, Decoder_Wait_Ms); }
    // Also returns on an end, so a run that fails before any step does not wait out the full
    // minute.
    bool Wait_Steps() const { return QTest::qWaitFor([this] { return summary.Steps() > 0 || Ended(); }, Decoder_Wait_Ms); }

    QObject context;  // ends the connections with this
    SongSummary summary;
    // -1 until the first Grown arrives.
    double expectedSeconds = -1;
    int grown = 0;
    int finished = 0;
    QStringList failures;
    int afterEnd = 0;  // signals after Finished or Failed
};

// The GUI thread busy elsewhere: whatever the worker sends meanwhile waits in its queue.
void Busy_For(std::chrono::milliseconds time)
{
    // Sleeping processes no events, so no signal reaches a Heard until the test next waits.
    std::this_thread::sleep_for(time);
}

// Members are destroyed in reverse order, so the decoder goes before the folder holding its files;
// each test gets fresh ones.
class GstSongDecoderTest : public ::testing::Test {
protected:
    // A 1 kHz tone made by sox: `format` gives rate, channels and bits.
    QString Tone(const QString& name, const QStringList& format, double seconds, double amplitude) const
    {
        // For Tone("stereo.wav", cd, 3.005, 0.5), sox runs with: -D -n -r 44100 -c 2 -b 16 <path>
        // synth 3.005 sine 1000 vol 0.5. EXPECT rather than ASSERT, since gtest's fatal assertions
        // only work in functions returning void; the path is returned even when sox fails.
        const QString path = folder.file(name);
        EXPECT_TRUE(Run_Sox(QStringList{"-D", "-n"} + format
                            + QStringList{path, "synth", QString::number(seconds), "sine", "1000",
                                          "vol", QString::number(amplitude)}))
            << name.toStdString();
        return path;
    }

    QString Mp3(const QString& name, double seconds, double amplitude) const
    {
        // The WAV stays beside the MP3 under name + ".wav"; the MP3's path is returned even if
        // encoding failed.
        const QString wav = Tone(name + ".wav", {"-r", "44100", "-c", "2", "-b", "16"}, seconds, amplitude);
        EXPECT_TRUE(Encode_Mp3(wav, folder.file(name)));
        return folder.file(name);
    }

    TestFolder folder;
    GstSongDecoder decoder;
};

// One row of the table below: what the decoder should report for the file made by `make`.
struct SoundCase {
    const char* what;
    std::function<QString()> make;
    double seconds;
    double peak;
    // Stereo tones expect 20·log10(amplitude) and mono ones 3.01 dB less, e.g. mono at 0.8 gives
    // −1.94 − 3.01 = −4.95.
    double lufs;  // -INFINITY for silence
    // The counts are the length in hundredths of a second, rounded up: 3.005 s gives 301 and 2.003
    // s gives 201.
    std::size_t steps;  // a last part step counts
    double stepsOff;  // an MP3 may lose or gain a few frames at its ends
};

TEST_F(GstSongDecoderTest, summarises_sound_files_of_every_kind)
{
    const QStringList cd = {"-r", "44100", "-c", "2", "-b", "16"};
    // The lambdas capture the fixture by reference and run only inside the loop, so each file is
    // made just before it is decoded.
    const std::vector<SoundCase> cases = {
        {"44.1 kHz stereo WAV", [&] { return Tone("stereo.wav", cd, 3.005, 0.5); }, 3.005, 0.5, -6.02, 301, 0},
        {"MP3 with marks in its name", [&] { return Mp3("Morning Tide`12.3~4.5 ☀🎵 Утро & Co.mp3", 3, 0.5); }, 3,
         0.5, -6.02, 300, 2},
        {"8 kHz mono WAV", [&] { return folder.write("mono 8k.wav", Make_Wav(2.505, 8000)); }, 2.505, 8000 / 32768.0,
         20 * std::log10(8000 / 32768.0) - 3.01, 251, 0},
        {"96 kHz 24-bit WAV", [&] { return Tone("hi res.wav", {"-r", "96000", "-c", "2", "-b", "24"}, 2.0055, 0.1); },
         2.0055, 0.1, -20.0, 201, 0},
        {"32-bit float WAV",
         [&] { return Tone("float.wav", {"-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32"}, 2, 0.8); }, 2,
         0.8, 20 * std::log10(0.8) - 3.01, 200, 0},
        {"silence", [&] { return Tone("silence.wav", {"-r", "22050", "-c", "2", "-b", "16"}, 2.003, 0); }, 2.003, 0,
         -INFINITY, 201, 0},
    };
    for (const SoundCase& sound : cases) {
        SCOPED_TRACE(sound.what);
        Heard heard(decoder);
        decoder.Start(sound.make());
        ASSERT_TRUE(heard.Wait_End());
        // Joining the reasons and comparing with "" puts any failure text in the assertion
        // message.
        ASSERT_EQ(heard.failures.join(" | ").toStdString(), "");
        EXPECT_EQ(heard.finished, 1);
        EXPECT_GE(heard.grown, 1);
        // A stepsOff of 2 lets the 3 s MP3 give 298 to 302 steps.
        EXPECT_NEAR(heard.summary.Steps(), sound.steps, sound.stepsOff);
        EXPECT_NEAR(heard.expectedSeconds, sound.seconds, 0.1);
        // The middle, away from the meter's first 400 ms and the encoder's edges.
        for (std::size_t step = 60; step + 20 < heard.summary.Steps(); ++step) {
            ASSERT_NEAR(heard.summary.Peak(step), sound.peak, 0.03) << "step " << step;
            // Silence must give exactly minus infinity, not merely a very low number.
            if (std::isinf(sound.lufs))
                ASSERT_EQ(heard.summary.Loudness(step), -INFINITY) << "step " << step;
            else
                ASSERT_NEAR(heard.summary.Loudness(step), sound.lufs, 0.6) << "step " << step;
        }
    }
}

TEST_F(GstSongDecoderTest, a_layer_two_file_of_one_frame_is_summarised)
{
    Heard heard(decoder);
    // The source lasts 24 ms; the length and step count checked below are those of the one encoded
    // frame.
    const QString wav = folder.write("short.wav", Make_Wav(0.024, 44100));
    ASSERT_TRUE(Encode_Mp2(wav, folder.file("short.mp2")));
    decoder.Start(folder.file("short.mp2"));
    ASSERT_TRUE(heard.Wait_End());
    ASSERT_EQ(heard.failures.join(" | ").toStdString(), "");
    EXPECT_EQ(heard.finished, 1);
    // One frame of 1152 samples at 44.1 kHz: 26 ms.
    EXPECT_EQ(heard.summary.Steps(), 3u);
    // 1152 / 44100 = 0.0261 s, which is 2.6 hundredths rounded up to the 3 steps checked above.
    EXPECT_NEAR(heard.expectedSeconds, 0.026, 0.002);
}

TEST_F(GstSongDecoderTest, a_file_without_sound_fails_with_a_short_reason)
{
    const QString mp3 = Mp3("whole.mp3", 2, 0.5);
    const QByteArray mp3Bytes = Read_All(mp3);
    // 64 KiB of values from 0 to 250 made by a fixed formula, e.g. byte 1 is 7919 % 251 = 138, so
    // every run sees the same bytes.
    QByteArray noise(65536, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13) % 251);
    // Each unusable input and the one reason expected for it: text, noise, an empty file, a
    // missing path, a directory, the first 100 bytes of a real MP3, and a WAV header with no
    // samples.
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {folder.write("notes.mp3", "Not a song at all, only some words.\n"), "Not a sound file"},
        {folder.write("noise.wav", noise), "Not a sound file"},
        {folder.write("empty.mp3", ""), "The file is empty"},
        {folder.file("never there.mp3"), "The file is gone"},
        {folder.path(), "Not a sound file"},
        {folder.write("first bytes.mp3", mp3Bytes.left(100)), "Not a sound file"},
        {folder.write("header only.wav", Make_Wav(0)), "No sound in the file"},
    };
    for (const auto& unusable : cases) {
        SCOPED_TRACE(unusable.file.toStdString());
        Heard heard(decoder);
        decoder.Start(unusable.file);
        ASSERT_TRUE(heard.Wait_End());
        // Matching the joined list against a single reason also requires that exactly one failure
        // was sent.
        EXPECT_EQ(heard.failures.join(" | ").toStdString(), unusable.reason.toStdString());
        EXPECT_EQ(heard.finished, 0);
        EXPECT_EQ(heard.summary.Steps(), 0u);
        // No Grown either: the file is refused before any part of a summary leaves the decoder.
        EXPECT_EQ(heard.grown, 0);
    }
}

// What is there of a cut file is summarised, as far as it goes.
TEST_F(GstSongDecoderTest, a_cut_mp3_gives_the_part_that_is_there)
{
    Heard heard(decoder);
    const QByteArray whole = Read_All(Mp3("whole.mp3", 4, 0.5));
    // Half the bytes of a 4 s MP3 should give about 2 s, that is 200 steps give or take 10, and
    // the decoder must finish rather than fail.
    decoder.Start(folder.write("cut.mp3", whole.left(whole.size() / 2)));
    ASSERT_TRUE(heard.Wait_End());
    ASSERT_EQ(heard.failures.join(" | ").toStdString(), "");
    EXPECT_NEAR(heard.summary.Steps(), 200, 10);
    // No signal may follow the end, wherever the cut falls in the stream.
    EXPECT_EQ(heard.afterEnd, 0);
}

TEST_F(GstSongDecoderTest, only_the_latest_start_is_heard)
{
    Heard heard(decoder);
    const QString loud = Tone("loud.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 30, 0.9);
    const QString quiet = Tone("quiet.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 2, 0.2);
    // Four starts on the 30 s loud tone, with the test thread sleeping 0, 50, 100 and 150 ms after
    // each, so earlier runs have time to produce steps that wait undelivered.
    for (int restart = 0; restart < 4; ++restart) {
        decoder.Start(loud);
        Busy_For(std::chrono::milliseconds(50 * restart));
    }
    decoder.Start(quiet);
    ASSERT_TRUE(heard.Wait_End());
    // Lets any signal still pending from an earlier start arrive, so afterEnd and the checks below
    // would see it.
    QTest::qWait(200);
    ASSERT_EQ(heard.failures.join(" | ").toStdString(), "");
    EXPECT_EQ(heard.finished, 1);
    EXPECT_EQ(heard.afterEnd, 0);
    // Exactly the quiet tone's 200 steps, each peaking under 0.25 against the loud tone's 0.9,
    // shows no loud step slipped in.
    ASSERT_EQ(heard.summary.Steps(), 200u);
    for (std::size_t step = 0; step < heard.summary.Steps(); ++step)
        ASSERT_LT(heard.summary.Peak(step), 0.25) << "step " << step;
}

TEST_F(GstSongDecoderTest, nothing_is_heard_after_cancel)
{
    Heard heard(decoder);
    const QString song = Tone("song.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 30, 0.5);
    decoder.Start(song);
    // Waits for the first steps, so Cancel lands mid-decode.
    ASSERT_TRUE(heard.Wait_Steps());
    const auto stepsBefore = heard.summary.Steps();
    // Meanwhile the worker may send more Grown signals, and Cancel must keep them from arriving.
    Busy_For(std::chrono::milliseconds(300));
    decoder.Cancel();
    // Gives pending signals 500 ms to be delivered.
    QTest::qWait(500);
    EXPECT_EQ(heard.summary.Steps(), stepsBefore);
    EXPECT_FALSE(heard.Ended());

    // And the decoder can start again.
    decoder.Start(song);
    ASSERT_TRUE(heard.Wait_End());
    EXPECT_EQ(heard.finished, 1);
    // The same Heard keeps appending, so the 30 s song's 3000 steps come on top of those from
    // before Cancel.
    EXPECT_EQ(heard.summary.Steps(), stepsBefore + 3000);
}

TEST_F(GstSongDecoderTest, a_decoder_destroyed_midway_stops_cleanly)
{
    const QString song = Tone("song.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 30, 0.5);
    // Destroying at once, after 5 ms and after 100 ms covers a decoder barely started and one well
    // into the file.
    for (const int busyMs : {0, 5, 100}) {
        auto doomed = std::make_unique<GstSongDecoder>();
        Heard heard(*doomed);
        doomed->Start(song);
        Busy_For(std::chrono::milliseconds(busyMs));
        // Destroying the sender cuts its connections to heard; the 100 ms wait lets anything
        // pending arrive, and no Finished or Failed may be among it.
        doomed.reset();
        QTest::qWait(100);
        EXPECT_FALSE(heard.Ended()) << busyMs << " ms";
    }
}

// The file is open by then, so it is read to its end.
TEST_F(GstSongDecoderTest, a_file_deleted_or_renamed_while_read_is_summarised_whole)
{
    // Read once and rewritten at the same path each round, since the first round deletes it.
    const QByteArray song = Read_All(Mp3("song.mp3", 60, 0.5));
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "renamed");
        const QString path = folder.write("playing.mp3", song);
        Heard heard(decoder);
        bool gone = false;
        // On a Grown the file is removed or moved away while the decoder reads it; if the call
        // fails, gone stays false and the next Grown tries again. The receiver is this round's
        // context, so the connection ends with heard.
        QObject::connect(&decoder, &SongDecoder::Grown, &heard.context, [&] {
            if (!gone)
                gone = deleted ? QFile::remove(path) : QFile::rename(path, folder.file("moved.mp3"));
        });
        decoder.Start(path);
        ASSERT_TRUE(heard.Wait_End());
        EXPECT_TRUE(gone);
        EXPECT_EQ(heard.failures.join(" | ").toStdString(), "");
        // The 60 s file is still read whole: 6000 steps, within 2.
        EXPECT_NEAR(heard.summary.Steps(), 6000, 2);
        // Clears the renamed copy; in the deleted round there is none to remove.
        QFile::remove(folder.file("moved.mp3"));
    }
}

}  // namespace
