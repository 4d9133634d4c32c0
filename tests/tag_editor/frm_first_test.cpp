/*
 * Tests drive the tag editor window FrmFirst over a fake player and a real temporary folder, with
 * the window's timer stopped so that every tick is an explicit Timer1_Timer call. The fixture's
 * helpers act as the operator: they show the folder, double-click a file, play to a position,
 * stop, and type a title. Marks taken with the INTRO and END buttons wait while the song plays or
 * is paused. A tick that finds the player stopped writes them into the file name as title, then a
 * backtick and the intro, then a tilde and the end. Label3 then shows DONE! or FAILED!, and on
 * failure its tooltip gives the reason.
 */
#include "tag_editor/frm_first.h"

#include "player/player_widget.h"
#include "support/as_nobody.h"
#include "support/fake_player.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// The window over a fake player and a real temporary folder; the test makes
// the ticks itself.
class TagEditor : public ::testing::Test {
protected:
    // A fresh folder for each test; the songs are written here, and names() shows what the renames
    // left behind.
    TestFolder folder;
    // The tests set this fake's playState, position, duration, readyState and openState directly.
    // Its fileName and opened show what the window asked it to open.
    FakePlayer player;
    std::unique_ptr<FrmFirst> window;

    // Stopping Timer1 right after construction means no real tick can fall between two steps of a
    // test, so every state change happens only where a test calls Timer1_Timer.
    void SetUp() override
    {
        window = std::make_unique<FrmFirst>(player);
        window->Timer1->stop();
    }

    // Returns the full path of the written file. Tests that read the bytes back after a rename
    // check that the same content moved and was not rewritten.
    QString song(const QString& name, const QByteArray& content = "song bytes")
    {
        return folder.write(name, content);
    }

    // Setting Dir1's path is what fills File1; the double-click helpers can only select names once
    // this has run.
    void showFolder() { window->Dir1->setPath(folder.path()); }

    // Order matters: File1 must list the folder before select can find the name. becomeReady(200)
    // then reports a 200 s length, and end marks are counted back from it; an END taken at 195.5
    // becomes 4.5.
    void load(const QString& name)
    {
        showFolder();
        window->File1->select(name);
        window->File1_dBLClick();
        player.becomeReady(200);
    }

    // The single tick in the Playing state is what makes the loaded song count as played. Marks
    // taken before any such tick are refused (see
    // AMarkBeforeTheLoadedSongHasPlayedTakesNothingAndSaysWhy).
    void playTo(double position)
    {
        player.playState = MediaPlayer::Playing;
        player.position = position;
        window->Timer1_Timer();
    }

    // A tick in the Stopped state is where pending marks are written into the name; a paused tick
    // writes nothing.
    void stopAndTick()
    {
        player.playState = MediaPlayer::Stopped;
        window->Timer1_Timer();
    }

    // The focus event comes before the text. TitleBoxTheOperatorDidNotEditIsNoTypedTitle shows
    // that focus alone does not make the box's contents a typed title.
    void typeTitle(const QString& title)
    {
        window->TxtSongTitle_GotFocus();
        window->TxtSongTitle->setPlainText(title);
    }
};

}  // namespace

TEST_F(TagEditor, StartsEmptyWithTheTimerTicking)
{
    // Built on its own because the fixture's window has already had its timer stopped; only a
    // fresh window shows the 50 ms ticking it starts with.
    FrmFirst fresh(player);
    EXPECT_EQ(fresh.windowTitle(), "Media Tag Editor");
    EXPECT_TRUE(fresh.Timer1->isActive());
    EXPECT_EQ(fresh.Timer1->interval(), 50);
    EXPECT_TRUE(fresh.Label3->isHidden());
    for (QLineEdit* box : {fresh.TxtIntroSet, fresh.TxtEndSet, fresh.TxtCUpTime, fresh.TxtCDnTime})
        EXPECT_EQ(box->text(), "");
    EXPECT_EQ(fresh.TxtSongTitle->toPlainText(), "");
    for (QLabel* label : {fresh.Label4, fresh.Label5, fresh.Label7, fresh.Label11})
        EXPECT_EQ(label->text(), "");
    EXPECT_EQ(fresh.size(), QSize(449, 348));
    EXPECT_EQ(fresh.File1->geometry(), QRect(8, 224, 433, 119));
}

