/*
 * Checks WaveformBar by painting it into a QImage and looking for the exact colours of its lines,
 * or for pixels that differ from an empty grab. It also sends the bar clicks, drags, keys and help
 * events while a QSignalSpy records Seek_Requested. X_Of gives the column a time should fall in,
 * Steady builds summaries of constant peak, and Columns_With and Ink read the image. The cases
 * cover where lines are drawn and when they are not, seeking by click, drag and key, snapping to
 * and taking the suggestion, drawing the waveform in parts and after a resize or a longer length,
 * the played shade, a reason shown instead of a waveform, and tooltips.
 */
#include "player/waveform_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <set>

namespace {

// The song runs across the bar from its 5th pixel to its 5th from the right:
// the frame and room for a line drawn at either end.
constexpr int Inset = 4;
// With Inset 4, the song spans 391 pixel steps on this 400-pixel bar, from x = 4 to x = 395.
constexpr int Bar_Width = 400;
constexpr int Bar_Height = 30;

// Lines are found by exact pixel colour, so these must equal what the bar paints for the intro,
// end, suggestion and playhead.
const QColor Intro_Colour(255, 192, 255);
const QColor End_Colour(192, 255, 192);
const QColor Suggestion_Colour(255, 160, 0);
const QColor Playhead_Colour(255, 255, 255);

// The step count is seconds / Step_Seconds rounded to nearest; each step has the given peak and a
// loudness of -20.
SongSummary Steady(double seconds, float peak)
{
    SongSummary summary;
    for (int i = 0; i < int(seconds / SongSummary::Step_Seconds + 0.5); ++i)
        summary.Append(peak, -20);
    return summary;
}

// The columns in which the colour shows inside the frame, below the middle
// (the handles are at the top).
std::set<int> Columns_With(const QImage& image, const QColor& colour)
{
    // Skips the one-pixel border and the upper half of the bar.
    std::set<int> columns;
    for (int x = 1; x < image.width() - 1; ++x)
        for (int y = image.height() / 2; y < image.height() - 1; ++y)
            if (image.pixelColor(x, y) == colour)
                columns.insert(x);
    return columns;
}

class WaveformBarTest : public ::testing::Test {
protected:
    WaveformBarTest()
    {
        bar.resize(Bar_Width, Bar_Height);
        bar.show();
    }

    // x = Inset + round(seconds / length × (width − 1 − 2·Inset)); on the 400-pixel bar, 100 s of
    // 200 gives 4 + lround(195.5) = 200, and a 391 s song is one second a pixel.
    int X_Of(double seconds, double length) const
    {
        return Inset + int(std::lround(seconds / length * (bar.width() - 1 - 2 * Inset)));
    }
    // 14 on the 30-pixel bar.
    int Middle() const { return (bar.height() - 1) / 2; }
    QImage Grab() { return bar.grab().toImage(); }

    // The pixels of the column, away from the middle by at least `from` rows,
    // that differ from the same pixels of `empty`.
    int Ink(const QImage& image, const QImage& empty, int x, int from) const
    {
        // Only changed pixels are counted, so the frame and anything else present in both images
        // drop out.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            if (std::abs(y - Middle()) >= from && image.pixelColor(x, y) != empty.pixelColor(x, y))
                ++ink;
        return ink;
    }

