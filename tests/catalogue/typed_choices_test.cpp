// The operator types into the catalogue window's combo boxes and turns the
// wheel over them, as at the keyboard and mouse; what Update and Add then
// store is read from the real catalogue file.
#include "catalogue_window_fixture.h"
#include "stepped_boxes.h"

#include "catalogue/pick_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// What the operator does: click into the box, type, and leave it with Tab or Enter.
void Type_Into(QComboBox* box, const QString& text, Qt::Key leaveWith = Qt::Key_Tab)
{
    box->setFocus(Qt::MouseFocusReason);
    box->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), leaveWith);
}

// Wheel notches over the drop-down arrow of `target`, delivered as the window
// system delivers them, so the box's focus policy takes part.
void Wheel_Over(QWidget* target, int notches)
{
    QWidget* top = target->window();
    const QPoint local(target->width() - 4, target->height() / 2);
    QWheelEvent wheel(target->mapTo(top, local), target->mapToGlobal(local), {},
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::sendEvent(top->windowHandle(), &wheel);
}

}  // namespace

class TypedChoices : public CatalogueWindowTest {
protected:
    void Open_Active_Window(const QList<Record>& records)
    {
        Make_Catalogue(records);
        Open_Window();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

// Each text is the start of an entry, or an entry in other letters: a
// completing or re-casing box would store the entry instead.
TEST_F(TypedChoices, WhatIsTypedIsShownAndStoredAsTyped)
{
    struct Typed {
        PickBox* frmMusicDB::*box;
        const char* field;
        QString text;
        QVariant stored;
    };
    const Typed typed[] = {
        {&frmMusicDB::CboSongKey, "SongKey", "C", "C"},
        {&frmMusicDB::CboYear, "Year", "197", 197},
        {&frmMusicDB::CboMFGOType, "MFGO", "M", "M"},
        {&frmMusicDB::CboArtistType, "ArtistType", "rock", "rock"},
        {&frmMusicDB::CboRaceType, "Race", "whit", "whit"},
        {&frmMusicDB::CboTempo, "Tempo", "s-s", "s-s"},
        {&frmMusicDB::CboSongEnd, "SongEnd", "COLD", "COLD"},
        {&frmMusicDB::CboDayPart, "DayPart", "4a", "4a"},
    };
    const struct {
        const char* name;
        QPushButton* frmMusicDB::*button;
        int record;  // where the record lands in title order
    } stores[] = {{"Update", &frmMusicDB::cmdUpdate, 0}, {"Add", &frmMusicDB::cmdAdd, 1}};
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        QFile::remove(Catalogue());
        Open_Active_Window({Song("Alpha")});
        window->txtFields[0]->setText("Beta");
        window->txtFields[1]->setText("B");
        for (const Typed& t : typed) {
            Type_Into(window->*t.box, t.text, t.text == "rock" ? Qt::Key_Return : Qt::Key_Tab);
            EXPECT_EQ((window->*t.box)->currentText(), t.text) << t.field;
        }
        (window->*store.button)->click();
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        const QList<Record> stored = Stored();
        ASSERT_EQ(stored.size(), store.record + 1);
        for (const Typed& t : typed) {
            // Add stores no day part.
            const bool addSkips = store.button == &frmMusicDB::cmdAdd && t.field == QString("DayPart");
            EXPECT_EQ(stored[store.record][t.field], addSkips ? QVariant() : t.stored) << t.field;
        }
        Close_Window();
    }
}

TEST_F(TypedChoices, OnlyAPickFromTheTop40ListWritesTheComments)
{
    Open_Active_Window({Song("Alpha")});
    QComboBox* top40 = window->CboTop40;
    window->txtFields[2]->setText("was here");
    for (Qt::Key leaveWith : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}) {
        for (const QString& entry : {QString("NEW"), QString("7"), top40->itemText(44)}) {
            Type_Into(top40, entry, leaveWith);
            EXPECT_EQ(window->txtFields[2]->text(), "was here") << entry.toStdString();
            EXPECT_EQ(top40->currentText(), entry);
        }
    }

    // Picks: from the popup list, and with the arrow keys.
    top40->setFocus();
    top40->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top40->view()->isVisible(); }));
    top40->view()->setCurrentIndex(top40->model()->index(42, 0));
    QTest::keyClick(top40->view(), Qt::Key_Return);
    EXPECT_EQ(window->txtFields[2]->text(), "DOWN");
    QTest::keyClick(top40, Qt::Key_Down);
    EXPECT_EQ(window->txtFields[2]->text(), "NEW");
}

TEST_F(TypedChoices, AWheelOverABoxWithoutTheFocusChangesNothing)
{
    Open_Active_Window({{{"Title", "Alpha"}, {"Artist", "A"}, {"ArtistType", "Rock"}}});
    window->txtFields[2]->setText("was here");
    window->txtFields[1]->setFocus();
    for (QComboBox* box : {window->CboArtistType, window->CboTop40, window->CboYear}) {
        SCOPED_TRACE(box->currentText().toStdString());
        const QString before = box->currentText();
        Wheel_Over(box, 1);
        Wheel_Over(box, -3);
        EXPECT_EQ(box->currentText(), before);
        EXPECT_EQ(QApplication::focusWidget(), window->txtFields[1]) << "the wheel takes no focus";
    }
    EXPECT_EQ(window->txtFields[2]->text(), "was here") << "no pick";
    window->cmdUpdate->click();
    const Record stored = Stored()[0];
    EXPECT_EQ(stored["ArtistType"], "Rock");
    EXPECT_EQ(stored["Race"], "") << "a non-song genre would have forced it";

    // Clicked into, the box follows the wheel as a pick.
    window->CboTop40->setFocus(Qt::MouseFocusReason);
    window->CboTop40->setCurrentIndex(0);
    Wheel_Over(window->CboTop40, 1);
    EXPECT_EQ(window->CboTop40->currentText(), "2");
    EXPECT_EQ(window->txtFields[2]->text(), "2");
}

// The bound boxes get their record's text without their list's position: a
// notch or an arrow key steps from the entry shown, and Update stores it.
TEST_F(TypedChoices, AFocusedBoxStepsFromTheEntryItShows)
{
    Open_Active_Window({Record_Showing_Stepped_Boxes()});
    for (const SteppedBox& s : Stepped_Boxes()) {
        SCOPED_TRACE(s.field);
        PickBox* box = window->*s.box;
        ASSERT_EQ(box->currentText(), s.shown);
        box->setFocus(Qt::MouseFocusReason);
        Wheel_Over(box, 1);
        EXPECT_EQ(box->currentText(), s.afterWheel);
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->currentText(), s.afterKeys);
    }
    window->cmdUpdate->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    const Record stored = Stored()[0];
    for (const SteppedBox& s : Stepped_Boxes())
        EXPECT_EQ(stored[s.field].toString(), s.afterKeys) << s.field;
}