TEST_F(TagEditor, DoubleClickLoadsTheFileAndShowsItsParts)
{
    // Under the name layout this splits into the title "Morning Tide", the intro 12.3 after the
    // backtick and the end 4.5 after the tilde.
    song("Morning Tide`12.3~4.5.mp3");
    song("Plain Song.wav");
    song("notes.txt");
    showFolder();
    // Only sound files are listed: notes.txt is left out, and the two songs appear in name order.
    EXPECT_EQ(window->File1->names(), QStringList({"Morning Tide`12.3~4.5.mp3", "Plain Song.wav"}));

    load("Morning Tide`12.3~4.5.mp3");
    EXPECT_EQ(player.fileName, folder.file("Morning Tide`12.3~4.5.mp3"));
    EXPECT_EQ(window->TxtSongTitle->toPlainText(), "Morning Tide");
    EXPECT_EQ(window->TxtIntroSet->text(), "12.3");
    EXPECT_EQ(window->TxtEndSet->text(), "4.5");
    // SongPath keeps the trailing slash. SongDuration takes the 200 s the fake reported on
    // becoming ready, while SongDuration1 stays 0 until a rename.
    EXPECT_EQ(window->SongPath, folder.path() + "/");
    EXPECT_EQ(window->SongDuration1, 0.0);
    EXPECT_EQ(window->SongDuration, 200.0);

    // A file without marks clears the marks of the one before.
    load("Plain Song.wav");
    EXPECT_EQ(window->TxtSongTitle->toPlainText(), "Plain Song");
    EXPECT_EQ(window->TxtIntroSet->text(), "");
    EXPECT_EQ(window->TxtEndSet->text(), "");
}

TEST_F(TagEditor, DoubleClickWhilePlayingLoadsNothingAndKeepsWhatTheOperatorTook)
{
    song("A`1~2.mp3");
    song("B.mp3");
    load("A`1~2.mp3");
    typeTitle("Evening Tide");
    // The typed title and the 30 s intro are now pending for A, so the double-click on B below
    // must leave both untouched.
    playTo(30);
    window->CmdSetIntroTime_Click();

    // The notice is looked up by its object name inside PlayerStrip. Its tooltip before the
    // refused load is the baseline that the later checks compare against.
    const QLabel* notice = window->PlayerStrip->findChild<QLabel*>("Notice");
    ASSERT_NE(notice, nullptr);
    const QString noticeBefore = notice->toolTip();  // what the strip says of the machine

    window->File1->select("B.mp3");
    window->File1_dBLClick();
    // opened records every file the player was asked to open; it still holds only A, so B was
    // never opened.
    EXPECT_EQ(player.opened, QStringList{folder.file("A`1~2.mp3")});
    EXPECT_EQ(window->TxtIntroSet->text(), "30.0");
    EXPECT_EQ(window->TxtSongTitle->toPlainText(), "Evening Tide");
    EXPECT_EQ(window->File1->fileName(), "A`1~2.mp3");  // the highlight stays on the song that plays
    EXPECT_FALSE(notice->isHidden());
    EXPECT_NE(notice->toolTip(), noticeBefore);  // says why nothing was loaded

    // Said while the song plays, and gone once it stops.
    player.Stop();
    // Changed alone restores the notice, before any tick. The tick after it renames A with the
    // typed title and the 30.0 intro, keeping the end 2 read from A's old name.
    emit player.Changed();
    EXPECT_EQ(notice->toolTip(), noticeBefore);
    window->Timer1_Timer();
    EXPECT_EQ(folder.names(), QStringList({"B.mp3", "Evening Tide`30.0~2.mp3"}));
}

// Paused with a mark taken, the song's marks wait for its stop: another
// file loaded then would take them over, and show "DONE!" for it.
TEST_F(TagEditor, DoubleClickWhilePausedWithAMarkTakenLoadsNothing)
{
    song("A.mp3");
    song("B`1~2.mp3");
    load("A.mp3");
    playTo(4.2);
    window->CmdSetIntroTime_Click();
    // A paused tick is not a stop: the 4.2 mark stays pending, and a double-click is refused just
    // as it is while playing.
    player.playState = MediaPlayer::Paused;
    window->Timer1_Timer();
    window->File1->select("B`1~2.mp3");
    window->File1_dBLClick();
    EXPECT_EQ(player.opened, QStringList{folder.file("A.mp3")});
    EXPECT_EQ(window->TxtIntroSet->text(), "4.2");
    stopAndTick();
    // A had no end mark, so only the intro goes in and the name gets no tilde part.
    EXPECT_EQ(folder.names(), QStringList({"A`4.2.mp3", "B`1~2.mp3"}));
}