    WaveformBar bar;
    QSignalSpy seeks{&bar, &WaveformBar::Seek_Requested};
};

TEST_F(WaveformBarTest, LinesStandAtTheirTimes)
{
    const struct {
        double length;
        double position;
        // nullopt means the line is not set, and it must leave no pixel of its colour.
        std::optional<double> intro, end, suggestion;
        bool shape;
    } cases[] = {
        {200, 100, 12.5, 180, 175.2, true},
        {200, 100, 12.5, 180, 175.2, false},
        {3600, 0, 0.0, 3600.0, 1800.0, true},
        {10, 7.5, 2.25, std::nullopt, 8.0, true},
        {10, 3, std::nullopt, 9.5, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << (c.shape ? " shaped" : ""));
        // Removes the last case's waveform, so a shapeless case starts from an empty bar.
        bar.Clear_Shape();
        bar.Set_Length(c.length);
        bar.Set_Position(c.position);
        if (c.shape)
            bar.Add_Shape(Steady(c.length, 0.9f));
        bar.Set_Marks(c.intro, c.end);
        bar.Set_Suggestion(c.suggestion);
        const QImage image = Grab();

        const std::pair<std::optional<double>, QColor> lines[] = {
            {c.intro, Intro_Colour},
            {c.end, End_Colour},
            {c.suggestion, Suggestion_Colour},
            {c.position, Playhead_Colour},
        };
        for (const auto& [at, colour] : lines) {
            SCOPED_TRACE(colour.name().toStdString());
            const std::set<int> columns = Columns_With(image, colour);
            if (!at) {
                EXPECT_TRUE(columns.empty());
                continue;
            }
            const int x = X_Of(*at, c.length);
            // Each set line's colour must show, and only within one column either side of X_Of.
            ASSERT_FALSE(columns.empty()) << "expected at " << x;
            EXPECT_GE(*columns.begin(), x - 1);
            EXPECT_LE(*columns.rbegin(), x + 1);
        }
    }
}

TEST_F(WaveformBarTest, MarksOutsideTheSongOrWithoutAKnownLengthAreNotDrawn)
{
    // Marks at -2 and 61 and a suggestion at -0.5 lie outside 0–60, so none may be drawn.
    bar.Set_Length(60);
    bar.Set_Marks(-2.0, 61.0);
    bar.Set_Suggestion(-0.5);
    QImage image = Grab();
    for (const QColor& colour : {Intro_Colour, End_Colour, Suggestion_Colour})
        EXPECT_TRUE(Columns_With(image, colour).empty()) << colour.name().toStdString();

    bar.Set_Marks(10.0, 50.0);
    // Lengths of 0, negative, infinite and NaN all read back as 0, and then neither the marks at
    // 10 and 50 nor the playhead are drawn.
    for (double unknown : {0.0, -5.0, qInf(), qQNaN()}) {
        SCOPED_TRACE(unknown);
        bar.Set_Length(unknown);
        EXPECT_EQ(bar.Length(), 0);
        image = Grab();
        for (const QColor& colour : {Intro_Colour, End_Colour, Playhead_Colour})
            EXPECT_TRUE(Columns_With(image, colour).empty()) << colour.name().toStdString();
    }
}

TEST_F(WaveformBarTest, AClickSeeksToTheTimeUnderIt)
{
    constexpr double Length = 391;  // a second a pixel
    bar.Set_Length(Length);
    // At one second a pixel, the time is x − Inset; clicks in the inset, at 0 and 399, clamp to
    // the song's start and end.
    const struct { int x; double seconds; } cases[] = {
        {Inset, 0},
        {Inset + 1, 1},
        {Inset + 100, 100},
        {Bar_Width - 1 - Inset, Length},
        {0, 0},
        {Bar_Width - 1, Length},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        seeks.clear();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(c.x, Middle()));
        ASSERT_EQ(seeks.size(), 1);
        EXPECT_DOUBLE_EQ(seeks[0][0].toDouble(), c.seconds);
        // The bar moves its own playhead to the click without waiting for the player.
        EXPECT_DOUBLE_EQ(bar.Position(), c.seconds);
    }

    bar.Set_Length(0);
    seeks.clear();
    // With length 0 there is nothing to seek in, so no signal is sent.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(200, Middle()));
    EXPECT_EQ(seeks.size(), 0) << "nothing to seek in";
}

TEST_F(WaveformBarTest, AClickNearTheSuggestionSeeksExactlyToIt)
{
    bar.Set_Length(240);
    bar.Set_Suggestion(201.37);
    // x = 4 + lround(201.37 / 240 × 391) = 4 + 328 = 332.
    const int x = X_Of(201.37, 240);
    for (int offset : {-3, 0, 3}) {
        seeks.clear();
        // Clicks at y = 3, near the top and within 3 pixels of the line, snap to the suggestion's
        // exact time rather than the pixel's time; 10 pixels off, they do not.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x + offset, 3));
        ASSERT_EQ(seeks.size(), 1);
        EXPECT_EQ(seeks[0][0].toDouble(), 201.37) << offset;
    }
    seeks.clear();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x + 10, 3));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_NE(seeks[0][0].toDouble(), 201.37);
}

