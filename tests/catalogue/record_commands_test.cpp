/*
 * Runs the catalogue window's Add, Update, Delete, Refresh and Sort buttons against a catalogue
 * made by the shared fixture. Each test then reads the file back with Stored() and checks the
 * boxes, the caption and the message boxes the fixture caught. Every test is parameterised and
 * instantiated once per engine in Both_Engines, so the same expectations must hold on each;
 * Server() tells a test which engine it runs on where the SQL must differ. Fill_Song and
 * Clear_Choices only set boxes; nothing is stored until a button is clicked.
 */
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "forms/mouse_pointer.h"
#include "store/recordset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using RecordCommands = CatalogueWindowTest;

namespace {
// Boxes that hold what the operator filled in for a new song.
void Fill_Song(frmMusicDB* window, const QString& title, const QString& artist)
{
    window->txtFields[0]->setText(title);
    window->txtFields[1]->setText(artist);
}

// Empties every choice box, every time box and the path, so Add must supply its own fallbacks
// instead of using what the window showed.
void Clear_Choices(frmMusicDB* window)
{
    for (QComboBox* box : {window->CboYear, window->CboArtistType, window->CboRaceType,
                           window->CboMFGOType, window->CboTempo, window->CboSongEnd,
                           window->CboSongKey, window->CboDayPart})
        box->setEditText("");
    for (QLineEdit* box : {window->txtFields[2], window->TxtDuration, window->TxtIntroTime,
                           window->TxtOvlapTime, window->TxtPlayTime})
        box->clear();
    window->TxtPathFileName->clear();
}
}  // namespace

TEST_P(RecordCommands, AddRefusesAnEmptyTitleOrArtist)
{
    Make_Catalogue({Song("Kept")});
    Open_Window();
    struct Case {
        const char* title;
        const char* artist;
    };
    // An empty title, an empty artist or both get the same refusal box. The catalogue keeps its
    // one record, and fieldsNOTOK is back at 0 after each refusal.
    for (const Case& c : {Case{"", "Artist"}, Case{"Title", ""}, Case{"", ""}}) {
        messages.clear();
        Fill_Song(window, c.title, c.artist);
        window->cmdAdd->click();
        ASSERT_EQ(messages.size(), 1) << c.title << '/' << c.artist;
        EXPECT_EQ(messages[0].text, "MISSING DATA");
        EXPECT_EQ(messages[0].title, "Brindle");
        EXPECT_EQ(messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(window->fieldsNOTOK, 0);
    }
    EXPECT_EQ(Stored().size(), 1);
}

TEST_P(RecordCommands, AddOfBlanksPassesTheCheck)
{
    Make_Catalogue();
    Open_Window();
    // A single blank is not empty, so the check passes and the blank is stored as the title.
    Fill_Song(window, " ", " ");
    window->cmdAdd->click();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Title"], " ");
}

TEST_P(RecordCommands, AddWithEveryChoiceEmptyStoresTheFallbacks)
{
    Make_Catalogue();
    Open_Window();
    Clear_Choices(window);
    Fill_Song(window, "Morning Tide", "The Gulls");
    window->cmdAdd->click();
    EXPECT_TRUE(messages.isEmpty());
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 1);
    const Record& r = stored[0];
    EXPECT_EQ(r["Title"], "Morning Tide");
    EXPECT_EQ(r["Artist"], "The Gulls");
    // With the year box empty, the current year is stored as a number, whereas a typed year is
    // stored as text, as the next test shows.
    EXPECT_EQ(r["Year"], 2003LL) << "the current year, as a number";
    EXPECT_EQ(r["Tempo"], "M-M");
    EXPECT_EQ(r["SongEnd"], "Fade");
    EXPECT_EQ(r["MFGO"], "Group");
    EXPECT_EQ(r["Race"], "White");
    EXPECT_EQ(r["ArtistType"], "");
    EXPECT_EQ(r["SongKey"], "");
    EXPECT_EQ(r["Comments"], "");
    for (const char* time : {"Duration", "IntroTime", "Ovlaptime", "PlayTime"})
        EXPECT_EQ(r[time].toDouble(), 0.0) << time;
    // An invalid variant means the DayPart column was left NULL.
    EXPECT_FALSE(r["DayPart"].isValid()) << "Add writes no day part";
    // The window now shows the stored record.
    EXPECT_EQ(window->txtFields[0]->text(), "Morning Tide");
    EXPECT_EQ(window->CboYear->currentText(), "2003");
    // After adding, the window moves onto the only record, so the caption reads 1.
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 1");
}