TEST_F(TagEditor, TickFollowsThePlayerAndWritesClocksOnlyWhilePlaying)
{
    song("Song.mp3");
    load("Song.mp3");
    // These values appear as-is on Label4, Label5 and Label11. Label7 shows the play state: "2"
    // while playing here and "1" once paused.
    player.readyState = 4;
    player.openState = 6;
    player.duration = 215.2653;

    // A tick at position 0 writes no clock, so the count-up box keeps its empty text.
    playTo(0);  // at position 0 the clocks stay as they were
    EXPECT_EQ(window->TxtCUpTime->text(), "");
    playTo(65.3);
    EXPECT_EQ(window->TxtCUpTime->text(), "1:05.3");
    // Count-down is duration minus position: 215.2653 - 65.3 = 149.9653, which rounds to tenths as
    // 150.0 and shows as 2:30.0.
    EXPECT_EQ(window->TxtCDnTime->text(), "2:30.0");
    EXPECT_EQ(window->Label4->text(), "4");
    EXPECT_EQ(window->Label5->text(), "6");
    EXPECT_EQ(window->Label7->text(), "2");
    EXPECT_EQ(window->Label11->text(), "215.2653");

    // While paused the mark is still taken (Tin becomes 70), but SetIntro stays 1, nothing is
    // renamed and Label3 stays hidden.
    player.playState = MediaPlayer::Paused;
    player.position = 70;
    window->CmdSetIntroTime_Click();
    window->Timer1_Timer();
    EXPECT_EQ(window->Label7->text(), "1");
    EXPECT_EQ(window->TxtCUpTime->text(), "1:05.3");  // frozen while paused
    EXPECT_DOUBLE_EQ(window->Tin, 70);
    EXPECT_EQ(window->SetIntro, 1);                   // no rename while paused
    EXPECT_TRUE(window->Label3->isHidden());
}

TEST_F(TagEditor, ReadyStateChangeTakesTheLengthOnlyWhenStoppedWithAFileOpen)
{
    player.openState = MediaPlayer::Open_;
    player.duration = 180;
    // With a file open and the player not playing, the length reported on the ready-state change
    // becomes SongDuration.
    window->Player_ReadyStateChange(4);
    EXPECT_EQ(window->SongDuration, 180.0);

    // While playing, and below with the file closed, the new lengths 99 and 77 are ignored, so
    // SongDuration keeps 180.
    player.playState = MediaPlayer::Playing;
    player.duration = 99;
    window->Player_ReadyStateChange(4);
    EXPECT_EQ(window->SongDuration, 180.0);

    player.playState = MediaPlayer::Stopped;
    player.openState = MediaPlayer::Closed;
    player.duration = 77;
    window->Player_ReadyStateChange(4);
    EXPECT_EQ(window->SongDuration, 180.0);
}

TEST_F(TagEditor, StopWithPendingMarksRenamesOnceAndShowsDone)
{
    const struct { const char* loaded; bool intro; bool end; const char* renamed; } cases[] = {
        {"Morning Tide.mp3", true, true, "Morning Tide`12.3~4.5.mp3"},
        {"Morning Tide`12.3~4.5.mp3", false, true, "Morning Tide`12.3~3.9.mp3"},
        {"Morning Tide`8.0.wav", false, true, "Morning Tide`8~3.9.wav"},
        {"Long Song.mpeg", true, false, "Long Song`12.3.mpeg"},
    };
    // Each case gets its own folder. The window is reused across cases, so the flags cleared after
    // one rename must not leak into the next.
    for (const auto& c : cases) {
        TestFolder caseFolder;
        const QString original = caseFolder.write(c.loaded, "tune");
        window->Dir1->setPath(caseFolder.path());
        window->File1->select(c.loaded);
        window->File1_dBLClick();
        // The length is set after the load replaced it with 200. An END at 15.5 then leaves 20 -
        // 15.5 = 4.5, and at 16.1 it leaves 3.9, which replaces the old 4.5 and keeps the intro
        // 12.3.
        player.duration = 20;
        if (c.intro) {
            playTo(12.3);
            window->CmdSetIntroTime_Click();
        }
        if (c.end) {
            playTo(c.intro ? 15.5 : 16.1);
            window->CmdSetEndTime_Click();
        }
        stopAndTick();
        // "8.0" read from the third name is written back as "8", and an intro taken alone adds no
        // tilde part.
        EXPECT_EQ(caseFolder.names(), QStringList{c.renamed}) << c.loaded;
        EXPECT_EQ(Read_All(caseFolder.file(c.renamed)), "tune");
        EXPECT_EQ(window->Label3->text(), "DONE!");
        EXPECT_TRUE(window->Label3->isVisible() || !window->isVisible());
        EXPECT_FALSE(window->Label3->isHidden());
        // After DONE! the player holds exp.wav, not the renamed song, and SongDuration1 keeps the
        // 20 s.
        EXPECT_EQ(player.fileName, "exp.wav");
        EXPECT_EQ(window->SongDuration1, 20.0);
        EXPECT_EQ(window->File1->names(), QStringList{c.renamed});
        // Both pending flags are back at 0, which is why the next stopped tick has nothing to
        // write.
        EXPECT_EQ(window->SetIntro + window->SetTilde, 0);

        // The next stopped tick starts no second rename.
        const int opens = int(player.opened.size());
        // No new open is recorded, so this tick starts no second rename.
        window->Timer1_Timer();
        EXPECT_EQ(player.opened.size(), opens);
    }
}

