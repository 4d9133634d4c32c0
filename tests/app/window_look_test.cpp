// Every caption and initial text of both windows, measured in the fonts that
// the program really uses against the room that its control's style leaves
// for it; the coloured buttons' faces as drawn.

#include "forms/data_control.h"
#include "store/recordset.h"
#include "catalogue/catalogue_window_fixture.h"
#include "catalogue/frm_music_db.h"
#include "catalogue/pick_box.h"
#include "support/fake_player.h"
#include "support/test_folder.h"
#include "tag_editor/frm_first.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>

#include <cmath>

namespace {

// QLineEdit keeps 2 px across and 1 px down inside its contents, and needs one
// more pixel for the cursor after the text before it scrolls.
constexpr int Line_Edit_Margin_X = 2;
// Both margins come off both sides; the extra cursor pixel is taken only on the right, in
// Line_Edit_Room.
constexpr int Line_Edit_Margin_Y = 1;

// From the top of the first line to the lowest ink of the last one: a
// descent that no glyph of the last line reaches into may be cut.
int Height(const QFontMetricsF& metrics, double lastLineTop, const QString& lastLine)
{
    // The bottom of the tight rectangle is the ink below the baseline; a last line without
    // descenders gives 0 or less, so the height ends at its baseline, e.g. ascent 11.2 on the
    // first line gives 11.
    const double ink = std::max(0.0, metrics.tightBoundingRect(lastLine).bottom());
    return int(std::lround(lastLineTop + metrics.ascent() + ink));
}

QSize Text_Size(const QFont& font, const QString& text, int flags = Qt::TextSingleLine)
{
    const QFontMetricsF metrics(font);
    // The width is rounded up so any fractional pixel of text counts as needed, e.g. 40.3 px needs
    // 41.
    return {int(std::ceil(metrics.size(flags, text).width())), Height(metrics, 0, text)};
}

// Wrapped as QPainter wraps a label's text: a leading before every line.
QSize Wrapped_Text_Size(const QFont& font, const QString& text, int width)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // top runs down the layout: each line starts after one more leading, and the last line's top
    // and text feed Height.
    double top = 0, widest = 0, lastTop = 0;
    QString lastLine;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the room's width, so the text breaks at the label's own width.
        line.setLineWidth(width);
        top += metrics.leading();
        line.setPosition(QPointF(0, top));
        lastTop = top;
        lastLine = text.mid(line.textStart(), line.textLength());
        // The widest line's natural width, without trailing blanks, sets the width needed.
        widest = std::max(widest, line.naturalTextWidth());
        top += line.height();
    }
    layout.endLayout();
    return {int(std::ceil(widest)), Height(metrics, lastTop, lastLine)};
}

QRect Line_Edit_Room(const QLineEdit* box, const QRect& rect)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = rect;
    // The option mirrors the box's frame and sunken state, so the style's contents rectangle is
    // computed for this box's look.
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // The box's own text margins come off, then the fixed ones with a pixel more on the right;
    // e.g. a 60 px contents rectangle without text margins leaves 60 - 2 - 3 = 55 px.
    return contents.marginsRemoved(box->textMargins())
        .adjusted(Line_Edit_Margin_X, Line_Edit_Margin_Y, -Line_Edit_Margin_X - 1,
                  -Line_Edit_Margin_Y);
}

QRect Combo_Room(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    // The style's edit-field rectangle: an editable combo then measures like a line edit in that
    // field, a plain one loses a pixel on each side.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    if (combo->isEditable())
        return Line_Edit_Room(combo->lineEdit(), field);
    return field.adjusted(1, 0, -1, 0);  // the style's label inset
}

QRect Button_Room(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    QStyle* style = button->style();
    // Half of the button margin comes off each side; e.g. a margin of 6 takes 3 px left and 3 px
    // right.
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
    return contents.adjusted(margin, 0, -margin, 0);
}

