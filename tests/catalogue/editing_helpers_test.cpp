/*
 * Tests the window's editing aids. Menu items copy the text selected in the path box into the
 * title, artist or year through the clipboard. The right button alone pops up the pick and genre
 * menus. Set-as-default copies the genre box into the default genre, and stepping through the Top
 * 40 list writes the chosen entry into the comments. Each test builds a catalogue, opens the
 * window, drives its widgets and actions directly, and then checks the fields and the clipboard.
 */
#include "catalogue_window_fixture.h"

#include "forms/clipboard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using EditingHelpers = CatalogueWindowTest;

namespace {
// Selects the first occurrence of `piece` by moving the anchor to its start and the cursor to its
// end. The selection is then set on the box, where the pick commands read it.
void Select_In_Path(QPlainTextEdit* box, const QString& piece)
{
    QTextCursor cursor(box->document());
    const int start = box->toPlainText().indexOf(piece);
    cursor.setPosition(start);
    cursor.setPosition(start + piece.size(), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

// The popup menu that a mouse press over `target` brings up, closed again at once.
QWidget* Popup_After_Press(QWidget* target, Qt::MouseButton button)
{
    QWidget* shown = nullptr;
    // The zero-delay timer runs on the next turn of the event loop. That happens inside a menu's
    // own loop if it blocks, or in processEvents below if it does not. Either way `shown` is set
    // before the function returns, and the menu is closed so the test can go on.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activePopupWidget();
        if (shown)
            shown->close();
    });
    QTest::mousePress(target, button, {}, QPoint(5, 5));
    QTest::mouseRelease(target, button, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    return shown;
}
}  // namespace

TEST_F(EditingHelpers, PickCommandsSendTheSelectedPathTextThroughTheClipboard)
{
    Make_Catalogue({Song("Old title", "Old artist")});
    Open_Window();
    // The emoji lies outside the Basic Multilingual Plane, so QString holds it as two code units.
    // The selection and the copy must keep the pair whole.
    const QString path = QString::fromUtf8("/music/Ana Moura/1998 - Fado 🎸 Lua.mp3");
    window->TxtPathFileName->setPlainText(path);
    struct Case {
        QAction* item;
        QString piece;
        std::function<QString()> target;
    };
    // The fourth and fifth cases show that the piece is copied as it stands. "Moura" goes into the
    // year box even though it is not a number, and " Moura/" keeps its leading space and slash.
    const Case cases[] = {
        {window->mnuSetSong, QString::fromUtf8("Fado 🎸 Lua"),
         [&] { return window->txtFields[0]->text(); }},
        {window->mnuSetArtist, "Ana Moura", [&] { return window->txtFields[1]->text(); }},
        {window->mnuSetDate, "1998", [&] { return window->CboYear->currentText(); }},
        {window->mnuSetDate, "Moura", [&] { return window->CboYear->currentText(); }},
        {window->mnuSetArtist, " Moura/", [&] { return window->txtFields[1]->text(); }},
    };
    for (const Case& c : cases) {
        // The clipboard is filled beforehand, so the check below proves each pick overwrote it.
        Set_Clipboard_Text("put there by another program");
        Select_In_Path(window->TxtPathFileName, c.piece);
        c.item->trigger();
        EXPECT_EQ(c.target(), c.piece);
        EXPECT_EQ(Clipboard_Text(), c.piece);
    }
    // The picks copy from the path box and never change its text.
    EXPECT_EQ(window->TxtPathFileName->toPlainText(), path);
}

TEST_F(EditingHelpers, APickWithNothingSelectedEmptiesItsTarget)
{
    Make_Catalogue({Song("Old title", "Old artist")});
    Open_Window();
    window->TxtPathFileName->setPlainText("/music/song.mp3");
    // No text is selected, so both the title box and the clipboard are emptied.
    window->mnuSetSong->trigger();
    EXPECT_EQ(window->txtFields[0]->text(), "");
    EXPECT_EQ(Clipboard_Text(), "");
}

TEST_F(EditingHelpers, OnlyTheRightButtonPopsUpTheMenus)
{
    Make_Catalogue();
    Open_Window();
    window->TxtPathFileName->setPlainText("/music/Ana Moura/Lua.mp3");
    Select_In_Path(window->TxtPathFileName, "Ana Moura");
    QWidget* pathArea = window->TxtPathFileName->viewport();

    EXPECT_EQ(Popup_After_Press(pathArea, Qt::RightButton), window->mnuPick);
    // A right press must not move the cursor, because the pick commands take the selection that is
    // still there.
    EXPECT_EQ(window->TxtPathFileName->textCursor().selectedText(), "Ana Moura")
        << "the right button keeps the selection";
    EXPECT_EQ(Popup_After_Press(window->TxtDefGenre, Qt::RightButton), window->MnuSelect);
    EXPECT_EQ(Popup_After_Press(pathArea, Qt::LeftButton), nullptr);
    EXPECT_EQ(Popup_After_Press(pathArea, Qt::MiddleButton), nullptr);
    EXPECT_EQ(Popup_After_Press(window->TxtDefGenre, Qt::LeftButton), nullptr);
}

TEST_F(EditingHelpers, SetAsDefaultTakesTheGenreBoxEvenWhenEmpty)
{
    Make_Catalogue();
    Open_Window();
    window->CboArtistType->setEditText("Reggae dub");
    window->MnuSetDefaultGenre->trigger();
    EXPECT_EQ(window->TxtDefGenre->text(), "Reggae dub");
    window->CboArtistType->setEditText("");
    window->MnuSetDefaultGenre->trigger();
    EXPECT_EQ(window->TxtDefGenre->text(), "");
}

TEST_F(EditingHelpers, PickingATop40EntryWritesItIntoTheComments)
{
    Make_Catalogue();
    Open_Window();
    QComboBox* top40 = window->CboTop40;
    window->txtFields[2]->setText("was here");

    // Editing the text of the combo does not count as picking, so the comments stay as they were.
    top40->setEditText("NEW");
    EXPECT_EQ(window->txtFields[2]->text(), "was here") << "typing is not picking";

    QTest::keyClick(top40, Qt::Key_Down);  // on from the entry shown
    // The test expects the list to run item 42 "DOWN", item 43 "NEW", then item 44. Down from
    // "NEW" therefore lands on item 44, and each key step writes the new entry into the comments.
    EXPECT_EQ(window->txtFields[2]->text(), top40->itemText(44)) << "today's date, after NEW";
    top40->setCurrentIndex(42);
    QTest::keyClick(top40, Qt::Key_Down);
    EXPECT_EQ(window->txtFields[2]->text(), "NEW");
    QTest::keyClick(top40, Qt::Key_Up);
    EXPECT_EQ(window->txtFields[2]->text(), "DOWN");
}
