/*
 * Checks PlayerWidget, the strip of transport buttons, seek bar and Notice label, over two
 * players. ScriptedPlayer's state is set by hand by each test and announced with Changed or
 * ReadyStateChange; GstMediaPlayer opens real files, and those tests wait with Eventually. The
 * scripted tests cover buttons reaching the player only while a file is open, the seek bar
 * following the position except during a drag, which refusals the Notice shows and how it is
 * shortened, and that nothing overlaps in the 409×41 strip. Fitted_Message is tested on its own,
 * and the last test runs the whole FrmFirst window through a rename.
 */
#include "player/player_widget.h"
#include "player_waits.h"
#include "forms/fitted_text.h"
#include "player/gst_media_player.h"
#include "support/audio_fixtures.h"
#include "support/test_folder.h"
#include "tag_editor/file_list.h"
#include "tag_editor/folder_list.h"
#include "tag_editor/frm_first.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QLabel>
#include <QMediaDevices>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// A player that does what it is told at once and notes each transport call.
class ScriptedPlayer : public MediaPlayer {
public:
    // Only records the name: opening changes no state, so a test sets openState and the other
    // fields itself and emits Changed, as Open_Song does.
    void Open(const QString& name) override { fileName = name; }
    QString FileName() const override { return fileName; }
    double CurrentPosition() const override { return position; }
    double Duration() const override { return duration; }
    int PlayState() const override { return playState; }
    int OpenState() const override { return openState; }
    // Complete only while openState is Open_, so readiness follows the open state set by the test.
    int ReadyState() const override { return openState == Open_ ? Complete : Uninitialized; }
    QString ErrorText() const override { return errorText; }

    // Each transport call is logged by name, and Seek with its argument as QString::arg prints it,
    // e.g. Seek(17.5) is logged as "Seek 17.5".
    void Play() override { calls << "Play"; }
    void Pause() override { calls << "Pause"; }
    void Stop() override { calls << "Stop"; }
    void Seek(double seconds) override { calls << QString("Seek %1").arg(seconds); }

    QString fileName;
    double position = 0;
    double duration = 0;
    int playState = Stopped;
    int openState = Closed;
    QString errorText;
    QStringList calls;
};

// player is declared before strip, so the strip is destroyed first and never outlives the player
// it was built over.
class PlayerWidgetTest : public ::testing::Test {
protected:
    PlayerWidgetTest()
    {
        // A fixed 409×41 strip, the size FitsItsStripWithTheNoticeShown checks the layout against.
        strip.setGeometry(0, 0, 409, 41);
        strip.show();
    }

    // Sets the state a successful open leaves behind, then emits Changed, the signal the strip is
    // told by here.
    void Open_Song(double position, double duration)
    {
        player.openState = MediaPlayer::Open_;
        player.position = position;
        player.duration = duration;
        emit player.Changed();
    }

    // Parts are looked up by object name; findChild gives null when no child has that name.
    QToolButton* Button(const char* name) { return strip.findChild<QToolButton*>(name); }
    WaveformBar* SeekBar() { return strip.findChild<WaveformBar*>("Seek bar"); }
    QLabel* Notice() { return strip.findChild<QLabel*>("Notice"); }

    ScriptedPlayer player;
    PlayerWidget strip{player};
};

const QString No_Output_Notice = "No sound output on this machine";

// The text the Notice's tooltip holds when nothing was refused: the no-output notice on a machine
// with no audio outputs, otherwise empty. Tests compare against it, so they hold with or without
// sound hardware.
QString Standing_Notice()
{
    return QMediaDevices::audioOutputs().isEmpty() ? No_Output_Notice : QString();
}