// Ctrl+click takes the suggestion as the end mark and seeks nowhere; away
// from the suggestion it does nothing at all.
TEST_F(WaveformBarTest, ACtrlClickOnTheSuggestionTakesItWithoutSeeking)
{
    QSignalSpy taken{&bar, &WaveformBar::Suggestion_Taken};
    bar.Set_Length(240);
    bar.Set_Suggestion(201.37);
    const int x = X_Of(201.37, 240);
    // A Ctrl+click 2 pixels from the line takes the suggestion, one 40 pixels off does nothing,
    // and neither seeks.
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::ControlModifier, QPoint(x + 2, 3));
    EXPECT_EQ(taken.size(), 1);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::ControlModifier, QPoint(x - 40, 3));
    EXPECT_EQ(taken.size(), 1) << "away from the suggestion";
    EXPECT_TRUE(seeks.isEmpty());
}

TEST_F(WaveformBarTest, ADragSeeksOnceMoreWhereItIsLetGo)
{
    constexpr double Length = 391;
    bar.Set_Length(Length);
    bar.Set_Position(50);
    // The press seeks straight away to the time under the pointer, 100 s.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(Inset + 100, Middle()));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks[0][0].toDouble(), 100);

    for (int x : {Inset + 150, Inset + 250, Inset + 300}) {
        QTest::mouseMove(&bar, QPoint(x, Middle()));
        // Moves shift the playhead at one second a pixel, without seeking.
        EXPECT_DOUBLE_EQ(bar.Position(), x - Inset);
    }
    // The playing song does not pull the dragged playhead back.
    bar.Set_Position(101);
    EXPECT_DOUBLE_EQ(bar.Position(), 300);
    EXPECT_EQ(seeks.size(), 1) << "no seek while dragging";

    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(Inset + 300, Middle()));
    ASSERT_EQ(seeks.size(), 2);
    EXPECT_DOUBLE_EQ(seeks[1][0].toDouble(), 300);
    // After the release, Set_Position is obeyed again.
    bar.Set_Position(300.5);
    EXPECT_DOUBLE_EQ(bar.Position(), 300.5) << "follows the song again";
}

// The player closes (the bar is disabled) or another song comes in the middle
// of a drag: the playhead follows the player again, without a release.
TEST_F(WaveformBarTest, ADragEndsWhenTheBarIsDisabledOrTheSongChanges)
{
    for (const bool disable : {true, false}) {
        SCOPED_TRACE(disable ? "disabled" : "another song");
        // Re-enabled each round, since the first round disables the bar.
        bar.setEnabled(true);
        bar.Set_Length(391);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(Inset + 100, Middle()));
        QTest::mouseMove(&bar, QPoint(Inset + 200, Middle()));
        ASSERT_DOUBLE_EQ(bar.Position(), 200);
        if (disable)
            bar.setEnabled(false);
        else
            bar.Set_Length(250);
        // Once either change has ended the drag, the next position set is obeyed.
        bar.Set_Position(12);
        EXPECT_DOUBLE_EQ(bar.Position(), 12);
        // Length 0 resets the bar for the next round.
        bar.Set_Length(0);
    }
}

TEST_F(WaveformBarTest, KeysStepThroughTheSong)
{
    // Arrows step 1 s, Page keys 5 s, and Home and End go to 0 and the length; steps past either
    // end clamp, so 0.4 − 1 gives 0 and 197 + 5 gives 200.
    const struct { double from; Qt::Key key; double to; } cases[] = {
        {12.5, Qt::Key_Right, 13.5},   {12.5, Qt::Key_Left, 11.5},
        {12.5, Qt::Key_Up, 13.5},      {12.5, Qt::Key_Down, 11.5},
        {12.5, Qt::Key_PageUp, 17.5},  {12.5, Qt::Key_PageDown, 7.5},
        {12.5, Qt::Key_Home, 0},       {12.5, Qt::Key_End, 200},
        {0.4, Qt::Key_Left, 0},        {197, Qt::Key_PageUp, 200},
    };
    bar.Set_Length(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        seeks.clear();
        bar.Set_Position(c.from);
        QTest::keyClick(&bar, c.key);
        ASSERT_EQ(seeks.size(), 1);
        EXPECT_DOUBLE_EQ(seeks[0][0].toDouble(), c.to);
    }
    seeks.clear();
    bar.Set_Position(50);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    ASSERT_EQ(seeks.size(), 2);
    // The second Right starts from 51, where the first key left the bar.
    EXPECT_DOUBLE_EQ(seeks[1][0].toDouble(), 52) << "steps on from where the last key left it";
}

