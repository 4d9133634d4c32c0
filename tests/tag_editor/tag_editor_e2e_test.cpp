// The whole road of a song on the real audio backend: double-click, play,
// INTRO, END, stop, rename.
#include "player/player_widget.h"
#include "player/gst_media_player.h"
#include "player/waveform_bar.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "catalogue/pick_box.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/song_shape_loader.h"

#include "support/audio_fixtures.h"
#include "support/drawn_suggestion.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Every qWaitFor in this file uses this limit, so a stalled step fails after that long instead of
// hanging.
constexpr int Editor_Wait_Ms = 20000;  // shared CI machines can be slow to start a pipeline

// Each test gets a fresh folder, a real GstMediaPlayer and an FrmFirst window built on it. SetUp
// shows the window and waits until it is exposed, so mouse clicks land on real geometry.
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

    // Points the folder list at the test folder, finds the row by name, then clicks and
    // double-clicks its centre as a user would.
    void doubleClick(const QString& name)
    {
        window.Dir1->setPath(folder.path());
        const int row = int(window.File1->names().indexOf(name));
        ASSERT_GE(row, 0) << qPrintable(name);
        // The reset makes the final wait pass only once the newly opened song reports a positive
        // length, not on a length left from the previous song.
        window.SongDuration.reset();
        const QRect place = window.File1->visualRect(window.File1->model()->index(row, 0));
        QTest::mouseClick(window.File1->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(window.File1->viewport(), Qt::LeftButton, {}, place.center());
        // The player must already hold the file when the double-click returns, before any length
        // is known.
        ASSERT_EQ(player.FileName(), folder.file(name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.SongDuration.value_or(0) > 0; }, Editor_Wait_Ms));
    }

    // The operator's own transport buttons in the player strip.
    void press(const char* button)
    {
        // Buttons are found by object name inside the player strip, so a renamed button fails here
        // with its name in the message.
        auto* control = window.PlayerStrip->findChild<QAbstractButton*>(button);
        ASSERT_NE(control, nullptr) << button;
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Plays past 0.6 s before INTRO and past 1.2 s before END, so both marks are taken at distinct
    // nonzero positions; the last two checks show that each click filled its box.
    void playAndMark()
    {
        press("Play");
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() > 0.6; }, Editor_Wait_Ms));
        QTest::mouseClick(window.CmdSetIntroTime, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() > 1.2; }, Editor_Wait_Ms));
        QTest::mouseClick(window.CmdSetEndTime, Qt::LeftButton);
        ASSERT_FALSE(window.TxtIntroSet->text().isEmpty());
        ASSERT_FALSE(window.TxtEndSet->text().isEmpty());
    }

    // Builds the expected new name: the title, a backtick, the INTRO box text, a tilde, the END
    // box text, then the extension.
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
    // The mp3's bytes are read only after encoding, so the later check can compare the renamed
    // file with exactly what was written.
    const QByteArray mp3 = Read_All(folder.file("Evening Tide.mp3"));

    const struct { const char* name; const char* title; const char* extension; QByteArray content; } songs[] = {
        {"Morning Tide.wav", "Morning Tide", ".wav", wav},
        {"Evening Tide.mp3", "Evening Tide", ".mp3", mp3},
    };
    for (const auto& song : songs) {
        doubleClick(song.name);
        EXPECT_EQ(window.TxtSongTitle->toPlainText(), song.title);
        playAndMark();
        // Stopping is what starts the rename; Label3 becoming visible means it has finished,
        // whether it worked or not.
        press("Stop");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->isVisible(); }, Editor_Wait_Ms));

        EXPECT_EQ(window.Label3->text(), "DONE!") << qPrintable(window.Label3->toolTip());
        const QString renamed = expectedName(song.title, song.extension);
        EXPECT_TRUE(window.File1->names().contains(renamed)) << qPrintable(renamed);
        EXPECT_FALSE(window.File1->names().contains(song.name));
        // The renamed file must hold the same bytes as before, so renaming never alters the audio.
        EXPECT_EQ(Read_All(folder.file(renamed)), song.content);
        // After the rename the player holds "exp.wav" instead of the song, while SongDuration1
        // still holds the song's length of about 4 s.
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
    // Written after marking but before Stop, so the target name already exists when the rename
    // runs.
    folder.write(blocker, "someone else's");
    press("Stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->isVisible(); }, Editor_Wait_Ms));

    EXPECT_EQ(window.Label3->text(), "FAILED!");
    EXPECT_FALSE(window.Label3->toolTip().isEmpty());
    // Both files remain: the song under its old name with its old bytes, and the blocker
    // unchanged.
    EXPECT_EQ(folder.names(), QStringList({"Song.wav", blocker}));
    EXPECT_EQ(Read_All(folder.file("Song.wav")), wav);
    EXPECT_EQ(Read_All(folder.file(blocker)), "someone else's");
    EXPECT_EQ(player.FileName(), folder.file("Song.wav"));  // held again, ready for a retry

    // Once the other file is gone, INTRO tries again with the marks taken.
    QFile::remove(folder.file(blocker));
    // The wait reads Label3's text, not its visibility, because the label is already showing
    // "FAILED!".
    QTest::mouseClick(window.CmdSetIntroTime, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->text() == "DONE!"; }, Editor_Wait_Ms))
        << qPrintable(window.Label3->toolTip());
    EXPECT_EQ(folder.names(), QStringList{blocker});
    EXPECT_EQ(Read_All(folder.file(blocker)), wav);
}

