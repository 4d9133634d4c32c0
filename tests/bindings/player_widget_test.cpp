/*
 * Tests PlayerWidget, the transport strip, against a ScriptedPlayer. The test sets that player's
 * state directly, then emits Changed or ReadyStateChange for the strip to react. The parts are
 * found by object name. The checks cover which buttons reach the player, how the seek bar maps
 * seconds to milliseconds, how the notice label shows errors, and that every part fits the strip.
 * A last test drives the strip over GstMediaPlayer with a generated WAV.
 */
#include "bindings/player_widget.h"
#include "bindings/gst_media_player.h"
#include "support/audio_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// A player that does what it is told at once and notes each transport call.
class ScriptedPlayer : public MediaPlayer {
public:
    void Open(const QString& name) override { fileName = name; }
    QString FileName() const override { return fileName; }
    double CurrentPosition() const override { return position; }
    double Duration() const override { return duration; }
    int PlayState() const override { return playState; }
    int OpenState() const override { return openState; }
    // Complete only while openState is Open_, so opening in the fixture also makes the file ready.
    int ReadyState() const override { return openState == Open_ ? Complete : Uninitialized; }
    QString ErrorText() const override { return errorText; }

    void Play() override { calls << "Play"; }
    void Pause() override { calls << "Pause"; }
    void Stop() override { calls << "Stop"; }
    // The seconds are formatted with %1, so 17.5 is recorded as "Seek 17.5".
    void Seek(double seconds) override { calls << QString("Seek %1").arg(seconds); }

    QString fileName;
    double position = 0;
    double duration = 0;
    int playState = Stopped;
    int openState = Closed;
    QString errorText;
    QStringList calls;
};

class PlayerWidgetTest : public ::testing::Test {
protected:
    PlayerWidgetTest()
    {
        // A fixed 409×41 strip, shown, so the visibility checks and the fit test have a real
        // layout to measure.
        strip.setGeometry(0, 0, 409, 41);
        strip.show();
    }

    // ScriptedPlayer never emits on its own. Its state is set first and Changed is emitted
    // afterwards, so the strip reads the new values.
    void Open_Song(double position, double duration)
    {
        player.openState = MediaPlayer::Open_;
        player.position = position;
        player.duration = duration;
        emit player.Changed();
    }

    QToolButton* Button(const char* name) { return strip.findChild<QToolButton*>(name); }
    QSlider* SeekBar() { return strip.findChild<QSlider*>("Seek bar"); }
    QLabel* Notice() { return strip.findChild<QLabel*>("Notice"); }

    ScriptedPlayer player;
    // Declared after player, so the player exists when the strip is built around it.
    PlayerWidget strip{player};
};

const QString No_Output_Notice = "No sound output on this machine";

QString Standing_Notice()
{
    // The expected notice depends on the machine: the no-output text when it has no audio outputs,
    // else empty.
    return QMediaDevices::audioOutputs().isEmpty() ? No_Output_Notice : QString();
}

TEST_F(PlayerWidgetTest, ButtonsDriveThePlayerOnlyWhileAFileIsOpen)
{
    // With no file open, these clicks must reach the player not at all.
    for (const char* name : {"Play", "Pause", "Stop"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(player.calls, QStringList());

    Open_Song(0, 10);
    for (const char* name : {"Play", "Pause", "Play", "Stop"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(player.calls, QStringList({"Play", "Pause", "Play", "Stop"}));
}

TEST_F(PlayerWidgetTest, SeekBarFollowsThePositionAndSeeks)
{
    Open_Song(12.5, 200);
    QSlider* bar = SeekBar();
    // The bar counts milliseconds: 200 s gives 200000 and 12.5 s gives 12500.
    EXPECT_EQ(bar->maximum(), 200000);
    EXPECT_EQ(bar->value(), 12500);

    // One page step moves 12500 to 17500, shown by the seek to 17.5 s.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(player.calls, QStringList({"Seek 17.5"}));

    // While the operator drags, the position does not pull the handle back.
    player.calls.clear();
    // Holding the slider down stands for the operator dragging it.
    bar->setSliderDown(true);
    bar->setSliderPosition(150000);
    player.position = 20;
    emit player.Changed();
    EXPECT_EQ(bar->sliderPosition(), 150000);
    EXPECT_EQ(player.calls, QStringList());
    bar->setSliderDown(false);
    // Releasing seeks once, to the dragged place: 150000 ms is 150 s.
    EXPECT_EQ(player.calls, QStringList({"Seek 150"}));
}

TEST_F(PlayerWidgetTest, ShowsARefusedOpenThenTheStandingNotice)
{
    EXPECT_EQ(Notice()->toolTip(), Standing_Notice());
    EXPECT_EQ(Notice()->isVisible(), !Standing_Notice().isEmpty());

    player.errorText = "exp.wav: no such file";
    // A ready-state change that carries error text shows that text and disables the seek bar.
    emit player.ReadyStateChange(0);
    EXPECT_TRUE(Notice()->isVisible());
    EXPECT_EQ(Notice()->text(), player.errorText);
    EXPECT_FALSE(SeekBar()->isEnabled());

    player.errorText.clear();
    Open_Song(0, 3);
    // After a successful open, the tooltip returns to the machine's standing notice.
    EXPECT_EQ(Notice()->toolTip(), Standing_Notice());
}

TEST_F(PlayerWidgetTest, FitsItsStripWithTheNoticeShown)
{
    // A long name that cannot fit 409 pixels, so it must be elided.
    player.errorText = "Morning Tide`12.3~4.5.mp3: not a sound file this player can play";
    emit player.Changed();
    QApplication::processEvents();
    const QRect strip_rect = strip.rect();
    QList<QRect> placed;
    // Each child widget must be visible, lie inside the strip, be at least one text line tall and
    // overlap none placed before it.
    for (QWidget* part : strip.findChildren<QWidget*>()) {
        SCOPED_TRACE(part->objectName().toStdString());
        ASSERT_TRUE(part->isVisible());
        EXPECT_TRUE(strip_rect.contains(part->geometry()));
        EXPECT_GE(part->height(), part->fontMetrics().height());
        for (const QRect& other : placed)
            EXPECT_FALSE(part->geometry().intersects(other));
        placed << part->geometry();
    }
    EXPECT_LT(Notice()->text().size(), player.errorText.size());  // elided to fit
}

TEST(PlayerWidgetOverTheRealPlayer, PlayButtonPlaysAndTheBarMoves)
{
    TestFolder folder;
    GstMediaPlayer player;
    PlayerWidget strip(player);
    strip.show();
    player.Open(folder.write("tone.wav", Make_Wav(4.0)));
    QSlider* bar = strip.findChild<QSlider*>("Seek bar");
    // GStreamer opens the file asynchronously. The bar is enabled once the duration is known, and
    // 4.0 s gives 4000.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isEnabled(); }, 30000));
    EXPECT_EQ(bar->maximum(), 4000);

    QTest::mouseClick(strip.findChild<QToolButton*>("Play"), Qt::LeftButton);
    // Reaching 300 ms shows that playback really advances.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 300; }, 30000));
    EXPECT_EQ(player.PlayState(), MediaPlayer::Playing);

    QTest::mouseClick(strip.findChild<QToolButton*>("Stop"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.PlayState() == MediaPlayer::Stopped; }, 30000));
}

}  // namespace
