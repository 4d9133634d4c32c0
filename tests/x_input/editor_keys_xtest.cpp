// The tag editor at the keyboard and the mouse, through the X server: keys,
// Tab and clicks on the waveform reach the window as the operator's do, with
// the real player on real songs.
#include "player/gst_media_player.h"
#include "player/player_widget.h"
#include "player/waveform_bar.h"
#include "catalogue/catalogue_file.h"
#include "common/clock_text.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/song_shape_loader.h"

#include "support/audio_fixtures.h"
#include "support/drawn_suggestion.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTest>
#include <QToolTip>

#include <functional>

namespace {

constexpr int Keys_Wait_Ms = 30000;  // a pipeline can be slow to start on a busy machine

bool Wait(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, Keys_Wait_Ms);
}

class EditorOnX : public ::testing::Test {
protected:
    TestFolder folder;
    TestFolder catalogueFolder;
    GstMediaPlayer player;
    std::unique_ptr<FrmFirst> window;

    void SetUp() override
    {
        Make_Catalogue(catalogueFolder.file("musiclist.mdb"));
        Set_Catalogue_Folder(catalogueFolder.path());
    }
    void TearDown() override
    {
        window.reset();
        Set_Catalogue_Folder({});
    }

    // The window on the songs' folder, with the keyboard's focus.
    void Open_Window()
    {
        window = std::make_unique<FrmFirst>(player);
        window->Dir1->setPath(folder.path());
        window->show();
        ASSERT_TRUE(Focus_Window(window.get()));
    }

    void Make_Tone(const QString& name, int seconds)
    {
        ASSERT_TRUE(Run_Sox({"-n", "-r", "8000", "-c", "1", folder.file(name), "synth", QString::number(seconds),
                             "sine", "440", "vol", "0.5"}));
    }

    // Steady sound for 22 s that fades out over 8 s, a second of silence after.
    void Make_Fade(const QString& name)
    {
        ASSERT_TRUE(Run_Sox({"-n", "-r", "44100", "-c", "2", folder.file("fade.wav"), "synth", "30", "pinknoise",
                             "vol", "0.3", "fade", "t", "0", "30", "8", "pad", "0", "1"}));
        ASSERT_TRUE(Encode_Mp3(folder.file("fade.wav"), folder.file(name)));
        QFile::remove(folder.file("fade.wav"));
    }

    // Loaded as a double-click would, for the tests of what comes after.
    void Load(const QString& name)
    {
        window->File1->select(name);
        window->File1_dBLClick();
        ASSERT_EQ(player.FileName(), folder.file(name));
        ASSERT_TRUE(Wait([&] { return player.Duration() > 0; }));
        ASSERT_TRUE(Play_Lit());
    }

    // As the operator waits for Play to light up before pressing its key.
    bool Play_Lit()
    {
        const auto* play = window->PlayerStrip->findChild<QAbstractButton*>(QStringLiteral("Play"));
        return play && Wait([&] { return play->isEnabled(); });
    }

    bool Suggestion_Known()
    {
        return Wait([&] { return window->SongShape->Ending().kind != EndingKind::None; });
    }

    // A 30 s song played past 2 s and paused at `at`, the focus in the box.
    void Pause_A_Long_Song_Typing_In(QLineEdit* FrmFirst::*boxOfWindow, double& at)
    {
        Make_Tone("Long.wav", 30);
        Open_Window();
        Load("Long.wav");
        ASSERT_TRUE(Keys({"F5"}));
        ASSERT_TRUE(Wait([&] { return player.CurrentPosition() > 2; }));
        ASSERT_TRUE(Keys({"F5"}));
        ASSERT_TRUE(Wait([&] { return player.PlayState() == MediaPlayer::Paused; }));
        at = player.CurrentPosition();
        QLineEdit* box = window.get()->*boxOfWindow;
        ASSERT_TRUE(Click(box, box->rect().center()));
        ASSERT_TRUE(Wait([&] { return box->hasFocus(); }));
    }

    bool Near(double seconds)
    {
        return Wait([&] { return std::abs(player.CurrentPosition() - seconds) < 0.3; });
    }
};

}  // namespace