TEST_F(PlayerWidgetTest, ButtonsDriveThePlayerOnlyWhileAFileIsOpen)
{
    // The player is still Closed, so none of these clicks may reach it.
    for (const char* name : {"Play", "Pause", "Stop"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(player.calls, QStringList());

    Open_Song(0, 10);
    // Once a file is open, each click reaches the player once, in click order, with Play counted
    // twice.
    for (const char* name : {"Play", "Pause", "Play", "Stop"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(player.calls, QStringList({"Play", "Pause", "Play", "Stop"}));
}

TEST_F(PlayerWidgetTest, SeekBarFollowsThePositionAndSeeks)
{
    Open_Song(12.5, 200);
    WaveformBar* bar = SeekBar();
    // The bar found by name is the same one the strip hands out through Waveform().
    ASSERT_EQ(bar, &strip.Waveform());
    EXPECT_EQ(bar->Length(), 200);
    EXPECT_EQ(bar->Position(), 12.5);

    // Page Up steps 5 s: 12.5 becomes 17.5.
    QTest::keyClick(bar, Qt::Key_PageUp);
    EXPECT_EQ(player.calls, QStringList({"Seek 17.5"}));

    // While the operator drags, the position does not pull the playhead back.
    player.calls.clear();
    const int y = bar->height() / 2;
    // The press seeks once straight away; the move then drags the playhead to the bar's middle.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 4, y));
    QTest::mouseMove(bar, QPoint(bar->width() / 2, y));
    const double dragged = bar->Position();
    // A position update during the drag must neither move the playhead nor add a call.
    player.position = 20;
    emit player.Changed();
    EXPECT_EQ(bar->Position(), dragged);
    EXPECT_EQ(player.calls.size(), 1);
    // The release seeks a second time, to where the drag ended: about 100 s, half of a 200 s bar,
    // within 1 s for the inset.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));
    ASSERT_EQ(player.calls.size(), 2);
    EXPECT_EQ(player.calls[1], QString("Seek %1").arg(dragged));
    EXPECT_NEAR(dragged, 100, 1);

    // Closing disables the bar and drops its length to 0.
    player.openState = MediaPlayer::Closed;
    emit player.Changed();
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->Length(), 0);
}

TEST_F(PlayerWidgetTest, ShowsARefusedOpenThenTheStandingNotice)
{
    // The tooltip carries the whole message while the text may be shortened, so the tooltip is
    // what gets compared.
    EXPECT_EQ(Notice()->toolTip(), Standing_Notice());
    EXPECT_EQ(Notice()->isVisible(), !Standing_Notice().isEmpty());

    player.errorText = "gone.wav: no such file";
    // A refusal reaches the strip as ReadyStateChange with the player's error text set; this short
    // text is shown unshortened.
    emit player.ReadyStateChange(0);
    EXPECT_TRUE(Notice()->isVisible());
    EXPECT_EQ(Notice()->text(), player.errorText);
    // The player is still Closed, so the seek bar stays disabled.
    EXPECT_FALSE(SeekBar()->isEnabled());

    player.errorText.clear();
    Open_Song(0, 3);
    // A successful open clears the refusal back to the standing notice.
    EXPECT_EQ(Notice()->toolTip(), Standing_Notice());
}

// The rename's placeholder is the program's own doing: the operator hears of it
// only when a song of that name was opened from a folder.
TEST_F(PlayerWidgetTest, SaysNothingOfThePlaceholder)
{
    // Only a bare "exp.wav" is the placeholder itself; the same name in a folder, or another file,
    // is reported.
    strip.setPlaceholder("exp.wav");
    const struct { const char* opened; bool told; } cases[] = {
        {"exp.wav", false},
        {"/music/exp.wav", true},
        {"/music/other.wav", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        // Each round starts with an earlier refusal on show, so a quiet case must replace it with
        // the standing notice, not merely leave it.
        player.errorText = "earlier.mp3: not a sound file this player can play";
        emit player.ReadyStateChange(0);

        player.fileName = c.opened;
        // For example, "/music/exp.wav" gives "exp.wav: no such file".
        player.errorText = QFileInfo(c.opened).fileName() + ": no such file";
        emit player.ReadyStateChange(0);
        EXPECT_EQ(Notice()->toolTip(), c.told ? player.errorText : Standing_Notice());
        // The Notice is shown exactly when its tooltip has something to say.
        EXPECT_EQ(Notice()->isVisible(), !Notice()->toolTip().isEmpty());
    }
}

TEST(FittedMessage, ShortensTheNameInItsMiddleBeforeTheReason)
{
    // Every width below is measured with these same metrics, so the cases hold whichever font Qt
    // substitutes if this one is missing.
    const QFontMetrics metrics(QFont("Liberation Serif", 8));
    const QString name = "Morning Tide (extended club mix)`12.3~4.5.mp3";
    const QString tail = ": not a sound file this player can play";
    // whole fits name and reason exactly; reasonOnly is the width of the reason with its leading
    // ": ".
    const int whole = metrics.horizontalAdvance(name + tail);
    const int reasonOnly = metrics.horizontalAdvance(tail);
    const struct {
        const char* room;
        int width;
        std::function<bool(const QString&)> reads;
    } cases[] = {
        {"room for all", whole, [&](const QString& shown) { return shown == name + tail; }},
        {"room for part of the name", reasonOnly + metrics.horizontalAdvance("Morning Tide.mp3"),
         [&](const QString& shown) {
             // Middle elision: the start and the ".mp3" extension survive with an ellipsis between
             // them, and the reason stays whole.
             return shown.startsWith("Mor") && shown.endsWith(".mp3" + tail) && shown.contains(u'…');
         }},
        {"no room for the whole reason", reasonOnly / 2,
         [&](const QString& shown) { return shown.startsWith("Mor") && shown.endsWith(u'…'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        // The reason is passed without its leading ": " (tail.mid(2)); the first case shows the
        // result must join name and reason with it.
        const QString shown = Fitted_Message(name, tail.mid(2), metrics, c.width);
        EXPECT_TRUE(c.reads(shown)) << shown.toStdString();
        // In every case the result must fit the width it was given.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }
}

TEST_F(PlayerWidgetTest, FitsItsStripWithTheNoticeShown)
{
    // A long refusal sent through Changed rather than ReadyStateChange; processEvents lets the
    // layout settle before any geometry is read.
    player.errorText = "Morning Tide (extended club mix, remastered)`12.3~4.5.mp3: "
                       "Could not determine type of stream.";
    emit player.Changed();
    QApplication::processEvents();
    const QRect strip_rect = strip.rect();
    QList<QRect> placed;
    // Every child must be visible, lie inside the strip, be at least one line of its font tall,
    // and overlap no child checked before it.
    for (QWidget* part : strip.findChildren<QWidget*>()) {
        SCOPED_TRACE(part->objectName().toStdString());
        ASSERT_TRUE(part->isVisible());
        EXPECT_TRUE(strip_rect.contains(part->geometry()));
        EXPECT_GE(part->height(), part->fontMetrics().height());
        for (const QRect& other : placed)
            EXPECT_FALSE(part->geometry().intersects(other));
        placed << part->geometry();
    }
    // Guards the check below: the full text must be too wide, or an unshortened text would also
    // pass.
    ASSERT_GT(Notice()->fontMetrics().horizontalAdvance(player.errorText), Notice()->width());
    EXPECT_LT(Notice()->text().size(), player.errorText.size());  // elided to fit
    EXPECT_LE(Notice()->fontMetrics().horizontalAdvance(Notice()->text()), Notice()->width());
}

TEST(PlayerWidgetOverTheRealPlayer, PlayButtonPlaysAndTheBarMoves)
{
    TestFolder folder;
    GstMediaPlayer player;
    PlayerWidget strip(player);
    strip.show();
    // A 120 s tone, so play cannot reach its end during the test; the bar is enabled once the open
    // completes, and its length must be right to 1 ms.
    player.Open(folder.write("tone.wav", Make_Wav(Long_Song_Seconds)));
    auto* bar = strip.findChild<WaveformBar*>("Seek bar");
    ASSERT_TRUE(Eventually([&] { return bar->isEnabled(); }));
    EXPECT_NEAR(bar->Length(), Long_Song_Seconds, 0.001);

    QTest::mouseClick(strip.findChild<QToolButton*>("Play"), Qt::LeftButton);
    // Play must move the bar past 0.3 s and leave the player Playing.
    EXPECT_TRUE(Eventually([&] { return bar->Position() >= 0.3; }));
    EXPECT_EQ(player.PlayState(), MediaPlayer::Playing);

    QTest::mouseClick(strip.findChild<QToolButton*>("Stop"), Qt::LeftButton);
    // Stop is checked on the player's own state, which is reached eventually.
    EXPECT_TRUE(Eventually([&] { return player.PlayState() == MediaPlayer::Stopped; }));
}

// A refused file is explained for as long as its greyed-out buttons are shown.
TEST(PlayerWidgetOverTheRealPlayer, ARefusedFileIsExplainedUntilAnotherOpens)
{
    TestFolder folder;
    const QString words = folder.write("notes.mp3", "These are words, not sound.\n");
    const QString tone = folder.write("tone.wav", Make_Wav(1.0));
    GstMediaPlayer player;
    PlayerWidget strip(player);
    strip.show();
    auto* notice = strip.findChild<QLabel*>("Notice");
    auto* play = strip.findChild<QToolButton*>("Play");

    // Text in an .mp3 is refused; the tooltip must start with the file name and ": " and carry a
    // reason after it.
    player.Open(words);
    ASSERT_TRUE(Eventually([&] { return notice->toolTip().startsWith("notes.mp3: "); }))
        << notice->toolTip().toStdString();
    const QString reason = notice->toolTip();
    EXPECT_GT(reason.size(), QString("notes.mp3: ").size());
    EXPECT_FALSE(play->isEnabled());

    // Nothing happens in the meantime, so there is no event to wait for: a
    // notice shown for a while only would have gone well before this.
    constexpr int Well_Past_A_Passing_Notice_Ms = 8000;
    // qWaitFor returns false when it times out, so this passes only if the tooltip stays unchanged
    // for the full 8 s, and the test always spends that time.
    EXPECT_FALSE(QTest::qWaitFor([&] { return notice->toolTip() != reason; }, Well_Past_A_Passing_Notice_Ms))
        << notice->toolTip().toStdString();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(play->isEnabled());

    // Opening a playable file enables Play and returns the notice to the standing text.
    player.Open(tone);
    ASSERT_TRUE(Eventually([&] { return play->isEnabled(); }));
    EXPECT_EQ(notice->toolTip(), Standing_Notice());
}

// Long enough that the strip cannot show the whole name beside the reason.
const QString Long_Name =
    "Morning Tide (extended club mix, remastered for radio) by The Long Named Orchestra`12.3~4.5";

// One MPEG layer II frame, 1152 samples, is a whole song to the operator.
TEST(PlayerWidgetOverTheRealPlayer, ASongOfOneFrameOpensWithItsLength)
{
    TestFolder folder;
    const QString song = folder.file(Long_Name + ".mp2");
    // sox's null input trimmed to 1152 samples (the trailing s counts samples), written as MPEG
    // layer II because of the .mp2 extension; under 1000 bytes confirms a single frame.
    ASSERT_TRUE(Run_Sox({"-n", "-r", "44100", "-c", "2", song, "trim", "0", "1152s"}));
    ASSERT_LT(QFileInfo(song).size(), 1000) << "one frame";
    GstMediaPlayer player;
    PlayerWidget strip(player);
    strip.show();
    auto* bar = strip.findChild<WaveformBar*>("Seek bar");
    auto* notice = strip.findChild<QLabel*>("Notice");

    player.Open(song);
    // Waits for either outcome, so a refusal fails fast on the error text below instead of timing
    // out.
    ASSERT_TRUE(Eventually([&] { return bar->isEnabled() || !player.ErrorText().isEmpty(); }));
    EXPECT_EQ(player.ErrorText().toStdString(), "");
    EXPECT_TRUE(bar->isEnabled());
    // 1152 / 44100 = 0.0261 s, within 5 ms.
    EXPECT_NEAR(bar->Length(), 1152 / 44100.0, 0.005);
    EXPECT_EQ(notice->toolTip().toStdString(), Standing_Notice().toStdString());
}

// A refusal names the file, shortened in its middle where it must be, and
// says why in the operator's words, whole.
TEST(PlayerWidgetOverTheRealPlayer, ARefusalFitsTheStripInPlainWords)
{
    TestFolder folder;
    const QString name = Long_Name + ".mp3";
    const QString words = folder.write(name, "These are words, not sound.\n");
    GstMediaPlayer player;
    PlayerWidget strip(player);
    strip.show();
    auto* notice = strip.findChild<QLabel*>("Notice");

    player.Open(words);
    // The tooltip holds the whole name and reason; the visible text keeps the name's start and its
    // .mp3, followed by the reason, and must fit the label's contents width.
    ASSERT_TRUE(Eventually([&] { return notice->toolTip().startsWith(name); }));
    const QString reason = ": not a sound file this player can play";
    EXPECT_EQ(notice->toolTip().toStdString(), (name + reason).toStdString());
    const QString shown = notice->text();
    EXPECT_TRUE(shown.endsWith(".mp3" + reason)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Morning")) << shown.toStdString();
    EXPECT_LE(notice->fontMetrics().horizontalAdvance(shown), notice->contentsRect().width());
    // The text is made to fit by shortening it, not by dropping the font below 8 pt.
    EXPECT_GE(notice->font().pointSizeF(), 8);
}

// The road of a rename in the window: the strip says nothing of the placeholder
// that the rename opens.
TEST(PlayerWidgetOverTheRealPlayer, ARenameLeavesTheStripQuiet)
{
    TestFolder folder;
    folder.write("Song.wav", Make_Wav(Long_Song_Seconds));
    const CurrentFolder here(folder.path());
    GstMediaPlayer player;
    FrmFirst window(player);
    window.show();
    auto* notice = window.PlayerStrip->findChild<QLabel*>("Notice");

    // Selecting Song.wav in the folder list and double-clicking it opens it in the player, as an
    // operator would.
    window.Dir1->setPath(folder.path());
    window.File1->select("Song.wav");
    window.File1_dBLClick();
    // SongDuration is set once the open yields a length.
    ASSERT_TRUE(Eventually([&] { return window.SongDuration.value_or(0) > 0; }));
    player.Play();
    ASSERT_TRUE(Eventually([&] { return player.CurrentPosition() > 0.3; }));
    // The intro-time button takes the rename road named above; Label3 becomes visible when it is
    // through, with any detail in its tooltip.
    QTest::mouseClick(window.CmdSetIntroTime, Qt::LeftButton);
    player.Stop();
    ASSERT_TRUE(Eventually([&] { return window.Label3->isVisible(); }));

    EXPECT_EQ(window.Label3->text(), "DONE!") << window.Label3->toolTip().toStdString();
    // Afterwards the player holds the bare placeholder name and an error for it, yet the Notice
    // keeps the standing text.
    EXPECT_EQ(player.FileName(), "exp.wav");
    EXPECT_FALSE(player.ErrorText().isEmpty()) << "the placeholder is missing here";
    EXPECT_EQ(notice->toolTip(), Standing_Notice());
    EXPECT_EQ(notice->isVisible(), !Standing_Notice().isEmpty());
}

}  // namespace