TEST_F(TagEditor, MarkTakenWhileStoppedRenamesWithinOneTick)
{
    song("Song.mp3");
    load("Song.mp3");
    playTo(7.46);
    player.playState = MediaPlayer::Stopped;
    // The mark is taken after the stop but from the played position: 7.46 rounds to 7.5, and the
    // very next tick writes it.
    window->CmdSetIntroTime_Click();
    window->Timer1_Timer();
    EXPECT_EQ(folder.names(), QStringList{"Song`7.5.mp3"});
}

// The clocks show the last song's time until the loaded one plays: a mark
// taken from them would be another song's.
TEST_F(TagEditor, AMarkBeforeTheLoadedSongHasPlayedTakesNothingAndSaysWhy)
{
    song("Song`5~3.mp3");
    song("Other.mp3");
    const QLabel* notice = window->PlayerStrip->findChild<QLabel*>("Notice");
    ASSERT_NE(notice, nullptr);
    const QString noticeBefore = notice->toolTip();
    const struct {
        const char* name;
        bool playOtherFirst;
    } cases[] = {{"nothing played since the window opened", false}, {"another song played before", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Playing Other first leaves the clocks holding another song's time, which must not become
        // Song's mark.
        if (c.playOtherFirst) {
            load("Other.mp3");
            playTo(3.8);
            player.playState = MediaPlayer::Stopped;
        }
        load("Song`5~3.mp3");
        window->CmdSetIntroTime_Click();
        window->CmdSetEndTime_Click();
        // The marks read from the name stay in the boxes, so nothing was taken.
        EXPECT_EQ(window->TxtIntroSet->text(), "5");
        EXPECT_EQ(window->TxtEndSet->text(), "3");
        EXPECT_NE(notice->toolTip(), noticeBefore) << "the strip says why nothing was taken";
        stopAndTick();
        EXPECT_EQ(folder.names(), QStringList({"Other.mp3", "Song`5~3.mp3"}));
        // The stopped tick renames nothing, and Label3 stays hidden rather than showing a result.
        EXPECT_TRUE(window->Label3->isHidden());
    }
    // Once it has played, the clocks are its own.
    playTo(7.46);
    window->CmdSetIntroTime_Click();
    stopAndTick();
    EXPECT_EQ(folder.names(), QStringList({"Other.mp3", "Song`7.5~3.mp3"}));
}

// What the box holds when the rename happens is the title written, however
// the operator reached it: keys load songs without moving the focus, and a
// refused title is corrected in the box that still has it.
TEST_F(TagEditor, TheTitleBoxAsItStandsIsWrittenWithoutANewFocus)
{
    song("Alpha song.mp3");
    song("Beta song.mp3");
    song("Gamma song.mp3");
    load("Alpha song.mp3");
    typeTitle("Alpha Song Fixed");
    playTo(1.7);
    window->CmdSetIntroTime_Click();
    stopAndTick();
    ASSERT_EQ(window->Label3->text(), "DONE!");

    // No GotFocus here: text set while the box kept its focus is still the title written.
    load("Beta song.mp3");  // as Alt+Down does: the box keeps the focus
    window->TxtSongTitle->setPlainText("Beta Song Fixed");
    playTo(1.7);
    window->CmdSetIntroTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "DONE!");

    load("Gamma song.mp3");
    // A tilde in the title is refused with FAILED!. The corrected text is then written by clicking
    // INTRO again while stopped, without playing, and the 2.5 mark is kept.
    window->TxtSongTitle->setPlainText("Gamma~Song");
    playTo(2.5);
    window->CmdSetIntroTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "FAILED!");
    window->TxtSongTitle->setPlainText("Gamma Song Fixed");
    window->CmdSetIntroTime_Click();  // tries again with the mark taken
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "DONE!");
    EXPECT_EQ(folder.names(),
              QStringList({"Alpha Song Fixed`1.7.mp3", "Beta Song Fixed`1.7.mp3", "Gamma Song Fixed`2.5.mp3"}));
}

