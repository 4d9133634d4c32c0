/*
 * Drives GstMediaPlayer with generated WAV files and MP3 and MP2 files encoded from them. Opening,
 * playing and stopping finish asynchronously, so most checks wait with Eventually instead of
 * reading state right away. The fixture records the open state, play state and duration at the
 * moment each Complete ready state is reported, and tests compare those records. Further checks
 * cover rapid reopening, refused files, relative names, and whether the old file is released, read
 * from /proc.
 */
#include "player/gst_media_player.h"
#include "player_waits.h"
#include "support/audio_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// The position stays where it is while the event loop runs: the player has
// come to rest, however long the pipeline took to pause.
bool Comes_To_Rest(const MediaPlayer& player)
{
    // Each try samples the position twice, 100 ms apart, and Eventually repeats the try until it
    // holds or gives up.
    return Eventually([&] {
        const double before = player.CurrentPosition();
        QTest::qWait(100);
        return player.CurrentPosition() == before;
    });
}

// What the player said at the moment it reported a file ready.
struct ReadyMoment {
    // The -1 defaults mark a moment for which no ready report was seen.
    int openState = -1;
    int playState = -1;
    double duration = -1;
};

class GstMediaPlayerTest : public ::testing::Test {
protected:
    GstMediaPlayerTest()
    {
        // Read inside the handler, so the values are those at the moment of the report, not after
        // later events change them.
        QObject::connect(&player, &MediaPlayer::ReadyStateChange, [this](int readyState) {
            if (readyState == MediaPlayer::Complete)
                readyMoments.push_back({player.OpenState(), player.PlayState(), player.Duration()});
        });
    }

    QString Wav(const QString& name, double seconds) const
    {
        return folder.write(name, Make_Wav(seconds));
    }

    // Opens the file and waits for it to be reported ready.
    ReadyMoment Open_Ready(const QString& name)
    {
        // Counting first means a ready report left over from an earlier file is not taken as this
        // one.
        const auto before = readyMoments.size();
        player.Open(name);
        EXPECT_TRUE(Eventually([&] { return readyMoments.size() > before; })) << name.toStdString();
        // Returns the all -1 moment when nothing has ever been reported.
        return readyMoments.empty() ? ReadyMoment{} : readyMoments.back();
    }

    // Only for songs that cannot end meanwhile: the position must be seen while playing.
    void Play_Until(double seconds)
    {
        // Requires the Playing state as well as the position, so a song that already ended does
        // not pass.
        player.Play();
        ASSERT_TRUE(Eventually([&] {
            return player.PlayState() == MediaPlayer::Playing && player.CurrentPosition() >= seconds;
        })) << "play state " << player.PlayState() << " at " << player.CurrentPosition() << " s, open state "
            << player.OpenState() << " " << player.ErrorText().toStdString();
    }

    // Members are destroyed in reverse order, so the player is gone before the folder is.
    TestFolder folder;
    GstMediaPlayer player;
    std::vector<ReadyMoment> readyMoments;
};

// True while this process has the file open or mapped.
bool Holds(const QString& path)
{
    // Compares the canonical path with every open descriptor's link target and with the memory map
    // text, so both an open file and a mapped file count.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target)
            return true;
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(target));
}

// With no file, transport calls change nothing and leave the player Stopped.
TEST_F(GstMediaPlayerTest, ReadsAreValidWithNoFile)
{
    EXPECT_EQ(player.FileName(), "");
    EXPECT_EQ(player.CurrentPosition(), 0);
    EXPECT_EQ(player.Duration(), 0);
    EXPECT_EQ(player.PlayState(), MediaPlayer::Stopped);
    EXPECT_EQ(player.OpenState(), MediaPlayer::Closed);
    EXPECT_EQ(player.ReadyState(), MediaPlayer::Uninitialized);
    EXPECT_EQ(player.ErrorText(), "");
    player.Play();
    player.Pause();
    player.Seek(2);
    player.Stop();
    EXPECT_EQ(player.PlayState(), MediaPlayer::Stopped);
}