struct Fit {
    QString text;
    QSize needed;
    QRect room;
    // Both dimensions must fit; a text exactly as wide as its room fits.
    bool fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

std::optional<Fit> Measure(QWidget* control)
{
    // Order matters: a combo box is measured by its current text here, and the check that skips
    // its inner edit line must come before the generic line-edit case.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return Fit{combo->currentText(), Text_Size(combo->font(), combo->currentText()),
                   Combo_Room(combo)};
    if (qobject_cast<QComboBox*>(control->parentWidget()))
        return {};  // the combo box's own edit line, measured with the combo box
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return Fit{box->text(), Text_Size(box->font(), box->text()),
                   Line_Edit_Room(box, box->rect())};
    if (auto* button = qobject_cast<QPushButton*>(control))
        return Fit{button->text(),
                   Text_Size(button->font(), button->text(), Qt::TextShowMnemonic),
                   Button_Room(button)};
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label's room is its contents rectangle less its margin on every side; a wrapping label
        // is laid out at that width.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        if (!label->wordWrap())
            return Fit{label->text(), Text_Size(label->font(), label->text()), room};
        return Fit{label->text(), Wrapped_Text_Size(label->font(), label->text(), room.width()),
                   room};
    }
    return {};
}

// A box too narrow for its text shows the text's beginning and the whole text
// as its tooltip.
bool Shows_Beginning_And_Tells_The_Rest(QWidget* control, const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    auto* box = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
    // Passes only a box scrolled to its start whose tooltip holds the whole text; a combo box is
    // judged by its edit line's cursor but its own tooltip, and one that is not editable has no
    // edit line and never passes this way.
    return box && box->cursorPosition() == 0 && control->toolTip() == text;
}

// Every text that a control of the window shows and that does not fit, one a line.
std::string Misfits(QWidget* window)
{
    QStringList misfits;
    // findChildren walks the whole tree, so controls inside frames and a combo box's inner
    // children are visited too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const std::optional<Fit> fit = Measure(control);
        if (!fit || fit->text.isEmpty() || fit->fits()
            || Shows_Beginning_And_Tells_The_Rest(control, fit->text))
            continue;
        // Each misfit reads e.g. TxtEndSet "12:05.3": needs 52 x 15, has 48 x 15, one a line; all
        // fitting gives the empty string the tests expect.
        misfits << QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
                       .arg(control->objectName().isEmpty() ? control->metaObject()->className()
                                                            : control->objectName(),
                            fit->text)
                       .arg(fit->needed.width())
                       .arg(fit->needed.height())
                       .arg(fit->room.width())
                       .arg(fit->room.height());
    }
    return misfits.join(u'\n').toStdString();
}

// Every part of the window, drop-down lists included, whose font is under 8 pt.
std::string Small_Texts(QWidget* window)
{
    // Asking for each combo's view creates its drop-down list, so the lists are among the children
    // found below.
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        combo->view();  // made on first use
    QStringList small;
    QList<QWidget*> parts = window->findChildren<QWidget*>();
    // The window joins its own list so that its font is checked as well.
    parts << window;
    for (QWidget* part : parts)
        if (part->font().pointSizeF() < 8)
            small << QStringLiteral("%1 %2 pt")
                         .arg(part->objectName().isEmpty() ? part->metaObject()->className()
                                                           : part->objectName())
                         .arg(part->font().pointSizeF());
    return small.join(u'\n').toStdString();
}

// The controls placed on the window that reach past its client area.
std::string Outside(QWidget* window)
{
    QStringList outside;
    // Only direct children are checked, since their geometry is relative to the window; child
    // windows are skipped.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && !window->rect().contains(control->geometry()))
            outside << control->objectName();
    return outside.join(u' ').toStdString();
}

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Every pixel inside the border, away from the caption, is the face colour.
void Expect_Face(QPushButton* button, const QColor& colour)
{
    // grab renders the button as it looks now, so the colours checked are those actually painted.
    const QImage image = button->grab().toImage();
    const int w = image.width(), h = image.height();
    // The caption's rectangle, grown by 2 px each way, is left out so that the text and its edges
    // are not counted.
    const QRect caption =
        button->style()
            ->itemTextRect(button->fontMetrics(), Button_Room(button),
                           Qt::AlignCenter | Qt::TextShowMnemonic, true, button->text())
            .adjusted(-2, -2, 2, 2);
    int wrong = 0;
    QColor first_wrong;
    // A 3 px band along the edges is skipped for the border; wrong counts every off-colour pixel,
    // and only the first one's colour is kept for the message.
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x)
            if (!caption.contains(x, y) && Pixel(image, x, y) != colour && wrong++ == 0)
                first_wrong = Pixel(image, x, y);
    EXPECT_EQ(wrong, 0) << button->objectName().toStdString() << ": e.g. "
                        << first_wrong.name().toStdString() << " for "
                        << colour.name().toStdString();
    EXPECT_NE(Pixel(image, 0, h / 2), colour) << "a border around the face";

    // Pressed, the pixel 4 px in from the left at half height must leave the face colour.
    button->setDown(true);
    EXPECT_NE(button->grab().toImage().pixelColor(4, h / 2), colour) << "pressed looks pressed";
    // Released again so later checks see the button as it was.
    button->setDown(false);
}