TEST_P(RecordCommands, AddStoresTheBoxesAsTheyStandWithTimesInSeconds)
{
    Make_Catalogue();
    Open_Window();
    Clear_Choices(window);
    Fill_Song(window, "Morning Tide", "The Gulls");
    window->txtFields[2]->setText("NEW");
    // Typed text is stored as typed, even a year that is not plainly a number.
    window->CboYear->setEditText("c. 1975");
    window->CboArtistType->setEditText("Jazz");
    window->CboTempo->setEditText("S-F");
    window->CboSongEnd->setEditText("Cold");
    window->CboMFGOType->setEditText("Female");
    window->CboRaceType->setEditText("Latino");
    window->CboSongKey->setEditText("F#");
    // Minute forms are turned into seconds: 3:35.3 becomes 3 × 60 + 35.3 = 215.3, and 1:05.3
    // becomes 65.3. Plain seconds such as 12.3 and 206.9653 pass through unchanged.
    window->TxtDuration->setText("3:35.3");
    window->TxtIntroTime->setText("12.3");
    window->TxtOvlapTime->setText("1:05.3");
    window->TxtPlayTime->setText("206.9653");
    window->TxtPathFileName->setPlainText("/songs/Morning Tide`12.3~65.3.mp3");
    window->cmdAdd->click();
    ASSERT_EQ(Stored().size(), 1);
    const Record r = Stored()[0];
    EXPECT_EQ(r["Comments"], "NEW");
    EXPECT_EQ(r["Year"], "c. 1975");
    EXPECT_EQ(r["ArtistType"], "Jazz");
    EXPECT_EQ(r["Tempo"], "S-F");
    EXPECT_EQ(r["SongEnd"], "Cold");
    EXPECT_EQ(r["MFGO"], "Female");
    EXPECT_EQ(r["Race"], "Latino");
    EXPECT_EQ(r["SongKey"], "F#");
    EXPECT_DOUBLE_EQ(r["Duration"].toDouble(), 215.3);
    EXPECT_DOUBLE_EQ(r["IntroTime"].toDouble(), 12.3);
    EXPECT_DOUBLE_EQ(r["Ovlaptime"].toDouble(), 65.3);
    EXPECT_DOUBLE_EQ(r["PlayTime"].toDouble(), 206.9653);
    EXPECT_EQ(r["PathFilename"], "/songs/Morning Tide`12.3~65.3.mp3");
}

TEST_P(RecordCommands, AddAppliesTheDefaultGenre)
{
    Make_Catalogue();
    Open_Window();
    Fill_Song(window, "T", "A");
    window->CboArtistType->setEditText("Jazz");
    // The default genre overrides the genre box on Add and stays in its own box for the next song.
    window->TxtDefGenre->setText("Rock");
    window->cmdAdd->click();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["ArtistType"], "Rock");
    EXPECT_EQ(window->TxtDefGenre->text(), "Rock");
}

TEST_P(RecordCommands, AddShowsTheRecordWhoseTitleSortsLast)
{
    // Apple, Mango and Zebra sort with Zebra last, so after adding Apple the window shows Zebra as
    // record 3.
    Make_Catalogue({Song("Mango"), Song("Zebra")});
    Open_Window();
    Fill_Song(window, "Apple", "A");
    window->cmdAdd->click();
    EXPECT_EQ(Stored().size(), 3);
    EXPECT_EQ(window->txtFields[0]->text(), "Zebra");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 3");
}