TEST_F(WaveformBarTest, TheWaveformFillsInAsStepsComeIn)
{
    constexpr double Length = 60;
    bar.Set_Length(Length);
    const QImage empty = Grab();
    // The columns from `left` to `right` whose waveform reaches `from` rows off the middle.
    auto reaching = [&](const QImage& image, int left, int right, int from) {
        int columns = 0;
        for (int x = left; x <= right; ++x)
            columns += Ink(image, empty, x, from) > 0;
        return columns;
    };
    // With Middle at 14, quiet is 3 rows off the middle and loud is 9 rows.
    const int quiet = Middle() / 4, loud = Middle() * 2 / 3;
    const int start = Inset + 4;  // past the playhead's knob on the empty bar
    // half = 4 + lround(195.5) = 200 and right = 395 on the 400-pixel bar.
    const int half = X_Of(Length / 2, Length);
    const int right = X_Of(Length, Length);

    // A quiet first half that ends inside a column, a quarter at a time, each
    // part drawn as it comes.
    const SongSummary first = Steady(Length / 2 - 0.03, 0.5f);
    for (std::size_t i = 0; i < 4; ++i) {
        SongSummary part;
        for (std::size_t s = i * first.Steps() / 4; s < (i + 1) * first.Steps() / 4; ++s)
            part.Append(first.Peak(s), -20);
        bar.Add_Shape(part);
        Grab();
    }
    QImage image = Grab();
    // All 191 columns from 8 to 198 reach quiet; from 202 on none does, and a peak of 0.5 reaches
    // loud nowhere.
    EXPECT_EQ(reaching(image, start, half - 2, quiet), half - 2 - start + 1);
    EXPECT_EQ(reaching(image, half + 2, right, quiet), 0);
    EXPECT_EQ(reaching(image, start, right, loud), 0);

    // A loud second half: the column shared by both halves shows the louder.
    bar.Add_Shape(Steady(Length / 2 + 0.03, 1.0f));
    image = Grab();
    EXPECT_EQ(reaching(image, start, half - 2, loud), 0);
    // All 197 columns from 199 to 395 reach loud, including the column where the halves meet.
    EXPECT_EQ(reaching(image, half - 1, right, loud), right - (half - 1) + 1);

    // The whole song across a new width.
    bar.resize(250, Bar_Height);
    image = Grab();
    // After the resize to 250, the span is 241 pixels: narrowHalf = 4 + lround(120.5) = 125 and
    // narrowRight = 245.
    const int narrowHalf = X_Of(Length / 2, Length), narrowRight = X_Of(Length, Length);
    EXPECT_EQ(reaching(image, start, narrowHalf - 2, quiet), narrowHalf - 2 - start + 1);
    EXPECT_EQ(reaching(image, start, narrowHalf - 2, loud), 0);
    EXPECT_EQ(reaching(image, narrowHalf, narrowRight, loud), narrowRight - narrowHalf + 1);

    // A longer song than was thought: the steps so far fill only its first half.
    bar.Set_Length(2 * Length);
    image = Grab();
    EXPECT_EQ(reaching(image, narrowHalf - 3, narrowHalf - 1, loud), 3);
    EXPECT_EQ(reaching(image, narrowHalf + 3, narrowRight, quiet), 0);
}

TEST_F(WaveformBarTest, ThePlayedPartHasItsOwnShade)
{
    bar.Set_Length(60);
    bar.Add_Shape(Steady(60, 0.8f));
    bar.Set_Position(20);
    const QImage image = Grab();
    // Row 7, halfway from the middle to the top, inside a waveform of peak 0.8.
    const int y = Middle() - Middle() / 2;
    const QColor played = image.pixelColor(X_Of(10, 60), y);
    const QColor ahead = image.pixelColor(X_Of(40, 60), y);
    // Columns at 10 s and 15 s share the played shade, and those at 40 s and 50 s share the other,
    // either side of the playhead at 20 s.
    EXPECT_NE(played, ahead);
    EXPECT_EQ(played, image.pixelColor(X_Of(15, 60), y));
    EXPECT_EQ(ahead, image.pixelColor(X_Of(50, 60), y));
}