// Load, play, INTRO, to the suggested end, take it, stop: six keys, and the
// end mark is the suggestion however long the operator listened on.
TEST_F(EditorOnX, ASongIsMarkedFromTheKeyboardAloneInSixKeys)
{
    Make_Fade("Slow Fade.mp3");
    Open_Window();
    ASSERT_TRUE(window->File1->hasFocus()) << "the window opens on the file list";

    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(Wait([&] { return player.FileName() == folder.file("Slow Fade.mp3") && player.Duration() > 0; }));
    ASSERT_TRUE(Suggestion_Known());
    const double suggested = window->SongShape->Ending().begins;

    ASSERT_TRUE(Play_Lit());
    ASSERT_TRUE(Keys({"F5"}));
    ASSERT_TRUE(Wait([&] { return player.CurrentPosition() > 1.5; }));
    ASSERT_TRUE(Keys({"F7"}));
    ASSERT_TRUE(Wait([&] { return window->SetIntro == 1; }));
    const QString intro = window->TxtIntroSet->text();
    ASSERT_FALSE(intro.isEmpty());

    ASSERT_TRUE(Keys({"F9"}));
    ASSERT_TRUE(Wait([&] { return player.CurrentPosition() > suggested + 1.5; })) << "heard on from the suggestion";
    ASSERT_TRUE(Keys({"shift+F8"}));
    ASSERT_TRUE(Wait([&] { return window->SetTilde == 1; }));
    const QString end = Clock_Text(player.Duration() - suggested);
    EXPECT_EQ(window->TxtEndSet->text(), end);

    ASSERT_TRUE(Keys({"F6"}));
    ASSERT_TRUE(Wait([&] { return window->Label3->isVisible(); }));
    EXPECT_EQ(window->Label3->text(), "DONE!") << window->Label3->toolTip().toStdString();
    EXPECT_TRUE(QFile::exists(folder.file("Slow Fade`" + intro + "~" + end + ".mp3")))
        << window->File1->names().join(", ").toStdString();
}

// Return loads the selected file; Alt+Down and Alt+Up load the next and the
// previous, also while the focus is in a box, and stop at the list's ends.
TEST_F(EditorOnX, ReturnAndTheFileKeysLoadFromTheList)
{
    for (const char* name : {"A.wav", "B.wav", "C.wav"})
        Make_Tone(name, 3);
    Open_Window();
    const auto loads = [&](const QStringList& keys, const QString& name) {
        return Keys(keys) && Wait([&] { return player.FileName() == folder.file(name) && player.Duration() > 0; });
    };
    ASSERT_TRUE(loads({"Return"}, "A.wav")) << "the list's first file is the current one";
    ASSERT_TRUE(loads({"alt+Down"}, "B.wav"));
    ASSERT_TRUE(loads({"alt+Down", "alt+Down"}, "C.wav"));
    ASSERT_TRUE(loads({"alt+Up"}, "B.wav")) << "the last file stays the last";
    EXPECT_EQ(window->File1->fileName(), "B.wav");

    QLineEdit* box = window->TxtIntroSet;
    ASSERT_TRUE(Click(box, box->rect().center()));
    ASSERT_TRUE(Wait([&] { return box->hasFocus(); }));
    // Return in a box loads nothing: the mark typed before it stays.
    ASSERT_TRUE(Keys({"3", "Return", "KP_Enter", "4"}));
    ASSERT_TRUE(Wait([&] { return box->text().endsWith('4'); }));
    EXPECT_EQ(box->text(), "34");
    ASSERT_TRUE(loads({"alt+Up"}, "A.wav"));
    EXPECT_TRUE(box->hasFocus());
}