TEST_F(TagEditor, TypedTitleIsUsedOnlyWithAPendingMark)
{
    song("Morning Tide.mp3");
    load("Morning Tide.mp3");
    typeTitle("Evening Tide");
    // Two stopped ticks with a typed title but no mark pending leave the name alone.
    stopAndTick();
    stopAndTick();
    EXPECT_EQ(folder.names(), QStringList{"Morning Tide.mp3"});

    playTo(12.3);
    window->CmdSetIntroTime_Click();
    stopAndTick();
    EXPECT_EQ(folder.names(), QStringList{"Evening Tide`12.3.mp3"});
}

TEST_F(TagEditor, TitleBoxTheOperatorDidNotEditIsNoTypedTitle)
{
    // Entering the box leaves it holding the title read from the name; a title
    // typed stays typed through a double-click while playing.
    const struct { const char* loaded; bool typeThenReload; const char* renamed; } cases[] = {
        {"Rock~Pop Anthem.mp3", false, "Rock~Pop Anthem.mp3"},
        {"Rock~Pop Anthem.mp3", true, "Evening Tide~4.5.mp3"},
        {"No\u00A0Break.mp3", false, "No\u00A0Break~4.5.mp3"},
    };
    for (const auto& c : cases) {
        TestFolder caseFolder;
        caseFolder.write(QString::fromUtf8(c.loaded), "tune");
        window->Dir1->setPath(caseFolder.path());
        window->File1->select(QString::fromUtf8(c.loaded));
        window->File1_dBLClick();
        player.duration = 200;
        // Typing, playing and then a refused double-click keep "Evening Tide" as the title. With
        // focus only, the first case writes nothing: it keeps "Rock~Pop Anthem.mp3", since writing
        // would lose "~Pop Anthem". The no-break space title is written back with the end mark 200
        // - 195.5 = 4.5.
        if (c.typeThenReload) {
            typeTitle("Evening Tide");
            playTo(195.5);
            window->File1_dBLClick();
        } else {
            window->TxtSongTitle_GotFocus();
            playTo(195.5);
        }
        window->CmdSetEndTime_Click();
        stopAndTick();
        EXPECT_EQ(caseFolder.names(), QStringList{QString::fromUtf8(c.renamed)}) << c.loaded;
    }
}

TEST_F(TagEditor, MarksOfAMinuteOrMoreGoIntoTheNameAsSeconds)
{
    song("Song.mp3");
    load("Song.mp3");
    playTo(65.3);
    window->CmdSetIntroTime_Click();
    // The box shows minutes and seconds, but the name gets plain seconds with one decimal, 65.3.
    EXPECT_EQ(window->TxtIntroSet->text(), "1:05.3");
    stopAndTick();
    EXPECT_EQ(folder.names(), QStringList{"Song`65.3.mp3"});
}

TEST_F(TagEditor, EndMarksOfAHundredSecondsOrMoreGoInAsWholeSeconds)
{
    song("Song.mp3");
    load("Song.mp3");
    // 200 - 94.7 = 105.3 s left. That shows as 1:45.3 in the box, but goes into the name as the
    // whole 105, and the box then shows 105.
    playTo(94.7);  // 105.3 s left
    window->CmdSetEndTime_Click();
    EXPECT_EQ(window->TxtEndSet->text(), "1:45.3");
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "DONE!") << qPrintable(window->Label3->toolTip());
    EXPECT_EQ(folder.names(), QStringList{"Song~105.mp3"});
    EXPECT_EQ(window->TxtEndSet->text(), "105");  // what the name now holds

    load("Song~105.mp3");
    EXPECT_EQ(window->TxtEndSet->text(), "105");
}

TEST_F(TagEditor, ClosingTheWindowEndsItsTimerAndStopsThePlayer)
{
    song("Song.mp3");
    load("Song.mp3");
    window->Timer1->start();
    playTo(20);
    window->CmdSetEndTime_Click();
    window->show();
    // Closing stops the timer and the player. The end mark taken at 20 s is still pending, and no
    // rename follows.
    window->close();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(player.playState, MediaPlayer::Stopped);
    EXPECT_EQ(folder.names(), QStringList{"Song.mp3"});  // the pending mark renames nothing
}