void Name_Controls(FrmFirst& w)
{
    // Only a control without a name gets one here, so a name the window set itself stays; the
    // failure lines show these names, indexed ones written as "Label1(0)".
    const std::pair<QWidget*, const char*> names[] = {
        {w.CmdView, "CmdView"},       {w.CmdXferData, "CmdXferData"},
        {w.TxtEndSet, "TxtEndSet"},   {w.TxtCDnTime, "TxtCDnTime"},
        {w.CmdSetEndTime, "CmdSetEndTime"}, {w.TxtCUpTime, "TxtCUpTime"},
        {w.Drive1, "Drive1"},         {w.TxtIntroSet, "TxtIntroSet"},
        {w.CmdSetIntroTime, "CmdSetIntroTime"}, {w.Label11, "Label11"},
        {w.Label10, "Label10"},       {w.Label9, "Label9"},
        {w.Label8, "Label8"},         {w.Label3, "Label3"},
        {w.Label1[0], "Label1(0)"},
    };
    for (const auto& [control, name] : names)
        if (control->objectName().isEmpty())
            control->setObjectName(name);
}

class TagEditorLook : public ::testing::Test {
protected:
    TestFolder folder;
    FakePlayer player;
    FrmFirst window{player};

    void SetUp() override
    {
        // The timer is stopped so the test drives every tick itself through Timer1_Timer.
        window.Timer1->stop();
        Name_Controls(window);
        window.show();
    }

    // A rename that cannot happen: the loaded file is gone.
    void Fail_A_Rename()
    {
        // The song is loaded and then removed before the end mark is set, so the rename at the
        // stop finds no file and Label3 shows FAILED!.
        folder.write("Song.mp3", "bytes");
        window.Dir1->setPath(folder.path());
        window.File1->select("Song.mp3");
        window.File1_dBLClick();
        player.becomeReady(200);
        QFile::remove(folder.file("Song.mp3"));
        player.playState = MediaPlayer::Playing;
        player.position = 20;
        window.Timer1_Timer();
        window.CmdSetEndTime_Click();
        player.playState = MediaPlayer::Stopped;
        window.Timer1_Timer();
    }
};

}  // namespace

TEST_F(TagEditorLook, EveryCaptionFitsItsControl)
{
    EXPECT_EQ(Misfits(&window), "");
    EXPECT_EQ(Outside(&window), "");
    EXPECT_EQ(Small_Texts(&window), "");

    // Checked again after the failure, since the failure replaces Label3's caption.
    Fail_A_Rename();
    ASSERT_EQ(window.Label3->text(), "FAILED!");
    EXPECT_EQ(Misfits(&window), "");
    EXPECT_EQ(Small_Texts(&window), "");
}

TEST_F(TagEditorLook, MarkBoxesShowTheWholeMark)
{
    const QFont given = window.TxtIntroSet->font();
    for (QLineEdit* box : {window.TxtIntroSet, window.TxtEndSet}) {
        // Marks of every form a box may hold: plain seconds, clock texts up to 12:05.3, a
        // four-digit number and a word; each must fit at 8 pt or more in the box's bold family.
        for (const char* mark : {"4.5", "105", "1:27.8", "1:45.3", "12:05.3", "9999.9", "Chorus"}) {
            SCOPED_TRACE(mark);
            box->setText(mark);
            const std::optional<Fit> fit = Measure(box);
            EXPECT_TRUE(fit->fits()) << "needs " << fit->needed.width() << ", has "
                                     << fit->room.width();
            EXPECT_GE(box->font().pointSizeF(), 8);
            EXPECT_EQ(box->font().family(), given.family());
            EXPECT_TRUE(box->font().bold());
        }
        box->setText("4.5");
        // After the long marks, a short one must bring back the size captured from TxtIntroSet
        // before the loop.
        EXPECT_EQ(box->font().pointSizeF(), given.pointSizeF()) << "a short mark keeps the size";

        // Typed, one key at a time, in an empty box.
        box->clear();
        QTest::keyClicks(box, "12:05.3");
        EXPECT_TRUE(Measure(box)->fits());
    }
}