TEST_P(RecordCommands, TextTypedBeyondABoxLimitIsCutThere)
{
    Make_Catalogue();
    Open_Window();
    Clear_Choices(window);
    window->txtFields[0]->clear();
    // Typing 130 and 40 characters stops at the 128 and 32 limits, and Add stores the cut texts.
    QTest::keyClicks(window->txtFields[0], QString(130, 'T'));
    window->txtFields[1]->setText("A");
    QTest::keyClicks(window->txtFields[2], QString(40, 'c'));
    EXPECT_EQ(window->txtFields[0]->text().size(), 128);
    EXPECT_EQ(window->txtFields[2]->text().size(), 32);
    window->cmdAdd->click();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Title"], QString(128, 'T'));
    EXPECT_EQ(Stored()[0]["Comments"], QString(32, 'c'));
}

TEST_P(RecordCommands, AnEmojiAtTheLimitIsLeftOutWholeNeverHalved)
{
    Make_Catalogue();
    Open_Window();
    const QString emoji = QString::fromUtf8("🎵");
    window->txtFields[0]->clear();
    // The emoji takes two UTF-16 units. In the title, 127 + 2 = 129 exceeds 128, so the emoji is
    // refused whole. In the artist, 126 + 2 = 128 fits one emoji and the second is dropped.
    QTest::keyClicks(window->txtFields[0], QString(127, 'T'));
    window->txtFields[0]->insert(emoji);
    window->txtFields[1]->setText(QString(126, 'A') + emoji + emoji);
    EXPECT_EQ(window->txtFields[0]->text(), QString(127, 'T'));
    EXPECT_EQ(window->txtFields[1]->text(), QString(126, 'A') + emoji);
    window->cmdAdd->click();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Title"], QString(127, 'T'));
    EXPECT_EQ(Stored()[0]["Artist"], QString(126, 'A') + emoji);
}

TEST_P(RecordCommands, NonLatinAndEmojiTextsAreStoredUnchanged)
{
    Make_Catalogue();
    Open_Window();
    const QString title = QString::fromUtf8("Ελληνικά 日本語 🎵");
    const QString artist = QString::fromUtf8("Мария & José");
    Fill_Song(window, title, artist);
    window->txtFields[2]->setText(QString::fromUtf8("😀😀"));
    window->cmdAdd->click();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Title"], title);
    EXPECT_EQ(Stored()[0]["Artist"], artist);
    EXPECT_EQ(Stored()[0]["Comments"], QString::fromUtf8("😀😀"));
}

// A failing Add tells the operator, stores nothing, and the window goes on.
TEST_P(RecordCommands, AFailingAddIsReportedAndStoresNothing)
{
    Make_Catalogue({Song("Kept")});
    // The Server() branch writes the trigger in PostgreSQL's plpgsql form; both versions abort
    // every insert into Main with the same text.
    Sql(Catalogue()).Exec(Server() ? "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$$ BEGIN RAISE EXCEPTION 'the disk refused'; END $$; "
                                     "CREATE TRIGGER refuse BEFORE INSERT ON Main "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse();"
                                   : "CREATE TRIGGER refuse BEFORE INSERT ON Main "
                                     "BEGIN SELECT RAISE(ABORT, 'the disk refused'); END;");
    Open_Window();
    Fill_Song(window, "New", "A");
    window->cmdAdd->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("not added")) << messages[0].text.toStdString();
    EXPECT_EQ(Stored().size(), 1);

    // The trigger is dropped without touching the window, which shows that the failed Add left the
    // window able to add; the box count stays at one.
    Sql(Catalogue()).Exec(Server() ? "DROP TRIGGER refuse ON Main;" : "DROP TRIGGER refuse;");
    window->cmdAdd->click();
    EXPECT_EQ(Stored().size(), 2) << "the next Add works";
    EXPECT_EQ(messages.size(), 1);
}

