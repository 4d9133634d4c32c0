// The file list's double-click through a real X server, with real mouse
// events from xdotool: while a song plays it loads nothing and
// keeps the mark just taken; once stopped it loads.
#include "player/player_widget.h"
#include "tag_editor/frm_first.h"

#include "support/fake_player.h"
#include "support/test_folder.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace {

constexpr int Click_Wait_Ms = 20000;

// A real double-click at the middle of the file's row.
bool Double_Click(FileList& list, const QString& name)
{
    const int row = int(list.names().indexOf(name));
    return row >= 0 && Pointer_To(list.viewport(), list.visualRect(list.model()->index(row, 0)).center())
           && Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
}

TEST(DoubleClickUnderX, WhilePlayingLoadsNothingAndKeepsTheMarkTaken)
{
    TestFolder folder;
    folder.write("A`1~2.mp3", "a");
    folder.write("B.mp3", "b");
    FakePlayer player;
    FrmFirst window(player);
    window.Timer1->stop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Dir1->setPath(folder.path());
    window.File1->select("A`1~2.mp3");
    window.File1_dBLClick();
    player.duration = 200;
    player.playState = MediaPlayer::Playing;
    player.position = 30;
    window.Timer1_Timer();
    window.CmdSetIntroTime_Click();
    const QLabel* notice = window.PlayerStrip->findChild<QLabel*>("Notice");
    ASSERT_NE(notice, nullptr);
    const QString noticeBefore = notice->toolTip();

    ASSERT_TRUE(Double_Click(*window.File1, "B.mp3")) << "xdotool is needed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->toolTip() != noticeBefore; }, Click_Wait_Ms))
        << "the strip never said why nothing was loaded";
    EXPECT_EQ(player.opened, QStringList{folder.file("A`1~2.mp3")});
    EXPECT_EQ(window.TxtIntroSet->text(), "30.0");
    EXPECT_EQ(window.File1->fileName(), "A`1~2.mp3");

    // Stopped, the song is renamed with its mark on the next tick; then B loads.
    player.playState = MediaPlayer::Stopped;
    window.Timer1_Timer();
    EXPECT_EQ(folder.names(), QStringList({"A`30.0~2.mp3", "B.mp3"}));
    ASSERT_TRUE(Double_Click(*window.File1, "B.mp3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.opened.last() == folder.file("B.mp3"); }, Click_Wait_Ms));
}

}  // namespace