TEST_F(TagEditorLook, DurationLabelShowsWhatFitsAndTheWholeFigureAsTooltip)
{
    // A figure far wider than the label: it must show a prefix that fits, at least five characters
    // such as "213.4", and the whole figure as its tooltip.
    player.duration = 213.456789012345;
    window.Timer1_Timer();
    EXPECT_TRUE(Measure(window.Label11)->fits()) << window.Label11->text().toStdString();
    EXPECT_TRUE(QString("213.456789012345").startsWith(window.Label11->text()));
    EXPECT_GE(window.Label11->text().size(), 5) << "at least the tenths";
    EXPECT_EQ(window.Label11->toolTip(), "213.456789012345");

    // A figure that fits is shown whole.
    player.duration = 4.5;
    window.Timer1_Timer();
    EXPECT_EQ(window.Label11->text(), "4.5");
}

TEST_F(TagEditorLook, ColouredButtonsShowTheirExactColour)
{
    Expect_Face(window.CmdXferData, QColor(255, 255, 128));
    Expect_Face(window.CmdSetEndTime, QColor(192, 255, 192));
    Expect_Face(window.CmdSetIntroTime, QColor(255, 192, 255));
}

namespace {

class CatalogueLook : public CatalogueWindowTest {
protected:
    // No catalogue: the window keeps the initial texts that a record would replace.
    frmMusicDB* Open_Without_Catalogue()
    {
        Open_Window();
        const std::pair<QWidget*, const char*> names[] = {
            {window->lblLabels[0], "lblLabels(0)"}, {window->lblLabels[1], "lblLabels(1)"},
            {window->lblLabels[2], "lblLabels(2)"}, {window->CboYear, "CboYear"},
            {window->CboArtistType, "CboArtistType"}, {window->CboRaceType, "CboRaceType"},
            {window->CboMFGOType, "CboMFGOType"},   {window->CboTempo, "CboTempo"},
            {window->CboSongEnd, "CboSongEnd"},     {window->CboSongKey, "CboSongKey"},
            {window->cmdAdd, "cmdAdd"},             {window->cmdRefresh, "cmdRefresh"},
            {window->cmdUpdate, "cmdUpdate"},       {window->cmdClose, "cmdClose"},
            {window->cmdDelete, "cmdDelete"},       {window->Label1, "Label1"},
            {window->TxtPlayTime, "TxtPlayTime"},   {window->TxtDuration, "TxtDuration"},
            {window->TxtIntroTime, "TxtIntroTime"}, {window->TxtOvlapTime, "TxtOvlapTime"},
            {window->Label2, "Label2"},             {window->Label3, "Label3"},
            {window->Label4, "Label4"},             {window->Label5, "Label5"},
            {window->Label6, "Label6"},             {window->Label7, "Label7"},
            {window->Label8, "Label8"},             {window->Label9, "Label9"},
            {window->TxtDefGenre, "TxtDefGenre"},   {window->CmdSort, "CmdSort"},
            {window->CboTop40, "CboTop40"},         {window->Label10, "Label10"},
            {window->CboDayPart, "CboDayPart"},     {window->Label11, "Label11"},
        };
        // As in the tag editor, only unnamed controls get these names, which the failure lines
        // use.
        for (const auto& [control, name] : names)
            if (control->objectName().isEmpty())
                control->setObjectName(name);
        return window;
    }
};

}  // namespace

TEST_F(CatalogueLook, EveryCaptionAndInitialTextFitsItsControl)
{
    Open_Without_Catalogue();
    // The fit check means something only while the song-key box still shows this initial text.
    ASSERT_EQ(window->CboSongKey->currentText(), "Combo1");
    EXPECT_EQ(Misfits(window), "");
    EXPECT_EQ(Outside(window), "");
    EXPECT_EQ(Small_Texts(window), "");
}

TEST_F(CatalogueLook, DropDownListsShowEveryEntryWholeInTheWindowsFont)
{
    Open_Without_Catalogue();
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        SCOPED_TRACE(combo->objectName().toStdString());
        // An empty list has no entry to measure; the last check makes sure the song-key list was
        // one that was measured.
        if (combo->count() == 0)
            continue;
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // The popup must be on screen before its viewport has its real width.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        EXPECT_EQ(list->font().family(), window->font().family());
        EXPECT_EQ(list->font().pointSizeF(), window->font().pointSizeF());
        // The widest entry, as the view sizes its first column, must fit within the visible list
        // area.
        EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
        combo->hidePopup();
    }
    EXPECT_GT(window->CboSongKey->count(), 0);
}

