/*
 * Drives the catalogue window through the shared fixture. Each test builds a catalogue file with
 * Make_Catalogue and opens the window with Open_Window. It then acts on the boxes, the buttons and
 * the data control's recordset, and checks three things: what the window shows, what Stored()
 * reads back from the file, and which message boxes the fixture's messages list caught. The window
 * sits in the fixture's guarded pointer, so a test can check that closing deleted it once the
 * deferred deletes are sent. The cases cover layout, tab order, pick-list filling, record order on
 * opening, the wait pointer, unopenable or locked catalogues, and what closing stores.
 */
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "forms/mouse_pointer.h"
#include "store/recordset.h"
#include "pick_list_tables.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Collects each item's text in index order, so a whole list can be compared in one equality; a box
// with no items gives an empty list.
QStringList Entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}
}  // namespace

using CatalogueWindow = CatalogueWindowTest;

// Pins the designed geometry, captions, colours and box limits; the label's expected text is built
// from runs of blanks so its exact spacing is checked.
TEST_F(CatalogueWindow, OpensAtItsPlaceWithTheDesignedControls)
{
    Make_Catalogue();
    Open_Window();
    EXPECT_EQ(window->windowTitle(), "Database");
    EXPECT_EQ(window->geometry(), QRect(74, 23, 539, 264));
    EXPECT_EQ(window->datPrimaryRS->geometry(), QRect(88, 152, 181, 23));
    EXPECT_EQ(window->TxtPathFileName->geometry(), QRect(0, 216, 425, 35));
    EXPECT_EQ(window->cmdAdd->text(), "&Add");
    EXPECT_EQ(window->cmdAdd->palette().color(QPalette::Button), QColor(192, 255, 192));
    EXPECT_EQ(window->cmdDelete->palette().color(QPalette::Button), QColor(255, 192, 192));
    EXPECT_EQ(window->Label9->text(),
              "Duration" + QString(11, ' ') + "Intro" + QString(12, ' ') + "Overlap" +
                  QString(6, ' ') + "Playtime");
    // The first two text boxes take 128 characters and the third takes 32; the cutting tests in
    // the record-command suite rely on these limits.
    EXPECT_EQ(window->txtFields[0]->maxLength(), 128);
    EXPECT_EQ(window->txtFields[1]->maxLength(), 128);
    EXPECT_EQ(window->txtFields[2]->maxLength(), 32);
    EXPECT_TRUE(window->TxtPathFileName->isReadOnly());
    // The genre box is editable, but with NoInsert, pressing Enter never adds typed text to its
    // list.
    EXPECT_TRUE(window->CboArtistType->isEditable());
    EXPECT_EQ(window->CboArtistType->insertPolicy(), QComboBox::NoInsert);
}

TEST_F(CatalogueWindow, FocusStartsAtTheTitleAndFollowsTheDesignedOrder)
{
    Make_Catalogue();
    Open_Window();
    // The window must be active before focusWidget reports the first focus; the wait fails the
    // test instead of walking the tab chain with nothing focused.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window->txtFields[0]);

    const QList<QWidget*> order = {
        window->txtFields[0], window->txtFields[1], window->txtFields[2], window->CboYear,
        window->CboArtistType, window->CboRaceType, window->CboMFGOType, window->CboTempo,
        window->CboSongEnd, window->CboSongKey, window->TxtPathFileName, window->cmdAdd,
        window->cmdRefresh, window->cmdUpdate, window->cmdClose, window->cmdDelete,
        window->TxtPlayTime, window->TxtDuration, window->TxtIntroTime, window->TxtOvlapTime,
        window->TxtDefGenre, window->CmdSort, window->CboTop40, window->CboDayPart};
    // Tab number i must land on order[i]. Tab 24 wraps to order[0] through i % 24, which proves
    // the chain closes back at the title box.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box hands its focus to its line edit.
        while (focus && !order.contains(focus) && focus->parentWidget() != window)
            focus = focus->parentWidget();
        EXPECT_EQ(focus, order[i % order.size()]) << "tab " << i;
    }
}