// Calls File1_dBLClick directly instead of doubleClick, because the bad file never reports a
// length to wait for. The window must still open a good file afterwards, and neither file is
// renamed or removed.
TEST_F(RealPlayerRoad, FilesThePlayerRefusesLeaveTheWindowUsable)
{
    folder.write("notes.mp3", "this is not audio");
    folder.write("Good.wav", Make_Wav(2));
    window.Dir1->setPath(folder.path());
    window.File1->select("notes.mp3");
    window.File1_dBLClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.ErrorText().isEmpty(); }, Editor_Wait_Ms));
    // The title box is still filled from the file name even though the player could not open the
    // file.
    EXPECT_EQ(window.TxtSongTitle->toPlainText(), "notes");
    EXPECT_NE(player.OpenState(), MediaPlayer::Open_);

    window.File1->select("Good.wav");
    window.File1_dBLClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.OpenState() == MediaPlayer::Open_; }, Editor_Wait_Ms));
    EXPECT_EQ(folder.names(), QStringList({"Good.wav", "notes.mp3"}));
}

// A song of steady sound that fades out over its last 8 s (from 22 s), with a
// second of silence after: the waveform suggests the fade, a click on the
// suggestion plays from there, END there goes into the name, and "Transfer
// Info" takes the kind of ending into the new record.
TEST_F(RealPlayerRoad, TheWaveformSuggestsTheFadeAndEndThereIsRenamedAndTransferred)
{
    constexpr double Fade_Begins = 22;
    // 30 s of pink noise, faded over its last 8 s, then padded with 1 s of silence: 31 s in all,
    // with the fade starting at 30 − 8 = 22 s, which is Fade_Begins.
    ASSERT_TRUE(Run_Sox({"-n", "-r", "44100", "-c", "2", folder.file("fade.wav"), "synth", "30", "pinknoise",
                         "vol", "0.3", "fade", "t", "0", "30", "8", "pad", "0", "1"}));
    ASSERT_TRUE(Encode_Mp3(folder.file("fade.wav"), folder.file("Slow Fade.mp3")));
    // The wav is removed so the folder lists only the mp3 that the test opens.
    QFile::remove(folder.file("fade.wav"));
    TestFolder catalogueFolder;
    Make_Catalogue(catalogueFolder.file("musiclist.mdb"));
    // Transfer Info needs a catalogue file, so one is made in its own folder; the folder setting
    // is cleared again at the end of the test.
    Set_Catalogue_Folder(catalogueFolder.path());

    doubleClick("Slow Fade.mp3");
    // The shape arrives some time after the song opens, so the test waits until an ending kind
    // other than None is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.SongShape->Ending().kind != EndingKind::None; }, Editor_Wait_Ms));
    EXPECT_EQ(window.SongShape->Ending().kind, EndingKind::Fade);
    EXPECT_NEAR(window.SongShape->Ending().begins, Fade_Begins, 1.5);
    EXPECT_NEAR(window.SongShape->Summary().Seconds(), 31, 0.1);

    WaveformBar& bar = window.PlayerStrip->Waveform();
    // Suggestion_Column gives the x where the bar draws the suggested ending; a negative value
    // means nothing is drawn.
    const int x = Suggestion_Column(bar);
    ASSERT_GE(x, 0) << "the suggestion is drawn";
    press("Play");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() > 0.2; }, Editor_Wait_Ms));
    // A click at that column, halfway down the bar, must move playback to about the fade's start:
    // no more than 0.2 s before it and less than 2 s after.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x, bar.height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentPosition() >= window.SongShape->Ending().begins - 0.2; },
                                Editor_Wait_Ms));
    EXPECT_LT(player.CurrentPosition(), window.SongShape->Ending().begins + 2);
    // The remaining clock shows the new place at the next tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.TxtCDnTime->text().toDouble() < 31 - Fade_Begins + 2; }, Editor_Wait_Ms));
    QTest::mouseClick(window.CmdSetEndTime, Qt::LeftButton);
    const QString endMark = window.TxtEndSet->text();
    // The END mark counts back from the song's end, so with the fade near 22 s of 31 s it should
    // be about 9 s.
    EXPECT_NEAR(endMark.toDouble(), 31 - window.SongShape->Ending().begins, 2.0);
    press("Stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Label3->isVisible(); }, Editor_Wait_Ms));
    EXPECT_EQ(window.Label3->text(), "DONE!") << qPrintable(window.Label3->toolTip());
    // No INTRO was taken, so the new name has only a tilde and the END text after the title.
    EXPECT_TRUE(window.File1->names().contains("Slow Fade~" + endMark + ".mp3")) << qPrintable(endMark);

    // Transfer Info opens the catalogue window; its ending box must read "Fade" and its path must
    // be the renamed file.
    window.CmdXferData_Click();
    frmMusicDB* catalogue = frmMusicDB::Show_Window();
    EXPECT_EQ(catalogue->CboSongEnd->currentText(), "Fade");
    EXPECT_EQ(catalogue->TxtPathFileName->toPlainText(), folder.file("Slow Fade~" + endMark + ".mp3"));
    catalogue->close();
    // Events are processed after closing so the window is handled before the catalogue folder
    // setting is cleared.
    QCoreApplication::processEvents();
    Set_Catalogue_Folder({});
}