// Loaded values longer than their boxes: each box shows where its value begins.
TEST_F(CatalogueLook, EveryBoxShowsTheBeginningOfItsValue)
{
    // Values that overflow their boxes, in two records that differ only in title, so both moves
    // below load long values.
    const Record longValues = {
        {"Title", "Morning Tide (extended club mix, remastered for radio)"},
        {"Artist", "The Long Named Orchestra and Friends of the Harbour"},
        {"Comments", "Fades out slowly, no cold end"},
        {"Year", "c. 1975 or thereabouts"},
        {"ArtistType", "Contemporary Christian Crossover"},
        {"Race", "Not stated in the liner notes"},
        {"MFGO", "Female with male chorus"},
        {"Tempo", "Medium building to fast"},
        {"SongEnd", "Fade after long ritardando"},
        {"SongKey", "C sharp minor"},
        {"Duration", 235.363537414},
        {"IntroTime", 12.3456789012},
        {"Ovlaptime", 3.14159265358},
        {"PlayTime", 229.863537414},
        {"DayPart", "Morning drive time"},
    };
    Record other = longValues;
    other["Title"] = "Zebra Crossing (the seven minute version)";
    Make_Catalogue({longValues, other});
    Open_Window();
    Recordset& records = window->datPrimaryRS->Recordset();
    for (const char* move : {"first", "next"}) {
        SCOPED_TRACE(move);
        // The first pass loads through MoveFirst, the second through MoveNext, so both ways of
        // filling the boxes are checked.
        if (QString(move) == "first")
            records.MoveFirst();
        else
            records.MoveNext();
        // The duration's start proves that a record was loaded before the boxes are checked.
        ASSERT_TRUE(window->TxtDuration->text().startsWith("235.36")) << window->TxtDuration->text().toStdString();
        QStringList scrolled;
        // Any line edit whose cursor is not at 0 has scrolled away from its value's beginning and
        // is listed.
        for (QLineEdit* box : window->findChildren<QLineEdit*>())
            if (box->cursorPosition() != 0)
                scrolled << box->text();
        EXPECT_EQ(scrolled.join(" | ").toStdString(), "");
    }

    // As a transfer writes it; typing still goes on where the cursor is.
    window->TxtPlayTime->setText("229.863537414123");
    EXPECT_EQ(window->TxtPlayTime->cursorPosition(), 0);
    // Focus needs an active window; the cursor is then put at the end so the typed "45" turns
    // 229.863537414123 into 229.86353741412345.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->TxtPlayTime->setFocus();
    ASSERT_TRUE(window->TxtPlayTime->hasFocus());
    window->TxtPlayTime->end(false);
    QTest::keyClicks(window->TxtPlayTime, "45");
    EXPECT_EQ(window->TxtPlayTime->text().toStdString(), "229.86353741412345");
    EXPECT_EQ(window->TxtPlayTime->cursorPosition(), window->TxtPlayTime->text().size());
}

TEST_F(CatalogueLook, TimeHeadingsStandOverTheirBoxes)
{
    Open_Without_Catalogue();
    const QLabel* label = window->Label9;
    const QString text = label->text();
    const QFontMetricsF metrics(label->font());
    const std::pair<const char*, QLineEdit*> headings[] = {
        {"Duration", window->TxtDuration},
        {"Intro", window->TxtIntroTime},
        {"Overlap", window->TxtOvlapTime},
        {"Playtime", window->TxtPlayTime},
    };
    // The x of the label's text in the window: the label's place plus its contents offset and
    // margin.
    const double origin = label->x() + label->contentsRect().x() + label->margin();
    for (const auto& [heading, box] : headings) {
        SCOPED_TRACE(heading);
        const qsizetype at = text.indexOf(heading);
        ASSERT_GE(at, 0);
        // A heading's left edge is the advance of the text before it, e.g. a heading found at
        // index 10 starts ten characters' width past origin; its whole span must lie within its
        // box.
        const double left = origin + metrics.horizontalAdvance(text.left(at));
        const double right = left + metrics.horizontalAdvance(heading);
        EXPECT_GE(left, box->x());
        EXPECT_LE(right, box->x() + box->width());
    }
}

TEST_F(CatalogueLook, ColouredButtonsShowTheirExactColour)
{
    Open_Without_Catalogue();
    Expect_Face(window->cmdAdd, QColor(192, 255, 192));
    Expect_Face(window->cmdUpdate, QColor(255, 224, 192));
    Expect_Face(window->cmdClose, QColor(192, 255, 255));
    Expect_Face(window->cmdDelete, QColor(255, 192, 192));
}
