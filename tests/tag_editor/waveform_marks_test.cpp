// The marks on the tag editor's waveform follow the name loaded, INTRO, END
// and typing in the mark boxes.
#include "player/player_widget.h"
#include "player/waveform_bar.h"
#include "tag_editor/frm_first.h"

#include "support/fake_player.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>

namespace {

// Share_Of compares pixels for exact equality with these two colours, so they must be exactly the
// colours the bar draws for its intro and end lines.
const QColor Intro_Colour(255, 192, 255);
const QColor End_Colour(192, 255, 192);

class WaveformMarks : public ::testing::Test {
protected:
    TestFolder songs;
    FakePlayer player;
    FrmFirst window{player};

    void SetUp() override
    {
        // With the timer stopped, ticks happen only when a test calls Timer1_Timer itself.
        window.Timer1->stop();
        window.show();
    }
    void Load(const QString& name, double length)
    {
        songs.write(name, "tune");
        window.Dir1->setPath(songs.path());
        window.File1->Refresh();
        window.File1->select(name);
        ASSERT_EQ(window.File1->fileName(), name);
        window.File1_dBLClick();
        // The marks come from the name, and the share depends on this length: for example, intro
        // 50 s of 200 s gives 0.25.
        player.becomeReady(length);
    }
    // Where the line of that colour stands, as a share of the bar's width;
    // -1 when it is not drawn.
    double Share_Of(const QColor& colour)
    {
        WaveformBar& bar = window.PlayerStrip->Waveform();
        const QImage image = bar.grab().toImage();
        std::set<int> columns;
        // Only the lower half of the image is scanned, from its middle row down.
        for (int x = 0; x < image.width(); ++x)
            for (int y = image.height() / 2; y < image.height(); ++y)
                if (image.pixelColor(x, y) == colour)
                    columns.insert(x);
        if (columns.empty())
            return -1;
        // This is the midpoint of the first and last matching columns, as a share of the width:
        // columns 99 to 101 of a 200-wide image give 100 / 200 = 0.5.
        return (*columns.begin() + *columns.rbegin()) / 2.0 / image.width();
    }
};

}  // namespace

TEST_F(WaveformMarks, MarksStandWhereTheNameTheButtonsAndTheBoxesPutThem)
{
    constexpr double Near = 0.02;  // of the bar's width: its frame and a pixel
    Load("Morning Tide`50~40.mp3", 200);
    EXPECT_NEAR(Share_Of(Intro_Colour), 50.0 / 200, Near);
    EXPECT_NEAR(Share_Of(End_Colour), 160.0 / 200, Near) << "the end mark is counted back from the end";

    player.playState = MediaPlayer::Playing;
    player.position = 100;
    // The tick lets the window see the 100 s position before the Set buttons take it.
    window.Timer1_Timer();
    window.CmdSetIntroTime_Click();
    EXPECT_NEAR(Share_Of(Intro_Colour), 100.0 / 200, Near);
    window.CmdSetEndTime_Click();
    EXPECT_NEAR(Share_Of(End_Colour), 100.0 / 200, Near);

    // The end box counts back from the end: 1:00 is 60 s, and 200 - 60 = 140 s.
    window.TxtEndSet->setText("1:00");
    EXPECT_NEAR(Share_Of(End_Colour), 140.0 / 200, Near);
    window.TxtIntroSet->clear();
    EXPECT_EQ(Share_Of(Intro_Colour), -1) << "no intro mark, no line";
}

TEST_F(WaveformMarks, AnotherSongShowsItsOwnMarks)
{
    Load("Morning Tide`50~40.mp3", 200);
    // A name without marks leaves neither line drawn, even after a song that had both.
    Load("Evening Tide.mp3", 100);
    EXPECT_EQ(Share_Of(Intro_Colour), -1);
    EXPECT_EQ(Share_Of(End_Colour), -1);
    Load("Night Tide`25~10.mp3", 100);
    // On 100 s, "`25~10" gives an intro at 25 s and an end at 100 - 10 = 90 s.
    EXPECT_NEAR(Share_Of(Intro_Colour), 0.25, 0.02);
    EXPECT_NEAR(Share_Of(End_Colour), 0.9, 0.02);
}