TEST_F(CatalogueWindow, EveryListIsFilledExactlyOnceAlsoAfterReopening)
{
    Make_Catalogue();
    // Two rounds open, check and close the window on the same catalogue, so a reopening that
    // appended to lists already filled would show doubled counts.
    for (int round = 0; round < 2; ++round) {
        Open_Window();
        // The year and chart lists end at the current day, so these expectations hold only while
        // the window sees the same day as the one built here.
        const QDate today(2003, 7, 4);
        EXPECT_EQ(Entries(window->CboYear), Years_Until(today));
        // The years 1900 through 2003 inclusive make 2003 - 1899 = 104 entries.
        EXPECT_EQ(window->CboYear->count(), 2003 - 1899);
        EXPECT_EQ(Entries(window->CboSongKey), Keys);
        EXPECT_EQ(Entries(window->CboMFGOType), Performer_Types);
        EXPECT_EQ(Entries(window->CboRaceType), Races);
        EXPECT_EQ(Entries(window->CboTop40), Top40_Entries(today));
        // Forty chart places, four moves and one short date make 45 entries.
        EXPECT_EQ(window->CboTop40->count(), 45);
        EXPECT_EQ(Entries(window->CboSongEnd), Song_Ends);
        EXPECT_EQ(Entries(window->CboArtistType), Genres);
        EXPECT_EQ(Entries(window->CboDayPart), Day_Parts);
        EXPECT_EQ(Entries(window->CboTempo), Tempos);
        window->cmdClose->click();
        // Closing only schedules the deletion; sending the deferred deletes lets the guarded
        // pointer turn null before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "closing destroys the window";
    }
}

TEST_F(CatalogueWindow, UnboundBoxesStartEmptyAndKeepTheirTextWhileMoving)
{
    // TxtDefGenre and CboTop40 are bound to no field, so moving to another record replaces the
    // bound title but leaves their typed text alone.
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    Open_Window();
    EXPECT_EQ(window->CboTop40->currentText(), "");
    EXPECT_EQ(window->TxtDefGenre->text(), "");
    window->TxtDefGenre->setText("Rock");
    window->CboTop40->setEditText("UP");
    window->datPrimaryRS->Recordset().MoveFirst();
    EXPECT_EQ(window->txtFields[0]->text(), "Alpha");
    EXPECT_EQ(window->TxtDefGenre->text(), "Rock");
    EXPECT_EQ(window->CboTop40->currentText(), "UP");
}

TEST_F(CatalogueWindow, OpensOnTheRecordWhoseTitleSortsLast)
{
    // Opening lands on the last title in an order that ignores case. Alpha, beta, Gamma puts Gamma
    // third, whereas a plain code-point order would be Gamma, alpha, beta and would end on beta.
    Make_Catalogue({Song("beta", "B"), Song("Gamma", "G"), Song("alpha", "A")});
    Open_Window();
    EXPECT_EQ(window->txtFields[0]->text(), "Gamma");
    EXPECT_EQ(window->txtFields[1]->text(), "G");
    // The caption counts from 1, so the last of three records reads 3, and MoveFirst then reads 1.
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 3");
    window->datPrimaryRS->Recordset().MoveFirst();
    EXPECT_EQ(window->txtFields[0]->text(), "alpha");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 1");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CatalogueWindow, AnEmptyCatalogueShowsRecordZeroAndTheInitialTexts)
{
    // With no rows the caption reads 0, the title box stays empty, no box is raised, and the
    // pointer is back at the default.
    Make_Catalogue();
    Open_Window();
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 0");
    EXPECT_EQ(window->txtFields[0]->text(), "");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
}

TEST_F(CatalogueWindow, RecordsWithTheSameTitleAreBothReachable)
{
    // Both rows share a title, so walking from MoveFirst to EOF_ must visit both. Only the artists
    // tell them apart, and they are expected in the order given to Make_Catalogue.
    Make_Catalogue({Song("Same", "First"), Song("Same", "Second")});
    Open_Window();
    Recordset& records = window->datPrimaryRS->Recordset();
    QStringList artists;
    for (records.MoveFirst(); !records.EOF_(); records.MoveNext())
        artists << window->txtFields[1]->text();
    EXPECT_EQ(artists, (QStringList{"First", "Second"}));
}

TEST_F(CatalogueWindow, NonLatinAndEmojiTextsShowAsStored)
{
    // Greek, Japanese and an emoji outside the basic plane, plus Cyrillic and an accented Latin
    // letter, must come back from the file unchanged.
    const QString title = QString::fromUtf8("Ελληνικά 日本語 🎵");
    const QString artist = QString::fromUtf8("Мария & José");
    Make_Catalogue({Song(title, artist)});
    Open_Window();
    EXPECT_EQ(window->txtFields[0]->text(), title);
    EXPECT_EQ(window->txtFields[1]->text(), artist);
}

TEST_F(CatalogueWindow, TheHourglassShowsOnlyWhileARecordIsLeftInANonEmptyTable)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    Open_Window();
    // A value of -1 shows that Validate never fired; the handler records the pointer shape seen
    // while the move is under way.
    int duringMove = -1;
    QObject listening;  // the closing in TearDown raises Validate too
    QObject::connect(window->datPrimaryRS, &DataControl::Validate, &listening,
                     [&](int, bool&) { duringMove = Mouse_Pointer(); });
    // The window opened on Beta, so MoveFirst leaves a record of a non-empty table; the hourglass
    // must be up during Validate and gone afterwards and after closing.
    window->datPrimaryRS->Recordset().MoveFirst();
    EXPECT_EQ(duringMove, Hourglass_Pointer);
    EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
    window->cmdClose->click();
    EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
}