TEST_F(TagEditor, RefusedRenameKeepsTheFileAndShowsFailedWithTheReason)
{
    // With the 20000 s length set below, an END at 19995.5 leaves 4.5. The sixth case's END at
    // 5000 leaves 15000 s, which no name holds. The backup name puts a tilde into the extension.
    const struct { const char* loaded; const char* other; const char* typedTitle; double endAt; } cases[] = {
        {"Song.mp3", "Song~4.5.mp3", nullptr, 19995.5},             // the new name exists
        {"Rock~Pop Anthem.mp3", nullptr, nullptr, 19995.5},         // would lose "~Pop Anthem"
        {"Song.mp3", nullptr, "AC/DC", 19995.5},                    // a separator in the title
        {"Song.mp3", nullptr, "Two\nLines", 19995.5},               // a line break
        {"Song.mp3", nullptr, "Rock~Pop", 19995.5},                 // a sign in the title
        {"Song.mp3", nullptr, nullptr, 5000},                     // 15,000 s left: no name holds it
        {"Song.mp3~", nullptr, nullptr, 19995.5},                   // a backup name: sign in the extension
    };
    for (const auto& c : cases) {
        TestFolder caseFolder;
        caseFolder.write(c.loaded, "mine");
        if (c.other)
            caseFolder.write(c.other, "theirs");
        const QStringList before = caseFolder.names();
        window->Dir1->setPath(caseFolder.path());
        window->File1->select(c.loaded);
        window->File1_dBLClick();
        player.duration = 20000;
        if (c.typedTitle)
            typeTitle(c.typedTitle);
        playTo(c.endAt);
        window->CmdSetEndTime_Click();
        stopAndTick();

        // Every refusal leaves the folder's names and bytes as they were, and a blocking file
        // keeps its own content.
        EXPECT_EQ(caseFolder.names(), before) << c.loaded;
        EXPECT_EQ(Read_All(caseFolder.file(c.loaded)), "mine");
        if (c.other) {
            EXPECT_EQ(Read_All(caseFolder.file(c.other)), "theirs");
        }
        EXPECT_EQ(window->Label3->text(), "FAILED!");
        EXPECT_FALSE(window->Label3->isHidden());
        EXPECT_FALSE(window->Label3->toolTip().isEmpty());
        // SetTilde is cleared on failure, yet the player still holds the song, so a later INTRO or
        // END can retry without loading it again.
        EXPECT_EQ(window->SetTilde, 0);
        EXPECT_EQ(player.fileName, caseFolder.file(c.loaded));  // still holds the song
    }
}

TEST_F(TagEditor, RetryAfterAFailureRenamesOnceTheCauseIsGone)
{
    song("Song.mp3", "mine");
    const QString blocker = song("Song~4.5.mp3", "theirs");
    load("Song.mp3");
    playTo(195.5);
    window->CmdSetEndTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "FAILED!");

    QFile::remove(blocker);
    // END is clicked again while stopped, without playing, and the 4.5 taken before is what gets
    // written.
    window->CmdSetEndTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "DONE!");
    EXPECT_EQ(folder.names(), QStringList{"Song~4.5.mp3"});
    EXPECT_EQ(Read_All(folder.file("Song~4.5.mp3")), "mine");
}

