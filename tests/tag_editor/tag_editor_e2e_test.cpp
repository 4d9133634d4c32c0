// The whole road of a song on the real audio backend: double-click, play,
// INTRO, END, stop, rename.
#include "bindings/player_widget.h"
#include "bindings/gst_media_player.h"
#include "tag_editor/frm_first.h"

#include "support/audio_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace {

constexpr int Wait_Ms = 20000;  // shared CI machines can be slow to start a pipeline

class RealPlayerRoad : public ::testing::Test {
protected:
    TestFolder folder;
    GstMediaPlayer player;
    FrmFirst window{player};

    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void doubleClick(const QString& name)
    {
        window.Dir1->setPath(folder.path());
        const int row = int(window.File1->names().indexOf(name));
        ASSERT_GE(row, 0) << qPrintable(name);
        window.SongDuration.reset();
        const QRect place = window.File1->visualRect(window.File1->model()->index(row, 0));
        QTest::mouseClick(window.File1->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(window.File1->viewport(), Qt::LeftButton, {}, place.center());
        ASSERT_EQ(player.FileName(), folder.file(name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.SongDuration.value_or(0) > 0; }, Wait_Ms));
    }

    // The operator's own transport buttons in the player strip.
    void press(const char* button)
    {
        auto* control = window.PlayerStrip->findChild<QAbstractButton*>(button);
        ASSERT_NE(control, nullptr) << button;
        QTest::mouseClick(control, Qt::LeftButton);
    }

    void playAndMark()
    {
        press("Play");
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() > 0.6; }, Wait_Ms));
        QTest::mouseClick(window.CmdSetIntroTime, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() > 1.2; }, Wait_Ms));
        QTest::mouseClick(window.CmdSetEndTime, Qt::LeftButton);
        ASSERT_FALSE(window.TxtIntroSet->text().isEmpty());
        ASSERT_FALSE(window.TxtEndSet->text().isEmpty());
    }

    QString expectedName(const QString& title, const QString& extension) const
    {
        return title + "`" + window.TxtIntroSet->text() + "~" + window.TxtEndSet->text() + extension;
    }
};

}  // namespace

TEST_F(RealPlayerRoad, MarkedWavAndMp3AreRenamedWithBothMarks)
{
    const QByteArray wav = Make_Wav(4);
    folder.write("Morning Tide.wav", wav);
    const QString source = folder.write("tone.wav", Make_Wav(4, 22050));
    ASSERT_TRUE(Encode_Mp3(source, folder.file("Evening Tide.mp3"))) << "lame is needed";
    const QByteArray mp3 = Read_All(folder.file("Evening Tide.mp3"));

    const struct { const char* name; const char* title; const char* extension; QByteArray content; } songs[] = {
        {"Morning Tide.wav", "Morning Tide", ".wav", wav},
        {"Evening Tide.mp3", "Evening Tide", ".mp3", mp3},
    };
    for (const auto& song : songs) {
        doubleClick(song.name);
        EXPECT_EQ(window.TxtSongTitle->toPlainText(), song.title);
        playAndMark();
        press("Stop");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->isVisible(); }, Wait_Ms));

        EXPECT_EQ(window.Label3->text(), "DONE!") << qPrintable(window.Label3->toolTip());
        const QString renamed = expectedName(song.title, song.extension);
        EXPECT_TRUE(window.File1->names().contains(renamed)) << qPrintable(renamed);
        EXPECT_FALSE(window.File1->names().contains(song.name));
        EXPECT_EQ(Read_All(folder.file(renamed)), song.content);
        EXPECT_EQ(player.FileName(), "exp.wav");
        EXPECT_GT(window.SongDuration1.value_or(0), 3.5);
    }
}

TEST_F(RealPlayerRoad, RefusedRenameLeavesTheFileAsItWas)
{
    const QByteArray wav = Make_Wav(4);
    folder.write("Song.wav", wav);
    doubleClick("Song.wav");
    playAndMark();
    // Another file takes the new name first.
    const QString blocker = expectedName("Song", ".wav");
    folder.write(blocker, "someone else's");
    press("Stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->isVisible(); }, Wait_Ms));

    EXPECT_EQ(window.Label3->text(), "FAILED!");
    EXPECT_FALSE(window.Label3->toolTip().isEmpty());
    EXPECT_EQ(folder.names(), QStringList({"Song.wav", blocker}));
    EXPECT_EQ(Read_All(folder.file("Song.wav")), wav);
    EXPECT_EQ(Read_All(folder.file(blocker)), "someone else's");
    EXPECT_EQ(player.FileName(), folder.file("Song.wav"));  // held again, ready for a retry
}

TEST_F(RealPlayerRoad, FilesThePlayerRefusesLeaveTheWindowUsable)
{
    folder.write("notes.mp3", "this is not audio");
    folder.write("Good.wav", Make_Wav(2));
    window.Dir1->setPath(folder.path());
    window.File1->select("notes.mp3");
    window.File1_dBLClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.ErrorText().isEmpty(); }, Wait_Ms));
    EXPECT_EQ(window.TxtSongTitle->toPlainText(), "notes");
    EXPECT_NE(player.OpenState(), MediaPlayer::Open_);

    window.File1->select("Good.wav");
    window.File1_dBLClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.OpenState() == MediaPlayer::Open_; }, Wait_Ms));
    EXPECT_EQ(folder.names(), QStringList({"Good.wav", "notes.mp3"}));
}