TEST_F(CatalogueWindow, AnEmptyTableNeverShowsTheHourglass)
{
    Make_Catalogue();
    Open_Window();
    // On an empty table AddNew still raises Validate, but no record is being left, so the pointer
    // must stay at the default.
    int duringMove = -1;
    QObject listening;  // the closing in TearDown raises Validate too
    QObject::connect(window->datPrimaryRS, &DataControl::Validate, &listening,
                     [&](int, bool&) { duringMove = Mouse_Pointer(); });
    window->datPrimaryRS->Recordset().AddNew();
    EXPECT_EQ(duringMove, Default_Pointer);
}

// A catalogue that can't be opened: the window still opens, says which file
// and what is wrong, stays usable for closing, and nothing is created or changed.
TEST_F(CatalogueWindow, AnUnopenableCatalogueIsReportedAndLeftAsItWas)
{
    // Each case puts the catalogue path into a different broken state before running the same
    // opening, commands and closing checks.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"missing file", [](const QString&) {}},
        {"not a catalogue",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("These are not the songs you are looking for.\n");
         }},
        {"no table Main",
         [](const QString& file) { Sql(file).Exec("CREATE TABLE Songs (Title TEXT);"); }},
        {"empty file",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first makes every case start from nothing, so "missing file" really
        // has no file and the other cases write a fresh one.
        QFile::remove(Catalogue());
        c.make(Catalogue());
        // The file's existence, its bytes and the folder listing are captured here so that the end
        // of the loop can compare against them.
        const bool existed = QFile::exists(Catalogue());
        const QByteArray before = Read_All(Catalogue());
        const QStringList filesBefore = folder.names();
        messages.clear();

        Open_Window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // Exactly one box, titled Brindle, must name the catalogue path.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, "Brindle");
        EXPECT_TRUE(messages[0].text.contains(Catalogue())) << messages[0].text.toStdString();
        // No record was bound, so the caption, genre box and key box keep the texts they start
        // with, while the pick lists are filled anyway.
        EXPECT_EQ(window->datPrimaryRS->caption(), " Record number");
        EXPECT_EQ(window->CboArtistType->currentText(), "Genre");
        EXPECT_EQ(window->CboSongKey->currentText(), "Combo1");
        EXPECT_EQ(window->CboYear->count(), 104) << "the lists are filled all the same";

        // Every command stays harmless and says that no catalogue is open.
        window->txtFields[0]->setText("T");
        window->txtFields[1]->setText("A");
        // Each recordset command must answer with exactly one box beginning with this sentence,
        // which names the path again.
        const QString notOpen = "No catalogue is open: " + Catalogue() + " could not be opened.";
        const std::pair<const char*, std::function<void()>> commands[] = {
            {"Update", [&] { window->cmdUpdate->click(); }},
            {"Delete", [&] { window->cmdDelete->click(); }},
            {"first", [&] { Bar_Button(window, "First record")->click(); }},
            {"previous", [&] { Bar_Button(window, "Previous record")->click(); }},
            {"next", [&] { Bar_Button(window, "Next record")->click(); }},
            {"last", [&] { Bar_Button(window, "Last record")->click(); }},
            {"F2", [&] { QTest::keyClick(window->txtFields[0], Qt::Key_F2); }},
            {"Shift+F2", [&] { QTest::keyClick(window->txtFields[0], Qt::Key_F2, Qt::ShiftModifier); }},
            {"Ctrl+F", [&] { QTest::keyClick(window->txtFields[0], Qt::Key_F, Qt::ControlModifier); }},
        };
        // The key presses below reach the window only while it is active, so it is activated
        // first.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(name);
            messages.clear();
            command();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].text.startsWith(notOpen)) << messages[0].text.toStdString();
        }
        // Ctrl+F must not have opened the find box.
        EXPECT_FALSE(window->findBox->isVisible());
        messages.clear();
        // Add, Refresh and Sort raise one box each; only the count of three is checked here,
        // together with the typed title surviving.
        window->cmdAdd->click();
        window->cmdRefresh->click();
        window->CmdSort->click();
        EXPECT_EQ(messages.size(), 3);
        EXPECT_EQ(window->txtFields[0]->text(), "T") << "what was typed stays";

        window->cmdClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(QFile::exists(Catalogue()), existed);
        EXPECT_EQ(Read_All(Catalogue()), before);
        EXPECT_EQ(folder.names(), filesBefore);
    }
}