TEST_P(RecordCommands, UpdateStoresTheBoxesIntoTheCurrentRecord)
{
    Make_Catalogue({Song("Alpha", "First"), Song("Beta", "Second")});
    Open_Window();
    window->datPrimaryRS->Recordset().MoveFirst();
    window->txtFields[1]->setText("Changed");
    // Update, unlike Add, writes the day part; the other record must stay as it was.
    window->CboDayPart->setEditText("3");
    window->txtFields[2]->clear();
    window->cmdUpdate->click();
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]["Artist"], "Changed");
    EXPECT_EQ(stored[0]["DayPart"].toString(), "3");
    EXPECT_EQ(stored[1]["Artist"], "Second");
    EXPECT_EQ(window->txtFields[0]->text(), "Alpha");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(RecordCommands, UpdateOfANonSongItemStoresTheNonSongValues)
{
    // A genre starting with an asterisk marks a non-song item. Update overwrites its race,
    // performer type, year and tempo with fixed values and shows them in the boxes.
    Record spot = Song("Car Wash Spot", "Studio");
    spot["ArtistType"] = "*SPOT*";
    spot["Race"] = "Black";
    spot["MFGO"] = "Male";
    spot["Year"] = "1999";
    spot["Tempo"] = "F-F";
    Make_Catalogue({spot});
    Open_Window();
    window->cmdUpdate->click();
    const Record r = Stored()[0];
    EXPECT_EQ(r["Race"], "None");
    EXPECT_EQ(r["MFGO"], "Other");
    EXPECT_EQ(r["Year"].toString(), "2003");
    EXPECT_EQ(r["Tempo"], "M-M");
    EXPECT_EQ(window->CboRaceType->currentText(), "None");
}

TEST_P(RecordCommands, UpdateAppliesTheDefaultGenreBeforeTheNonSongRule)
{
    Make_Catalogue({Song("Weather at Six")});
    Open_Window();
    // The default genre turns this song into a non-song item before that rule runs, so the race
    // becomes None.
    window->TxtDefGenre->setText("*WEATHER*");
    window->cmdUpdate->click();
    const Record r = Stored()[0];
    EXPECT_EQ(r["ArtistType"], "*WEATHER*");
    EXPECT_EQ(r["Race"], "None");
}

// What the transfer from the tag editor does, then Update.
TEST_P(RecordCommands, UpdateAfterANewRecordIsBegunStoresItAndShowsIt)
{
    Make_Catalogue({Song("Alpha"), Song("Zulu")});
    Open_Window();
    // AddNew starts a blank record; Update stores it, and the window lands on it as the second of
    // Alpha, Middle, Zulu.
    window->datPrimaryRS->Recordset().AddNew();
    EXPECT_EQ(window->txtFields[0]->text(), "");
    window->TxtDuration->setText("215.2653");
    window->TxtOvlapTime->setText("8.3");
    window->TxtPathFileName->setPlainText("/songs/Middle`1.5~8.3.mp3");
    window->txtFields[0]->setText("Middle");
    window->cmdUpdate->click();
    const QList<Record> stored = Stored();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1]["Title"], "Middle");
    EXPECT_DOUBLE_EQ(stored[1]["Duration"].toDouble(), 215.2653);
    EXPECT_EQ(stored[1]["PathFilename"], "/songs/Middle`1.5~8.3.mp3");
    EXPECT_EQ(window->txtFields[0]->text(), "Middle");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 2");
}

