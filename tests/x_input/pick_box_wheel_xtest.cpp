// The wheel over the catalogue's drop-downs, turned through the X server: the
// box under the pointer is not the one being typed in.
#include "catalogue/catalogue_window_fixture.h"
#include "catalogue/stepped_boxes.h"

#include "catalogue/pick_box.h"
#include "support/x_display.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int Wheel_Wait_Ms = 30000;

// Over the drop-down arrow, where the operator's pointer rests.
QPoint Arrow_Of(QWidget* box)
{
    return {box->width() - 6, box->height() / 2};
}

// Typed after the wheel, a key shows that every wheel event before it has
// been handled: the server delivers input in order.
bool Typed_After(QLineEdit* box, const QString& typed)
{
    return Keys({"x"}) && QTest::qWaitFor([&] { return box->text() == typed + "x"; }, Wheel_Wait_Ms);
}

}  // namespace

class WheelOnX : public CatalogueWindowTest {};

TEST_F(WheelOnX, AWheelOverABoxWithoutTheFocusChangesNothingAndNothingIsStored)
{
    Make_Catalogue({{{"Title", "Alpha"}, {"Race", "White"}, {"MFGO", "NEW"}, {"Comments", "was here"}}});
    Open_Window();
    ASSERT_TRUE(Focus_Window(window));
    QLineEdit* title = window->txtFields[0];
    ASSERT_TRUE(Click(title, {title->width() - 4, title->height() / 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }, Wheel_Wait_Ms));

    QString typed = title->text();
    for (PickBox* box : {window->CboRaceType, window->CboTop40}) {
        SCOPED_TRACE(box == window->CboTop40 ? "Top 40" : "Race");
        const QString before = box->currentText();
        ASSERT_TRUE(Pointer_To(box, Arrow_Of(box)));
        ASSERT_TRUE(Wheel(-1));
        ASSERT_TRUE(Wheel(-2));
        ASSERT_TRUE(Wheel(1));
        ASSERT_TRUE(Typed_After(title, typed));
        typed += "x";
        EXPECT_EQ(box->currentText(), before);
        EXPECT_TRUE(title->hasFocus()) << "the wheel takes no focus";
    }
    EXPECT_EQ(window->txtFields[2]->text(), "was here");
    window->cmdUpdate->click();
    const Record stored = Stored()[0];
    EXPECT_EQ(stored["Race"], "White");
    EXPECT_EQ(stored["MFGO"], "NEW");
    EXPECT_EQ(stored["Comments"], "was here");
}

// Clicked into, the box is the operator's to turn: a notch and the arrow
// keys step from the entry it shows, on every drop-down, and Update stores
// the entry reached.
TEST_F(WheelOnX, AFocusedBoxStepsFromTheEntryItShows)
{
    Make_Catalogue({Record_Showing_Stepped_Boxes()});
    Open_Window();
    ASSERT_TRUE(Focus_Window(window));
    for (const SteppedBox& s : Stepped_Boxes()) {
        SCOPED_TRACE(s.field);
        PickBox* box = window->*s.box;
        ASSERT_EQ(box->currentText(), s.shown);
        ASSERT_TRUE(Click(box, {box->width() / 3, box->height() / 2}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, Wheel_Wait_Ms));
        ASSERT_TRUE(Wheel(-1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentText() == s.afterWheel; }, Wheel_Wait_Ms))
            << box->currentText().toStdString();
        ASSERT_TRUE(Keys({"Up", "Up"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentText() == s.afterKeys; }, Wheel_Wait_Ms))
            << box->currentText().toStdString();
    }
    window->cmdUpdate->click();
    const Record stored = Stored()[0];
    for (const SteppedBox& s : Stepped_Boxes())
        EXPECT_EQ(stored[s.field].toString(), s.afterKeys) << s.field;
}