// Tab goes round the controls in the operator's order, passing the clocks
// and the strip's controls while no song is loaded; the title box passes Tab
// on and keeps what was typed, and Shift+Tab goes back.
TEST_F(EditorOnX, TabGoesRoundTheControlsAndIsNeverTypedIntoTheTitle)
{
    Open_Window();
    ASSERT_TRUE(window->File1->hasFocus());
    const QList<QWidget*> round = {window->TxtSongTitle, window->CmdSetIntroTime, window->TxtIntroSet,
                                   window->CmdSetEndTime, window->TxtEndSet,      window->CmdXferData,
                                   window->CmdView,       window->Drive1,         window->Dir1,
                                   window->File1};
    for (QWidget* next : round) {
        ASSERT_TRUE(Keys({"Tab"}));
        ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == next; }))
            << "now at " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        if (next == window->TxtSongTitle) {
            // With no song there is no suggestion to take.
            ASSERT_TRUE(Keys({"shift+F8", "F9", "E", "v", "e"}));
            ASSERT_TRUE(Wait([&] { return window->TxtSongTitle->toPlainText() == "Eve"; }));
            EXPECT_EQ(window->SetTilde, 0);
        }
    }
    ASSERT_TRUE(Keys({"shift+Tab", "shift+Tab"}));
    ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == window->Drive1; }));
    ASSERT_TRUE(Click(window->TxtSongTitle, {4, 4}));
    ASSERT_TRUE(Keys({"shift+Tab"}));
    ASSERT_TRUE(Wait([&] { return QApplication::focusWidget() == window->File1; }));
    EXPECT_EQ(window->TxtSongTitle->toPlainText(), "Eve");
}

// The pointer resting on the drive list while the operator works elsewhere:
// the wheel changes neither the drive nor the folder.
TEST_F(EditorOnX, AWheelOverTheDriveListWithoutTheFocusChangesNothing)
{
    Open_Window();
    if (window->Drive1->count() < 2)
        GTEST_SKIP() << "one volume only: nothing the wheel could change to";
    const QString drive = window->Drive1->currentText();
    ASSERT_TRUE(Pointer_To(window->Drive1, window->Drive1->rect().center()));
    ASSERT_TRUE(Wheel(-1));
    ASSERT_TRUE(Wheel(2));
    // The Tab after the wheel is handled after it.
    ASSERT_TRUE(Keys({"Tab"}));
    ASSERT_TRUE(Wait([&] { return window->TxtSongTitle->hasFocus(); }));
    EXPECT_EQ(window->Drive1->currentText(), drive);
    EXPECT_EQ(window->Dir1->path(), folder.path());
}

// Alt with the arrows steps 1 s, with Shift as well 5 s, from a box as from
// anywhere, and the box keeps its text.
TEST_F(EditorOnX, TheStepKeysSeekFromAnyBox)
{
    double at = 0;
    ASSERT_NO_FATAL_FAILURE(Pause_A_Long_Song_Typing_In(&FrmFirst::TxtEndSet, at));
    QLineEdit* box = window->TxtEndSet;
    const struct {
        const char* key;
        double to;
    } steps[] = {{"alt+shift+Right", at + 5}, {"alt+Left", at + 4}, {"alt+shift+Left", at - 1}, {"alt+Right", at}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(Keys({step.key}));
        EXPECT_TRUE(Near(step.to)) << player.CurrentPosition();
    }
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(window->SetTilde, 0);
}