TEST_P(RecordCommands, UpdateWithNoRecordCurrentChangesNothing)
{
    Make_Catalogue();
    Open_Window();
    // With an empty table no record is current, so Update stores nothing and raises no box.
    window->txtFields[0]->setText("Nothing to store into");
    window->cmdUpdate->click();
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(RecordCommands, DeleteAnsweredNoOrCancelChangesNothing)
{
    Make_Catalogue({Song("Alpha"), Song("Beta")});
    Open_Window();
    // Any answer but Yes leaves both records in place and keeps Beta, the record opened on, in
    // view.
    for (MessageAnswer notYes : {MessageAnswer::No, MessageAnswer::Cancel}) {
        answer = notYes;
        messages.clear();
        window->cmdDelete->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, "Are You SURE you want to Delete this Record?");
        EXPECT_EQ(messages[0].title, "Delete Record?");
        EXPECT_EQ(messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(Stored().size(), 2);
        EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    }
}

TEST_P(RecordCommands, DeleteMovesToTheNextRecord)
{
    Make_Catalogue({Song("Alpha"), Song("Beta"), Song("Gamma")});
    Open_Window();
    // Deleting Alpha shows the next record, Beta.
    window->datPrimaryRS->Recordset().MoveFirst();
    window->cmdDelete->click();
    ASSERT_EQ(Stored().size(), 2);
    EXPECT_EQ(Stored()[0]["Title"], "Beta");
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
}

TEST_P(RecordCommands, DeleteOfTheLastRecordShowsTheNewLast)
{
    Make_Catalogue({Song("Alpha"), Song("Beta"), Song("Gamma")});
    Open_Window();
    // Deleting Gamma, the last record, leaves Beta as the new last record, record 2.
    window->cmdDelete->click();
    ASSERT_EQ(Stored().size(), 2);
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 2");
}

TEST_P(RecordCommands, DeleteOfTheOnlyRecordEmptiesTheTable)
{
    Make_Catalogue({Song("Only")});
    Open_Window();
    window->cmdDelete->click();
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 0");
    EXPECT_EQ(Mouse_Pointer(), Default_Pointer);
    // The single box is the delete confirmation; a second Delete on the now empty table raises one
    // more box.
    EXPECT_EQ(messages.size(), 1) << "the failing moves are skipped quietly";
    window->cmdDelete->click();
    EXPECT_EQ(messages.size(), 2);
}

TEST_P(RecordCommands, RefreshShowsRecordsStoredElsewhereAndMovesToTheLast)
{
    Make_Catalogue({Song("Beta")});
    Open_Window();
    // The row is written through another connection, so only Refresh reading the table again can
    // show it.
    Sql(Catalogue()).Insert(Song("Omega"));
    window->cmdRefresh->click();
    EXPECT_EQ(window->txtFields[0]->text(), "Omega");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 2");
}

TEST_P(RecordCommands, RefreshDropsANewRecordNotYetStored)
{
    Make_Catalogue({Song("Beta")});
    Open_Window();
    window->datPrimaryRS->Recordset().AddNew();
    window->txtFields[0]->setText("Dropped");
    // Refresh discards the begun record and returns to Beta without storing anything.
    window->cmdRefresh->click();
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    EXPECT_EQ(Stored().size(), 1);
}

TEST_P(RecordCommands, SortShowsTheFirstRecordByTitle)
{
    // Sort puts Alpha, beta, Gamma in title order and moves to the first of them.
    Make_Catalogue({Song("beta"), Song("Alpha"), Song("Gamma")});
    Open_Window();
    window->CmdSort->click();
    EXPECT_EQ(window->txtFields[0]->text(), "Alpha");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 1");
}

TEST_P(RecordCommands, RefreshAndSortOnAnEmptyTableMakeNoMove)
{
    Make_Catalogue();
    Open_Window();
    window->cmdRefresh->click();
    window->CmdSort->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 0");
}

TEST_P(RecordCommands, SortWithoutTheTitleIndexIsReportedAndChangesNothing)
{
    Make_Catalogue({Song("Beta"), Song("Alpha")});
    // Without the Title index, Sort reports "not sorted" and leaves the current record and the
    // rows as they were.
    Sql(Catalogue()).Exec("DROP INDEX Title;");
    Open_Window();
    window->CmdSort->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("not sorted")) << messages[0].text.toStdString();
    EXPECT_EQ(window->txtFields[0]->text(), "Beta");
    EXPECT_EQ(Stored().size(), 2);
}

TEST_P(RecordCommands, AFailingRefreshIsReportedAndTheWindowGoesOn)
{
    Make_Catalogue({Song("Beta")});
    Open_Window();
    // Renaming Main makes Refresh's re-read fail; the Close click after the box shows that the
    // window still responds.
    Sql(Catalogue()).Exec("ALTER TABLE Main RENAME TO Gone;");
    window->cmdRefresh->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("not read again")) << messages[0].text.toStdString();
    window->cmdClose->click();
}

// Runs every test once for each engine in Both_Engines and names each run with Engine_Name.
INSTANTIATE_TEST_SUITE_P(, RecordCommands, Both_Engines, Engine_Name);