TEST_F(GstMediaPlayerTest, EachFormatIsReadyStoppedWithItsLength)
{
    const QString wav = Wav("tone.wav", 3.0);
    ASSERT_TRUE(Encode_Mp3(wav, folder.file("tone.mp3")));
    ASSERT_TRUE(Encode_Mp2(wav, folder.file("tone.mp2")));
    ASSERT_TRUE(QFile::copy(folder.file("tone.mp2"), folder.file("tone.mpa")));

    // Tolerances are in seconds.
    const struct { const char* name; double tolerance; } cases[] = {
        {"tone.wav", 0.005},
        {"tone.mp3", 0.05},  // encoder padding
        {"tone.mp2", 0.05},  // whole frames
        {"tone.mpa", 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(c.name);
        const ReadyMoment ready = Open_Ready(path);
        EXPECT_EQ(ready.openState, MediaPlayer::Open_);
        EXPECT_EQ(ready.playState, MediaPlayer::Stopped);
        EXPECT_NEAR(ready.duration, 3.0, c.tolerance);
        EXPECT_EQ(player.ReadyState(), MediaPlayer::Complete);
        EXPECT_EQ(player.FileName(), path);
        EXPECT_EQ(player.ErrorText(), "");
        // A newly ready file starts at position 0.
        EXPECT_EQ(player.CurrentPosition(), 0);
    }
}

TEST_F(GstMediaPlayerTest, TransportPlaysPausesSeeksAndStops)
{
    // A long song, so it cannot reach its end while these steps run.
    Open_Ready(Wav("tone.wav", Long_Song_Seconds));
    QSignalSpy changes(&player, &MediaPlayer::Changed);
    Play_Until(0.3);
    EXPECT_GT(changes.count(), 0);

    player.Pause();
    EXPECT_EQ(player.PlayState(), MediaPlayer::Paused);
    // The pause takes effect asynchronously, so the position is compared only once it stops
    // changing.
    ASSERT_TRUE(Comes_To_Rest(player)) << "still moving at " << player.CurrentPosition() << " s";
    EXPECT_GE(player.CurrentPosition(), 0.3);

    player.Seek(4.0);
    // Seeking while paused keeps the player paused.
    ASSERT_TRUE(Eventually([&] { return qAbs(player.CurrentPosition() - 4.0) < 0.01; }));
    EXPECT_EQ(player.PlayState(), MediaPlayer::Paused);
    Play_Until(4.2);

    player.Stop();
    ASSERT_TRUE(Eventually([&] { return player.PlayState() == MediaPlayer::Stopped; }));
    EXPECT_EQ(player.OpenState(), MediaPlayer::Open_);
    // Stop returns the position to 0, unlike playing to the end, which leaves it at the duration.
    EXPECT_TRUE(Eventually([&] { return player.CurrentPosition() == 0; })) << player.CurrentPosition();
    EXPECT_NEAR(player.Duration(), Long_Song_Seconds, 0.005);
}

TEST_F(GstMediaPlayerTest, PlayingToTheEndStops)
{
    const QString wav = Wav("tone.wav", 1.0);
    ASSERT_TRUE(Encode_Mp2(wav, folder.file("tone.mp2")));
    for (const QString& path : {wav, folder.file("tone.mp2")}) {
        SCOPED_TRACE(path.toStdString());
        Open_Ready(path);
        player.Play();
        // Play reports Playing at once, before the pipeline runs.
        EXPECT_EQ(player.PlayState(), MediaPlayer::Playing);
        ASSERT_TRUE(Eventually([&] { return player.PlayState() == MediaPlayer::Stopped; }));
        EXPECT_EQ(player.OpenState(), MediaPlayer::Open_);
        EXPECT_NEAR(player.Duration(), 1.0, 0.05);
        EXPECT_NEAR(player.CurrentPosition(), player.Duration(), 0.05);
    }
}

TEST_F(GstMediaPlayerTest, OpeningTheSameFileAgainIsReadyAgain)
{
    const QString wav = Wav("tone.wav", 2.0);
    Open_Ready(wav);
    const ReadyMoment again = Open_Ready(wav);
    // Reopening the same path is reported ready again, so two moments are recorded.
    EXPECT_EQ(readyMoments.size(), 2u);
    EXPECT_EQ(again.openState, MediaPlayer::Open_);
    EXPECT_NEAR(again.duration, 2.0, 0.005);
}

TEST_F(GstMediaPlayerTest, OpeningAnotherFileReportsOnlyTheNewOneReady)
{
    const QString song = Wav("song.wav", Long_Song_Seconds);
    const QString next = Wav("next.wav", 2.0);
    const QString shortSong = Wav("short.wav", 0.5);
    // Each case leaves the player in a different state before the next file opens. In every case
    // the new file must be ready as Stopped at 0 with its own 2 s length.
    const struct { const char* state; QString playing; std::function<void()> then; } cases[] = {
        {"playing", song, [this] { Play_Until(0.1); }},
        {"paused", song, [this] {
             Play_Until(0.1);
             player.Pause();
         }},
        {"ended", shortSong, [this] {
             player.Play();
             ASSERT_TRUE(Eventually([&] { return player.PlayState() == MediaPlayer::Stopped; }));
             ASSERT_NEAR(player.CurrentPosition(), 0.5, 0.05);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Open_Ready(c.playing);
        c.then();
        const ReadyMoment ready = Open_Ready(next);
        EXPECT_EQ(ready.openState, MediaPlayer::Open_);
        EXPECT_EQ(ready.playState, MediaPlayer::Stopped);
        EXPECT_NEAR(ready.duration, 2.0, 0.005);
        EXPECT_EQ(player.CurrentPosition(), 0);
    }
}

// An operator double-clicking down a list opens files while the last is still
// loading or just started playing: only the file opened last becomes ready.
TEST_F(GstMediaPlayerTest, RapidOpensEndReadyOnTheLastFileOnly)
{
    const QString a = Wav("a.wav", 3.0);
    const QString b = Wav("b.wav", Long_Song_Seconds);
    ASSERT_TRUE(Encode_Mp3(a, folder.file("a.mp3")));
    const QString files[] = {a, b, folder.file("a.mp3")};
    // Cycles through a.wav, b.wav and a.mp3. On rounds where round % 4 == 1 it waits round % 7 ms:
    // round 5 waits 5 ms, round 13 waits 6. On rounds 2, 7, 12, … it plays, if the file is open by
    // then.
    for (int round = 0; round < 30; ++round) {
        player.Open(files[round % 3]);
        if (round % 4 == 1)
            QTest::qWait(round % 7);
        if (round % 5 == 2 && player.OpenState() == MediaPlayer::Open_)
            player.Play();
    }
    // b is the longest file, so a stale ready report from a or a.mp3 would show a duration near 3
    // s instead.
    const ReadyMoment ready = Open_Ready(b);
    EXPECT_NEAR(ready.duration, Long_Song_Seconds, 0.005);
    EXPECT_EQ(player.FileName(), b);
    EXPECT_EQ(player.OpenState(), MediaPlayer::Open_);
    EXPECT_EQ(player.PlayState(), MediaPlayer::Stopped);
    Play_Until(0.2);
    EXPECT_EQ(readyMoments.back().duration, ready.duration) << "a stale ready came after the last";
}

TEST_F(GstMediaPlayerTest, RefusesWhatItCannotPlay)
{
    const QString wav = Wav("tone.wav", 2.0);
    // The current folder is the test folder, where no exp.wav exists, so the relative name cannot
    // be found.
    const CurrentFolder here(folder.path());
    folder.write("notes.mp3", "These are words, not sound.\n");
    folder.write("empty.wav", "");
    QDir(folder.path()).mkdir("songs.mp3");

    // Each name pairs with text the error must contain. The empty name only requires some error
    // text.
    const struct { QString name; const char* reason; } cases[] = {
        {folder.file("notes.mp3"), "notes.mp3"},
        {folder.file("empty.wav"), "empty.wav"},
        {folder.file("gone.wav"), "no such file"},
        {folder.file("songs.mp3"), "folder"},
        {"exp.wav", "no such file"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Opens a good file first, so every refusal replaces an open file.
        Open_Ready(wav);
        const auto readyBefore = readyMoments.size();
        player.Open(c.name);
        // FileName keeps the requested name even when opening it is refused.
        EXPECT_EQ(player.FileName(), c.name);
        ASSERT_TRUE(Eventually([&] { return player.OpenState() == MediaPlayer::Closed; }));
        // A refused file is never reported ready.
        EXPECT_EQ(readyMoments.size(), readyBefore);
        EXPECT_TRUE(player.ErrorText().contains(c.reason)) << player.ErrorText().toStdString();
        EXPECT_FALSE(player.ErrorText().isEmpty());
        EXPECT_EQ(player.ReadyState(), MediaPlayer::Uninitialized);
        EXPECT_EQ(player.Duration(), 0);
        EXPECT_EQ(player.CurrentPosition(), 0);
        // Play after a refusal does nothing.
        player.Play();
        EXPECT_EQ(player.PlayState(), MediaPlayer::Stopped);
    }
}

TEST_F(GstMediaPlayerTest, RelativeNamesResolveAgainstTheCurrentFolder)
{
    // Written before the current folder changes, but the relative name is resolved at Open, after
    // it has changed.
    Wav("exp.wav", 1.5);
    const CurrentFolder here(folder.path());
    const ReadyMoment ready = Open_Ready("exp.wav");
    EXPECT_EQ(ready.openState, MediaPlayer::Open_);
    EXPECT_NEAR(ready.duration, 1.5, 0.005);
    // The relative name is kept as given.
    EXPECT_EQ(player.FileName(), "exp.wav");
}

TEST_F(GstMediaPlayerTest, LetsGoOfTheOldFileBeforeOpenReturns)
{
    const QString song = Wav("song.wav", Long_Song_Seconds);
    const QString other = Wav("other.wav", 1.0);
    const QString words = folder.write("words.mp3", "not sound");
    const CurrentFolder here(folder.path());

    // The next file is a missing relative name, another song, a non-audio file, and the same song
    // again. Each must leave the player Stopped once Open returns.
    for (const QString& next : {QString("exp.wav"), other, words, song}) {
        SCOPED_TRACE(next.toStdString());
        Open_Ready(song);
        Play_Until(0.2);
        ASSERT_TRUE(Holds(song));

        player.Open(next);
        if (next != song) {
            // The old song must already be released when Open returns, not after the new file
            // loads.
            EXPECT_FALSE(Holds(song));
            EXPECT_TRUE(QFile::rename(song, folder.file("renamed.wav")));
            EXPECT_TRUE(QFile::rename(folder.file("renamed.wav"), song));
        }
        EXPECT_EQ(player.PlayState(), MediaPlayer::Stopped);
        // Lets pending events run before the next round reopens the song.
        QTest::qWait(0);
    }
}

}  // namespace