TEST_F(WaveformBarTest, AReasonInsteadOfAWaveformShowsWhole)
{
    bar.Set_Length(60);
    // The playhead at the song's end is in both grabs, so it cancels out of Ink.
    bar.Set_Position(60);
    const QImage empty = Grab();
    bar.Add_Shape(Steady(60, 0.8f));

    for (const char* why : {"No waveform: cannot decode",
                            "The waveform could not be made: the decoder gave up on this file "
                            "after reading its first few frames of sound"}) {
        SCOPED_TRACE(why);
        // Clear_Shape with a reason replaces the waveform with that text, whether the text is
        // short or long.
        bar.Clear_Shape(why);
        const QImage image = Grab();
        int text = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Nothing may change more than 10 rows from the middle or within 8 columns of either
            // side, so the text is not cut; over 20 changed pixels in all shows that it is there.
            const bool edge = x < 2 * Inset || x >= image.width() - 2 * Inset;
            EXPECT_EQ(Ink(image, empty, x, Middle() - 3), 0) << "nothing drawn far from the middle";
            const int ink = Ink(image, empty, x, 0);
            EXPECT_TRUE(!edge || ink == 0) << "text cut at column " << x;
            text += ink;
        }
        EXPECT_GT(text, 20) << "the reason shows";
    }
}

TEST_F(WaveformBarTest, TooltipsNameTheLines)
{
    bar.Set_Length(100);
    bar.Set_Marks(10.0, 90.0);
    bar.Set_Suggestion(60.0);
    const struct { double at; QString tip; } cases[] = {
        {10, "Intro"},
        {90, "End"},
        {60, "Suggested end: 40.0 before the end (1:00.0)\nClick to hear it, Ctrl+click to take it"},
        {35, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // One pixel right of each line, on the middle row; at 35 s there is no line, so the event
        // goes unaccepted.
        const QPoint place(X_Of(c.at, 100) + 1, Middle());
        // The help event is sent straight to the bar, so the tooltip shows without any hovering.
        QHelpEvent help(QEvent::ToolTip, place, bar.mapToGlobal(place));
        QApplication::sendEvent(&bar, &help);
        if (c.tip.isEmpty()) {
            EXPECT_FALSE(help.isAccepted());
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text().toStdString(), c.tip.toStdString());
        }
    }
}

// The end mark that END would take at the suggestion (the time left from
// it), where it lies in the song, and how sure it is.
TEST_F(WaveformBarTest, TheSuggestionsTooltipGivesTheMarkItWouldTake)
{
    // Time left = length − at, shown as seconds below a minute and as m:ss.s above: 235.3 − 232.9
    // = 2.4, and 3725 − 3594.96 = 130.04 gives 2:10.0. The time itself, 3594.96 s, shows as
    // 59:55.0. A non-empty doubt is added as a third line.
    const struct {
        double length, at;
        QString doubt, tip;
    } cases[] = {
        {235.3, 232.9, "", "Suggested end: 2.4 before the end (3:52.9)\nClick to hear it, Ctrl+click to take it"},
        {100, 60, "the fade begins between 0:59 and 1:01",
         "Suggested end: 40.0 before the end (1:00.0)\nClick to hear it, Ctrl+click to take it\n"
         "the fade begins between 0:59 and 1:01"},
        {3725, 3594.96, "", "Suggested end: 2:10.0 before the end (59:55.0)\nClick to hear it, Ctrl+click to take it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        bar.Set_Length(c.length);
        bar.Set_Suggestion(c.at, c.doubt);
        const QPoint place(X_Of(c.at, c.length), Middle());
        QHelpEvent help(QEvent::ToolTip, place, bar.mapToGlobal(place));
        QApplication::sendEvent(&bar, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), c.tip.toStdString());
    }
}

}  // namespace