TEST_F(CatalogueWindow, ShowingAnOpenWindowAgainKeepsItAndItsRecord)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    // Show_Window hands back the window already open instead of building a second one, so the
    // current record and the unbound genre text both survive.
    frmMusicDB* first = Open_Window();
    first->datPrimaryRS->Recordset().MoveFirst();
    first->TxtDefGenre->setText("Pop");
    EXPECT_EQ(frmMusicDB::Show_Window(), first);
    EXPECT_EQ(first->txtFields[0]->text(), "Alpha");
    EXPECT_EQ(first->TxtDefGenre->text(), "Pop");
}

// A failure of the data control's own work reaches the operator in one box.
TEST_F(CatalogueWindow, ADataErrorOfTheBarIsReportedWithTheEngineMessage)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    // The trigger aborts every UPDATE of Main, so saving the edited record fails inside the data
    // control itself.
    Sql(Catalogue()).Exec("CREATE TRIGGER refuse BEFORE UPDATE ON Main "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    Open_Window();
    QPushButton* first = nullptr;
    // The navigation button is found among the bar's children by its accessible name.
    for (QPushButton* button : window->datPrimaryRS->findChildren<QPushButton*>())
        if (button->accessibleName() == "First record")
            first = button;
    ASSERT_NE(first, nullptr);

    window->txtFields[1]->setText("Edited");
    // The window opened on Beta. Moving to the first record first tries to save the edited artist,
    // which the trigger refuses.
    first->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Brindle");
    EXPECT_EQ(messages[0].buttons, MessageButtons::Ok);
    // The box text is the fixed prefix followed by the data control's LastError message, which
    // carries the trigger's own text.
    EXPECT_EQ(messages[0].text,
              "Data error event hit err:" + window->datPrimaryRS->LastError().message);
    EXPECT_TRUE(messages[0].text.contains("refused by the test")) << messages[0].text.toStdString();
    // Stored() lists records by title, so index 1 is Beta, still holding the artist it was made
    // with.
    EXPECT_EQ(Stored()[1]["Artist"], "Someone");
}

TEST_F(CatalogueWindow, ACatalogueLockedByAnotherProgramIsReported)
{
    Make_Catalogue({Song("Alpha")});
    Sql locker(Catalogue());
    // SQLite's exclusive locking mode plus an open exclusive transaction keeps this other
    // connection's lock until the ROLLBACK, so the window's opening fails with a locked error.
    locker.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");
    const QByteArray before = Read_All(Catalogue());
    Open_Window();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(Catalogue())) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("locked")) << messages[0].text.toStdString();
    window->cmdClose->click();
    locker.Exec("ROLLBACK;");
    // Once the lock is dropped, the bytes still match, so neither the failed opening nor the close
    // wrote anything.
    EXPECT_EQ(Read_All(Catalogue()), before);
}

