// The loaded song's shape: made by the real decoder the first time, then
// found in a real cache folder, after the program's own rename too.
#include "player/gst_song_decoder.h"
#include "tag_editor/song_shape_loader.h"

#include "support/audio_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int Loader_Wait_Ms = 60000;

class SongShapeLoaderTest : public ::testing::Test {
protected:
    TestFolder songs;
    TestFolder cacheFolder;
    GstSongDecoder decoder;
    SummaryCache cache{cacheFolder.path(), 1 << 20};
    SongShapeLoader loader{decoder, cache};
    QSignalSpy done{&loader, &SongShapeLoader::Done};
    QSignalSpy failed{&loader, &SongShapeLoader::Failed};
    QSignalSpy cleared{&loader, &SongShapeLoader::Cleared};
    QSignalSpy grown{&loader, &SongShapeLoader::Grown};

    // A steady tone that stops dead at 20 s: a cold ending.
    QString Make_Song(const QString& name)
    {
        EXPECT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", songs.file(name), "synth", "20", "sine", "440", "vol",
                             "0.5"}));
        return songs.file(name);
    }
    QStringList Entries() const { return QDir(cacheFolder.path()).entryList({"*.shape"}, QDir::Files); }
    // Loads and waits for the whole shape; true when it came from the cache,
    // which gives it whole before Load returns.
    bool Load_Whole(const QString& file)
    {
        done.clear();
        grown.clear();
        loader.Load(file);
        const bool atOnce = grown.count() == 1 && loader.Summary().Steps() > 0;
        EXPECT_TRUE(done.count() == 1 || done.wait(Loader_Wait_Ms));
        if (atOnce) {
            EXPECT_EQ(grown.count(), 1) << "nothing more comes";
        }
        return atOnce;
    }
};

}  // namespace

TEST_F(SongShapeLoaderTest, MadeOnceThenFoundAgainAfterTheProgramsRename)
{
    const QString song = Make_Song("Morning Tide.wav");
    EXPECT_FALSE(Load_Whole(song)) << "the first time the file is decoded";
    const SongSummary made = loader.Summary();
    EXPECT_NEAR(made.Seconds(), 20.0, 0.02);
    EXPECT_EQ(loader.Ending().kind, EndingKind::Cold);
    EXPECT_NEAR(loader.Ending().begins, 20.0, 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Entries().size() == 1; }, Loader_Wait_Ms));  // written on a thread of its own

    ASSERT_TRUE(QFile::rename(song, songs.file("Morning Tide`0.5~1.0.wav")));
    EXPECT_TRUE(Load_Whole(songs.file("Morning Tide`0.5~1.0.wav")));
    EXPECT_EQ(loader.Summary(), made);
    EXPECT_EQ(loader.Ending().kind, EndingKind::Cold);
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(SongShapeLoaderTest, AChangedFileIsDecodedAgain)
{
    const QString song = Make_Song("Song.wav");
    Load_Whole(song);
    ASSERT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", song, "synth", "5", "sine", "440"}));
    EXPECT_FALSE(Load_Whole(song));
    EXPECT_NEAR(loader.Summary().Seconds(), 5.0, 0.02);
}

TEST_F(SongShapeLoaderTest, AnUnusableFileSaysWhyAndKeepsNothing)
{
    const QString notes = songs.write("notes.mp3", "this is not audio");
    loader.Load(notes);
    ASSERT_TRUE(failed.wait(Loader_Wait_Ms));
    EXPECT_FALSE(failed.takeFirst().at(0).toString().isEmpty());
    EXPECT_EQ(loader.Ending().kind, EndingKind::None);
    EXPECT_TRUE(Entries().isEmpty());

    loader.Load(songs.file("gone.wav"));  // no file at all
    ASSERT_TRUE(failed.count() == 1 || failed.wait(Loader_Wait_Ms));
}

// Another file loaded while the first is still being read: only the second's
// shape comes, and the first left nothing behind in the cache.
TEST_F(SongShapeLoaderTest, ALoadWhileDecodingDropsTheFirstSong)
{
    ASSERT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", songs.file("Long.wav"), "synth", "300", "pinknoise"}));
    const QString shortSong = Make_Song("Short.wav");
    loader.Load(songs.file("Long.wav"));
    loader.Load(shortSong);
    ASSERT_TRUE(done.wait(Loader_Wait_Ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Entries().size() == 1; }, Loader_Wait_Ms));
    QTest::qWait(200);
    EXPECT_EQ(done.count(), 1);
    EXPECT_NEAR(loader.Summary().Seconds(), 20.0, 0.02);
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(SongShapeLoaderTest, ACacheThatCannotBeWrittenOnlyCostsTheCache)
{
    const QString blocked = songs.write("not a folder", "x");
    SummaryCache unwritable(blocked + "/shapes", 1 << 20);
    SongShapeLoader uncached(decoder, unwritable);
    QSignalSpy uncachedDone(&uncached, &SongShapeLoader::Done);
    const QString song = Make_Song("Song.wav");
    for (int time = 0; time < 2; ++time) {
        uncached.Load(song);
        ASSERT_TRUE(uncachedDone.count() == time + 1 || uncachedDone.wait(Loader_Wait_Ms));
        EXPECT_EQ(uncached.Ending().kind, EndingKind::Cold);
    }
}