// The song is marked, paused well after END and stopped; the rename is
// refused. Doing what the reason says renames with exactly the marks taken,
// without playing the song again.
TEST_F(TagEditor, FollowingTheAdviceOfARefusalWritesTheMarksTaken)
{
    const struct {
        const char* loaded;
        bool takeIntro;
        const char* blocker;      // another file already holds the new name
        bool songAway;            // the song is moved away before the stop, back after
        const char* typedTitle;   // typed before the stop
        const char* fixedTitle;   // typed after the refusal
        bool retryWithEnd;        // else INTRO
        const char* renamed;
    } cases[] = {
        {"Hier bin ich.mp3", true, "Hier bin ich`3.1~5.3.mp3", false, nullptr, nullptr, false, "Hier bin ich`3.1~5.3.mp3"},
        {"Hier bin ich.mp3", true, "Hier bin ich`3.1~5.3.mp3", false, nullptr, nullptr, true, "Hier bin ich`3.1~5.3.mp3"},
        {"Song`12.3.mp3", false, "Song`12.3~5.3.mp3", false, nullptr, nullptr, false, "Song`12.3~5.3.mp3"},
        {"Song.mp3", true, nullptr, true, nullptr, nullptr, false, "Song`3.1~5.3.mp3"},
        {"Song.mp3", true, nullptr, false, "Hier~bin", "Hier bin", true, "Hier bin`3.1~5.3.mp3"},
        {"Rock~Pop Anthem.mp3", true, nullptr, false, nullptr, "Rock Pop Anthem", false, "Rock Pop Anthem`3.1~5.3.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        TestFolder caseFolder;
        caseFolder.write(c.loaded, "mine");
        window->Dir1->setPath(caseFolder.path());
        window->File1->select(c.loaded);
        window->File1_dBLClick();
        // Intro at 3.1; END at 230.3 leaves 235.6 - 230.3 = 5.3. Playing on to 232.9 and pausing
        // there, past END, must not change that 5.3.
        player.duration = 235.6;
        if (c.typedTitle)
            typeTitle(c.typedTitle);
        if (c.takeIntro) {
            playTo(3.1);
            window->CmdSetIntroTime_Click();
        }
        playTo(230.3);
        window->CmdSetEndTime_Click();
        playTo(232.9);
        player.playState = MediaPlayer::Paused;
        window->Timer1_Timer();
        // The blocker is created, or the song moved away, only after the pause, so the refusal
        // happens at the stop.
        const QString blocker = c.blocker ? caseFolder.write(c.blocker, "theirs") : QString();
        const QString song = caseFolder.file(c.loaded);
        const QString away = caseFolder.file("away");
        if (c.songAway) {
            ASSERT_TRUE(QFile::rename(song, away));
        }
        stopAndTick();
        ASSERT_EQ(window->Label3->text(), "FAILED!");
        EXPECT_TRUE(window->Label3->toolTip().contains("press INTRO or END")) << qPrintable(window->Label3->toolTip());

        // A retry clicks INTRO or END while stopped. It writes the marks taken before (3.1 and
        // 5.3), not the position 232.9 the player now holds.
        const auto retry = [&] {
            if (c.retryWithEnd)
                window->CmdSetEndTime_Click();
            else
                window->CmdSetIntroTime_Click();
            stopAndTick();
        };
        if (c.blocker) {
            // With the blocker still present the retry fails again, which shows the marks stay
            // available for a further try.
            retry();  // the cause is still there
            EXPECT_EQ(window->Label3->text(), "FAILED!");
            QFile::remove(blocker);
        }
        if (c.songAway) {
            ASSERT_TRUE(QFile::rename(away, song));
        }
        if (c.fixedTitle)
            typeTitle(c.fixedTitle);
        retry();
        EXPECT_EQ(window->Label3->text(), "DONE!") << qPrintable(window->Label3->toolTip());
        EXPECT_EQ(caseFolder.names(), QStringList{c.renamed});
        EXPECT_EQ(Read_All(caseFolder.file(c.renamed)), "mine");
    }
}

TEST_F(TagEditor, AfterARefusalPlayingAgainTakesNewMarks)
{
    song("Song.mp3", "mine");
    const QString blocker = song("Song~5.3.mp3", "theirs");
    load("Song.mp3");
    player.duration = 235.6;
    playTo(230.3);
    window->CmdSetEndTime_Click();
    stopAndTick();
    ASSERT_EQ(window->Label3->text(), "FAILED!");

    QFile::remove(blocker);
    // Playing again takes a new mark. The 100 s intro shows as 1:40.0 and goes in as 100, while
    // the end 5.3 taken before the refusal is kept.
    playTo(100);
    window->CmdSetIntroTime_Click();
    EXPECT_EQ(window->TxtIntroSet->text(), "1:40.0");
    stopAndTick();
    EXPECT_EQ(folder.names(), QStringList{"Song`100~5.3.mp3"});
}

// A mark goes into a name only when the operator took it, or when it was read
// as a number from a name of the layout.
TEST_F(TagEditor, AMarkNeverTakenIsNeverWritten)
{
    // The boxes after loading, and the name after one mark taken at 3.7 s.
    const struct {
        const char* loaded;
        const char* title;
        const char* intro;
        const char* end;
        const char* typedTitle;
        bool takeEnd;  // else INTRO
        const char* renamed;
    } cases[] = {
        {"Rock~Pop Anthem.mp3", "Rock~Pop Anthem", "", "", "Rock Pop Anthem", false, "Rock Pop Anthem`3.7.mp3"},
        {"Song~4.5`x.mp3", "Song~4.5`x", "", "", "Song", false, "Song`3.7.mp3"},
        {"Morning Tide~.mp3", "Morning Tide", "", "", nullptr, false, "Morning Tide`3.7.mp3"},
        {"Morning Tide`.mp3", "Morning Tide", "", "", nullptr, true, "Morning Tide~3.7.mp3"},
        {"Morning Tide`8.0~4.5.mp3", "Morning Tide", "8", "4.5", nullptr, false, "Morning Tide`3.7~4.5.mp3"},
    };
    // Only a number after the sign counts as a mark. "4.5`x" leaves the whole name as the title,
    // an empty mark after a sign is dropped, and "8.0" is read as 8 while 4.5 is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        TestFolder caseFolder;
        caseFolder.write(c.loaded, "tune");
        window->Dir1->setPath(caseFolder.path());
        window->File1->select(c.loaded);
        window->File1_dBLClick();
        EXPECT_EQ(window->TxtSongTitle->toPlainText(), c.title);
        EXPECT_EQ(window->TxtIntroSet->text(), c.intro);
        EXPECT_EQ(window->TxtEndSet->text(), c.end);
        player.duration = 200;
        if (c.typedTitle)
            typeTitle(c.typedTitle);
        if (c.takeEnd) {
            // 200 - 196.3 = 3.7, the same number the INTRO cases take at 3.7.
            playTo(196.3);
            window->CmdSetEndTime_Click();
        } else {
            playTo(3.7);
            window->CmdSetIntroTime_Click();
        }
        stopAndTick();
        EXPECT_EQ(window->Label3->text(), "DONE!") << qPrintable(window->Label3->toolTip());
        EXPECT_EQ(caseFolder.names(), QStringList{c.renamed});
    }
}