// Closing stores what a move with the bar would store: a transferred record
// or edited boxes; a window left as it was writes nothing.
TEST_F(CatalogueWindow, ClosingStoresATransferredRecordOrEditedBoxes)
{
    // Each case edits a freshly opened window, and both closing paths run against every case,
    // which gives six runs.
    struct Case {
        const char* name;
        std::function<void(frmMusicDB*)> edit;
        QStringList titles, artists;  // the stored records, in title order
        bool writes = true;
    };
    const Case cases[] = {
        {"transferred",
         [](frmMusicDB* w) {
             w->datPrimaryRS->Recordset().AddNew();
             w->txtFields[0]->setText("Morning Tide");
             w->TxtPathFileName->setPlainText("/m/Morning Tide`12.3~4.5.mp3");
             w->TxtDuration->setText("215.2");
         },
         {"Alpha", "Morning Tide"}, {"A", ""}},
        {"edited",
         [](frmMusicDB* w) {
             w->txtFields[1]->setText("Edited");
             w->CboArtistType->setEditText("rock");
         },
         {"Alpha"}, {"Edited"}},
        {"left as it was", [](frmMusicDB*) {}, {"Alpha"}, {"A"}, false},
    };
    // The Close button and a plain close(), as the title-bar box would do it, must store the same
    // things.
    const struct {
        const char* name;
        std::function<void(frmMusicDB*)> close;
    } closings[] = {{"Close button", [](frmMusicDB* w) { w->cmdClose->click(); }},
                    {"close box", [](frmMusicDB* w) { w->close(); }}};
    for (const auto& closing : closings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(closing.name) + ", " + c.name);
            // Each run starts from a new one-record catalogue, so earlier runs leave nothing
            // behind.
            QFile::remove(Catalogue());
            Make_Catalogue({Song("Alpha", "A")});
            Open_Window();
            c.edit(window);
            // The bytes are read after the edit and just before closing, so "left as it was"
            // proves that the close itself writes nothing.
            const QByteArray before = Read_All(Catalogue());
            closing.close(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull());
            EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
            EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
            QStringList titles, artists;
            for (const Record& record : Stored()) {
                titles << record["Title"].toString();
                artists << record["Artist"].toString();
            }
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(artists, c.artists);
            if (!c.writes) {
                EXPECT_EQ(Read_All(Catalogue()), before) << "nothing written";
            }
        }
    }
}

// A store that fails on closing is reported; the window closes all the same.
TEST_F(CatalogueWindow, ClosingWhenTheStoreFailsTellsTheOperatorAndCloses)
{
    // A "transferred" case begins a new record before typing, so the blocked write is an INSERT
    // rather than an UPDATE of Alpha.
    struct Case {
        const char* name;
        const char* blocker;  // SQL of another program, run before closing
        const char* because;  // in the message
        bool transferred;
    };
    // BEGIN IMMEDIATE from another connection holds the write lock, so the window's save fails as
    // locked. The INSERT trigger holds no lock but refuses the new record.
    const Case cases[] = {
        {"another program holds the write lock", "BEGIN IMMEDIATE;", "locked", false},
        {"the file refuses new records",
         "CREATE TRIGGER refuse BEFORE INSERT ON Main "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
         "refused by the test", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Catalogue());
        Make_Catalogue({Song("Alpha", "A")});
        Open_Window();
        if (c.transferred) {
            window->datPrimaryRS->Recordset().AddNew();
            window->txtFields[0]->setText("Morning Tide");
        }
        window->txtFields[1]->setText("Typed");
        const QList<Record> before = Stored();
        messages.clear();
        {
            Sql other(Catalogue());
            other.Exec(c.blocker);
            window->cmdClose->click();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].title, "Brindle");
            EXPECT_TRUE(messages[0].text.startsWith("Data error event hit err:"));
            EXPECT_TRUE(messages[0].text.contains(c.because)) << messages[0].text.toStdString();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull()) << "the close goes on";
            EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
        }
        // Neither the typed artist nor the new record reached the file.
        EXPECT_EQ(Stored(), before);
    }
}