// A click on the waveform seeks there; a Ctrl+click on the amber line takes
// the suggested end as the end mark, exactly, without playing.
TEST_F(EditorOnX, ClicksOnTheWaveformSeekOrTakeTheSuggestion)
{
    Make_Fade("Slow Fade.mp3");
    Open_Window();
    Load("Slow Fade.mp3");
    ASSERT_TRUE(Suggestion_Known());
    const double suggested = window->SongShape->Ending().begins;
    WaveformBar& bar = window->PlayerStrip->Waveform();
    ASSERT_TRUE(Wait([&] { return Suggestion_Column(bar) >= 0; })) << "the suggestion is drawn";
    const int x = Suggestion_Column(bar);

    ASSERT_TRUE(Keys({"F5"}));
    ASSERT_TRUE(Wait([&] { return player.CurrentPosition() > 0.5; }));
    ASSERT_TRUE(Click(&bar, {x, bar.height() / 2}));
    ASSERT_TRUE(Wait([&] { return player.CurrentPosition() >= suggested - 0.2; }));
    ASSERT_TRUE(Keys({"F5"}));
    ASSERT_TRUE(Wait([&] { return player.PlayState() == MediaPlayer::Paused; }));

    // The pointer resting on the line tells the end mark that taking it
    // gives. One move: Qt drops a move that ends where the last one it saw did.
    ASSERT_TRUE(Pointer_To(&bar, {x - 2, bar.height() / 2}));
    const QString said = "Suggested end: " + Clock_Text(player.Duration() - suggested) + " before the end (" +
                         Clock_Text(suggested) + ")";
    EXPECT_TRUE(Wait([&] { return QToolTip::isVisible() && QToolTip::text().startsWith(said); }))
        << QToolTip::text().toStdString();

    ASSERT_TRUE(Click(&bar, {x, bar.height() / 2}, {"ctrl"}));
    ASSERT_TRUE(Wait([&] { return window->SetTilde == 1; }));
    EXPECT_EQ(window->TxtEndSet->text(), Clock_Text(player.Duration() - suggested));
    EXPECT_TRUE(said.startsWith("Suggested end: " + window->TxtEndSet->text() + " before"));
}

// The operator types a title holding both marks' signs and marks the song:
// "FAILED!", and resting the pointer on it names both signs at once.
TEST_F(EditorOnX, ARefusedTitleNamesEverySignInOneTooltip)
{
    Make_Tone("Song.wav", 5);
    Open_Window();
    Load("Song.wav");
    QTextEdit* title = window->TxtSongTitle;
    ASSERT_TRUE(Click(title, title->rect().center()));
    ASSERT_TRUE(Wait([&] { return title->hasFocus(); }));
    ASSERT_TRUE(Keys({"ctrl+a", "R", "o", "c", "k", "grave", "n", "asciitilde", "R", "o", "l", "l"}));
    ASSERT_TRUE(Wait([&] { return title->toPlainText() == "Rock`n~Roll"; })) << title->toPlainText().toStdString();
    ASSERT_TRUE(Keys({"F5"}));
    ASSERT_TRUE(Wait([&] { return player.CurrentPosition() > 0.5; }));
    ASSERT_TRUE(Keys({"F7", "F6"}));
    QLabel* result = window->Label3;
    ASSERT_TRUE(Wait([&] { return result->isVisible() && result->text() == "FAILED!"; }));

    ASSERT_TRUE(Pointer_To(result, result->rect().center()));
    const QString named = "\"`\": it marks the intro\n\"~\": it marks the end\n";
    EXPECT_TRUE(Wait([&] { return QToolTip::isVisible() && QToolTip::text().contains(named); }))
        << QToolTip::text().toStdString();
    EXPECT_EQ(window->File1->names(), QStringList{"Song.wav"});
}

// Under a window manager with its default keys: openbox keeps Alt+Shift with
// the arrows for itself, and the long steps' keys reach the window all the
// same, from a box as from anywhere.
TEST_F(EditorOnX, TheLongStepsReachTheWindowUnderOpenbox)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("openbox").isEmpty()) << "openbox (scripts/setup.sh)";
    const WindowManager openbox;
    ASSERT_TRUE(openbox.Ready());
    double at = 0;
    ASSERT_NO_FATAL_FAILURE(Pause_A_Long_Song_Typing_In(&FrmFirst::TxtIntroSet, at));
    QLineEdit* box = window->TxtIntroSet;
    const struct {
        QStringList keys;
        double to;
    } steps[] = {
        {{"alt+Page_Up"}, at + 5},
        {{"alt+Page_Up"}, at + 10},
        {{"alt+Page_Down"}, at + 5},
        // Openbox takes this one; the step after it shows it never came.
        {{"alt+shift+Left", "alt+Right"}, at + 6},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys.join(' ').toStdString());
        ASSERT_TRUE(Keys(step.keys));
        EXPECT_TRUE(Near(step.to)) << player.CurrentPosition();
    }
    EXPECT_TRUE(box->text().isEmpty());
}