TEST_F(TagEditor, AfterDoneTheMarkBoxesShowWhatTheNameHolds)
{
    // Ends are 200 minus the position: 106 gives 94, 66 gives 134, and 94.7 gives 105.3, written
    // as 105. An intro at 30 is written as 30.0.
    const struct { double introAt; double endAt; const char* intro; const char* end; const char* renamed; } cases[] = {
        {12.3, 195.5, "12.3", "4.5", "Song`12.3~4.5.mp3"},
        {65.3, 106, "65.3", "94", "Song`65.3~94.mp3"},
        {30, 66, "30.0", "134", "Song`30.0~134.mp3"},
        {30, 94.7, "30.0", "105", "Song`30.0~105.mp3"},
    };
    for (const auto& c : cases) {
        TestFolder caseFolder;
        caseFolder.write("Song.mp3", "tune");
        window->Dir1->setPath(caseFolder.path());
        window->File1->select("Song.mp3");
        window->File1_dBLClick();
        player.duration = 200;
        playTo(c.introAt);
        window->CmdSetIntroTime_Click();
        playTo(c.endAt);
        window->CmdSetEndTime_Click();
        stopAndTick();
        ASSERT_EQ(caseFolder.names(), QStringList{c.renamed});
        EXPECT_EQ(window->TxtIntroSet->text(), c.intro) << c.renamed;
        EXPECT_EQ(window->TxtEndSet->text(), c.end) << c.renamed;
    }
}

TEST_F(TagEditor, FileGoneOrFolderReadOnlyFailsWithoutLosingAnything)
{
    const QString path = song("Song.mp3");
    load("Song.mp3");
    // With the song gone, two tries both fail and create no file in its place.
    QFile::remove(path);
    playTo(150);
    window->CmdSetEndTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "FAILED!");
    playTo(180);
    window->CmdSetEndTime_Click();
    stopAndTick();
    EXPECT_EQ(window->Label3->text(), "FAILED!");
    EXPECT_TRUE(folder.names().isEmpty());

    // Root may write into any folder: the read-only case runs without root.
    song("Other.mp3", "kept");
    load("Other.mp3");
    playTo(100);
    const QByteArray folderPath = QFile::encodeName(folder.path());
    // The folder is made read-only, but root could still write into it, so the click and the tick
    // run through Run_As_Nobody. The lambda returns 0 only on a refusal that has a reason.
    ASSERT_EQ(::chmod(folderPath.constData(), 0555), 0);
    const int result = Run_As_Nobody([&] {
        window->CmdSetEndTime_Click();
        stopAndTick();
        return window->Label3->text() == "FAILED!" && !window->Label3->toolTip().isEmpty() ? 0 : 1;
    });
    ::chmod(folderPath.constData(), 0700);
    EXPECT_EQ(result, 0) << "1: not refused, 99: could not give up root";
    EXPECT_EQ(folder.names(), QStringList{"Other.mp3"});
    EXPECT_EQ(Read_All(folder.file("Other.mp3")), "kept");
}

TEST_F(TagEditor, UnreadableFolderOrVolumeLeavesTheListsAsTheyWere)
{
    song("Song.mp3");
    showFolder();
    // The added volume entry does not exist; the change to it must leave Dir1 and File1 as they
    // were.
    window->Drive1->addItem(folder.file("no such volume"));
    window->Drive1->setCurrentIndex(window->Drive1->count() - 1);
    window->Drive1_Change();
    EXPECT_EQ(window->Dir1->path(), folder.path());
    EXPECT_EQ(window->File1->names(), QStringList{"Song.mp3"});

    // setPath reports failure for a folder that does not exist, and File1 keeps listing the old
    // one.
    EXPECT_FALSE(window->Dir1->setPath(folder.file("missing")));
    EXPECT_EQ(window->File1->path(), folder.path());
}
