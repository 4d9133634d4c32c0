// Renames by the tag editor that the catalogue's records follow: a real
// catalogue file, real song files in a temporary folder, a scripted player.
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "store/recordset.h"
#include "catalogue/missing_file.h"
#include "tag_editor/frm_first.h"
#include "tag_editor/rename_follow.h"

#include "support/fake_player.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The title, then the INTRO mark after "`" and the END mark after "~", in seconds; the catalogue's
// times are read from these marks.
const QString Loaded = "Morning Tide`12.3~4.5.mp3";
const QString Renamed = "Morning Tide`10.0~5.5.mp3";  // INTRO at 10 s, END 5.5 s before the end

// Each test gets a temporary song folder, a scripted player and a tag editor driven by that
// player, on top of the catalogue and window that the base fixture provides.
class FollowRename : public CatalogueWindowTest {
protected:
    TestFolder songs;
    FakePlayer player;
    std::unique_ptr<FrmFirst> editor;

    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        editor = std::make_unique<FrmFirst>(player);
        // With the timer stopped, a tick (and so any rename) runs only where a test calls
        // Timer1_Timer, so the rename happens at a known step.
        editor->Timer1->stop();
    }

    QString Song(const QString& name) const { return songs.file(name); }

    // A record of the song as a transfer and Update leave it.
    Record Song_Record(const QString& title, const QString& file) const
    {
        // These times differ from the marks in Loaded (11 against 12.3, 4 against 4.5), so a test
        // can tell whether a rename wrote times; PlayTime 196 is Duration 200 minus Ovlaptime 4.
        return {{"Title", title},      {"Artist", "Someone"}, {"Duration", 200.0}, {"IntroTime", 11.0},
                {"Ovlaptime", 4.0},    {"PlayTime", 196.0},   {"PathFilename", file}};
    }

    // Writes the song, shows its folder in the editor's lists and double-clicks it as an operator
    // would; the player then reports a length of 200 s, the length the expected times below are
    // worked from.
    void Load(const QString& name)
    {
        songs.write(name, "tune");
        editor->Dir1->setPath(songs.path());
        editor->File1->Refresh();
        editor->File1->select(name);
        editor->File1_dBLClick();
        player.becomeReady(200);
    }

    // One tick with the player playing at this position, so the editor reads the position as it
    // would during playback.
    void Play_To(double position)
    {
        player.playState = MediaPlayer::Playing;
        player.position = position;
        editor->Timer1_Timer();
    }

    // INTRO at 10 s, END at 5.5 s before the end, stop: the tick renames.
    void Mark_New_Times_And_Stop()
    {
        // END at 194.5 of a 200 s song is 5.5 s before the end, the "~5.5" in Renamed; the tick
        // after the stop does the rename.
        Play_To(10);
        editor->CmdSetIntroTime_Click();
        Play_To(194.5);
        editor->CmdSetEndTime_Click();
        player.playState = MediaPlayer::Stopped;
        editor->Timer1_Timer();
    }

    // Returns the first stored record with this title; when none has it, the test fails and an
    // empty record comes back, so the checks that follow fail too.
    Record Stored_Of(const QString& title)
    {
        for (const Record& record : Stored())
            if (record["Title"] == title)
                return record;
        ADD_FAILURE() << "no record " << title.toStdString();
        return {};
    }
};

}  // namespace

TEST(RenamedFileRule, TimesFollowOnlyWhenTheMarksChangeByValue)
{
    // length is the song's length, or nullopt when unknown; times tells whether the rename should
    // carry times at all.
    const struct {
        const char* to;
        std::optional<double> length;
        bool times;
        const char* intro;
        const char* ovlap;
        std::optional<QString> play;
    } cases[] = {
        {"/s/Evening Tide`12.30~4.5.mp3", 200, false, "", "", {}},  // only the title changed
        {"/s/Morning Tide`10~5.5.mp3", 200, true, "10", "5.5", "194.5"},
        {"/s/Morning Tide`12.3~105.mp3", 215.2653, true, "12.3", "105", "110.2653"},
        {"/s/Morning Tide~4.5.mp3", 200, true, "0", "4.5", "195.5"},  // the intro mark dropped
        {"/s/Morning Tide`10~4.5.mp3", std::nullopt, true, "10", "4.5", std::nullopt},
        {"/s/Morning Tide`10~4.5.mp3", 0, true, "10", "4.5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // Worked: "`12.3~105" with length 215.2653 gives intro "12.3", ovlap "105" and play
        // 215.2653 - 105 = 110.2653; a dropped intro mark gives "0"; with no length or length 0
        // the intro and ovlap still follow but play stays empty. "12.30" equals 12.3 by value, so
        // a title-only change brings no times.
        const RenamedFile rename = Renamed_File("/s/Morning Tide`12.3~4.5.mp3", c.to, c.length);
        EXPECT_EQ(rename.oldFile, "/s/Morning Tide`12.3~4.5.mp3");
        EXPECT_EQ(rename.newFile, c.to);
        ASSERT_EQ(rename.times.has_value(), c.times);
        // Without times there are no time fields to check.
        if (!c.times)
            continue;
        EXPECT_EQ(rename.times->introTime, c.intro);
        EXPECT_EQ(rename.times->ovlapTime, c.ovlap);
        EXPECT_EQ(rename.times->playTime, c.play);
    }
}

// Records are matched on the whole path: both copies naming the loaded file follow it, while the
// same name in another folder and a different song keep their values.
TEST_F(FollowRename, RecordsOfTheOldNameTakeTheNewNameAndTimes)
{
    const QString renamed = Song(Renamed);
    Make_Catalogue({Song_Record("Copy One", Song(Loaded)), Song_Record("Copy Two", Song(Loaded)),
                    Song_Record("Other Song", Song("Other Song.mp3")),
                    Song_Record("Same Name Elsewhere", "/elsewhere/" + Loaded)});
    Load(Loaded);
    Mark_New_Times_And_Stop();

    EXPECT_EQ(songs.names(), QStringList{Renamed});
    EXPECT_EQ(editor->Label3->text(), "DONE!");
    // No tooltip: the catalogue took the new name without trouble, unlike the locked case below.
    EXPECT_EQ(editor->Label3->toolTip(), "");
    for (const char* title : {"Copy One", "Copy Two"}) {
        SCOPED_TRACE(title);
        const Record record = Stored_Of(title);
        EXPECT_EQ(record["PathFilename"], renamed);
        EXPECT_EQ(record["IntroTime"], 10.0);
        EXPECT_EQ(record["Ovlaptime"], 5.5);
        EXPECT_EQ(record["PlayTime"], 194.5);
        // Only the path and the three times change; Duration and Artist stay as stored.
        EXPECT_EQ(record["Duration"], 200.0);
        EXPECT_EQ(record["Artist"], "Someone");
    }
    EXPECT_EQ(Stored_Of("Other Song")["PathFilename"], Song("Other Song.mp3"));
    EXPECT_EQ(Stored_Of("Other Song")["IntroTime"], 11.0);
    EXPECT_EQ(Stored_Of("Same Name Elsewhere")["PathFilename"], "/elsewhere/" + Loaded);
}

// The title changes and INTRO is set again at its old value, so the file is renamed but the marks
// are unchanged by value: the path follows while the times stay 11, 4 and 196.
TEST_F(FollowRename, UnchangedMarksKeepTheRecordsTimes)
{
    Make_Catalogue({Song_Record("Morning Tide", Song(Loaded))});
    Load(Loaded);
    editor->TxtSongTitle_GotFocus();
    editor->TxtSongTitle->setPlainText("Evening Tide");
    Play_To(12.3);
    editor->CmdSetIntroTime_Click();
    player.playState = MediaPlayer::Stopped;
    editor->Timer1_Timer();

    ASSERT_EQ(songs.names(), QStringList{"Evening Tide`12.3~4.5.mp3"});
    const Record record = Stored_Of("Morning Tide");
    EXPECT_EQ(record["PathFilename"], Song("Evening Tide`12.3~4.5.mp3"));
    EXPECT_EQ(record["IntroTime"], 11.0);
    EXPECT_EQ(record["Ovlaptime"], 4.0);
    EXPECT_EQ(record["PlayTime"], 196.0);
}

TEST_F(FollowRename, AnOpenWindowShowsTheRecordAsItNowIs)
{
    Make_Catalogue({Song_Record("Morning Tide", Song(Loaded))});
    Load(Loaded);
    Open_Window();
    ASSERT_EQ(window->TxtPathFileName->toPlainText(), Song(Loaded));
    Mark_New_Times_And_Stop();

    EXPECT_EQ(window->TxtPathFileName->toPlainText(), Song(Renamed));
    EXPECT_EQ(window->TxtIntroTime->text(), "10");
    EXPECT_EQ(window->TxtOvlapTime->text(), "5.5");
    EXPECT_EQ(window->TxtPlayTime->text(), "194.5");
    EXPECT_EQ(window->TxtPathFileName->toolTip(), "") << "the new file is there";
    // The window stays on the record it showed while its fields are refreshed.
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 1");

    // Nothing counts as edited: closing stores nothing over another's write.
    Sql(Catalogue()).Exec("UPDATE Main SET Artist = 'Other'");
    // Artist still "Other" after the close shows the refresh left no field marked as edited.
    Close_Window();
    EXPECT_EQ(Stored_Of("Morning Tide")["Artist"], "Other");
    EXPECT_TRUE(messages.isEmpty());
}

// Fields the operator typed keep their text, the others take the new values; the store holds intro
// 10 until Update writes 7 over it, keeping 5.5 and 194.5.
TEST_F(FollowRename, UnsavedEditsStayAndUpdateStoresThemOverTheNewValues)
{
    Make_Catalogue({Song_Record("Morning Tide", Song(Loaded))});
    Load(Loaded);
    Open_Window();
    window->txtFields[1]->setText("Typed Artist");
    window->TxtIntroTime->setText("7");
    Mark_New_Times_And_Stop();

    EXPECT_EQ(window->txtFields[1]->text(), "Typed Artist");
    EXPECT_EQ(window->TxtIntroTime->text(), "7");
    EXPECT_EQ(window->TxtOvlapTime->text(), "5.5");
    EXPECT_EQ(window->TxtPathFileName->toPlainText(), Song(Renamed));
    EXPECT_EQ(Stored_Of("Morning Tide")["IntroTime"], 10.0);

    QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
    const Record record = Stored_Of("Morning Tide");
    EXPECT_EQ(record["Artist"], "Typed Artist");
    EXPECT_EQ(record["IntroTime"], 7.0);
    EXPECT_EQ(record["Ovlaptime"], 5.5);
    EXPECT_EQ(record["PlayTime"], 194.5);
    EXPECT_EQ(record["PathFilename"], Song(Renamed));
    EXPECT_TRUE(messages.isEmpty());
}

// A window on another record keeps its typed text and is not read again: the Comments written to
// Zebra do not show.
TEST_F(FollowRename, AWindowOnAnotherRecordOrANewOneIsLeftAlone)
{
    Make_Catalogue({Song_Record("Morning Tide", Song(Loaded)), Song_Record("Zebra", Song("Zebra.mp3"))});
    Load(Loaded);
    Open_Window();
    ASSERT_EQ(window->txtFields[0]->text(), "Zebra");
    window->txtFields[1]->setText("Typed");
    Sql(Catalogue()).Exec("UPDATE Main SET Comments = 'Other' WHERE Title = 'Zebra'");
    Mark_New_Times_And_Stop();
    EXPECT_EQ(window->txtFields[0]->text(), "Zebra");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    EXPECT_EQ(window->txtFields[2]->text(), "") << "the record shown was not read again";
    EXPECT_EQ(Stored_Of("Morning Tide")["PathFilename"], Song(Renamed));

    // A new record pending over the followed one stays pending, as typed.
    Recordset& records = window->datPrimaryRS->Recordset();
    records.MoveFirst();
    ASSERT_EQ(window->txtFields[0]->text(), "Morning Tide");
    records.AddNew();
    window->txtFields[0]->setText("New Song");
    // The second rename starts from the already renamed file, so the record now naming it follows
    // again, to an INTRO of 20, while the pending new record is left as typed.
    Load(Renamed);
    Play_To(20);
    editor->CmdSetIntroTime_Click();
    player.playState = MediaPlayer::Stopped;
    editor->Timer1_Timer();
    ASSERT_EQ(Stored_Of("Morning Tide")["PathFilename"], Song("Morning Tide`20.0~5.5.mp3"));
    EXPECT_TRUE(records.AddNewPending());
    EXPECT_EQ(window->txtFields[0]->text(), "New Song");
}

// "Transfer Info" pressed before the stop filled a new record from the old
// name: the record added afterwards names the file as it now is.
TEST_F(FollowRename, ATransferMadeBeforeTheRenameNamesTheNewFile)
{
    // Starts with an empty catalogue, so the only stored record is the one cmdAdd adds from the
    // transfer.
    Make_Catalogue({});
    Load(Loaded);
    editor->CmdXferData_Click();
    window = frmMusicDB::Show_Window();
    ASSERT_EQ(window->TxtPathFileName->toPlainText(), Song(Loaded));
    window->txtFields[1]->setText("Typed Artist");
    Mark_New_Times_And_Stop();

    ASSERT_EQ(songs.names(), QStringList{Renamed});
    // The transfer's record is still pending, yet its path and times now match the renamed file,
    // and the typed artist stays.
    EXPECT_TRUE(window->datPrimaryRS->Recordset().AddNewPending());
    EXPECT_EQ(window->TxtPathFileName->toPlainText(), Song(Renamed));
    EXPECT_EQ(window->TxtPathFileName->toolTip(), "") << "the new file is there";
    EXPECT_EQ(window->TxtIntroTime->text(), "10");
    EXPECT_EQ(window->TxtOvlapTime->text(), "5.5");
    EXPECT_EQ(window->TxtPlayTime->text(), "194.5");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed Artist");

    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    const Record record = Stored_Of("Morning Tide");
    EXPECT_EQ(record["PathFilename"], Song(Renamed));
    EXPECT_EQ(record["IntroTime"], 10.0);
    EXPECT_EQ(record["Artist"], "Typed Artist");
    EXPECT_TRUE(messages.isEmpty());
}

// A second connection holds a write transaction open across the rename, so the records cannot
// follow; the rollback afterwards ends it, so the reads below see the record as it was.
TEST_F(FollowRename, ALockedCatalogueKeepsTheOldNameAndTheTooltipSaysWhy)
{
    Make_Catalogue({Song_Record("Morning Tide", Song(Loaded))});
    Sql holder(Catalogue());
    holder.Exec("BEGIN IMMEDIATE; INSERT INTO Main (Title) VALUES ('Pending')");
    Load(Loaded);
    Mark_New_Times_And_Stop();
    holder.Exec("ROLLBACK");

    // The file rename is not undone when the catalogue cannot follow.
    EXPECT_EQ(songs.names(), QStringList{Renamed}) << "the rename stands";
    EXPECT_EQ(editor->Label3->text(), "DONE!");
    EXPECT_EQ(editor->Label3->toolTip(),
              "The catalogue still names the old file: The catalogue " + Catalogue()
                  + " is locked by another program.");
    const Record record = Stored_Of("Morning Tide");
    EXPECT_EQ(record["PathFilename"], Song(Loaded));
    EXPECT_EQ(record["IntroTime"], 11.0);
}

TEST_F(FollowRename, NoCatalogueOrOneThatCannotBeOpenedLeavesTheRenameStanding)
{
    // Neither case has a usable catalogue: one has no file at all, the other has a file holding
    // comma-separated text.
    const struct {
        const char* name;
        QByteArray content;  // empty: no catalogue file at all
        const char* tip;
    } cases[] = {
        {"missing", {}, ""},
        {"not a catalogue", "Title,Artist\nSong,Band\n", "The catalogue may still name the old file: The catalogue "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder catalogueFolder;
        Set_Catalogue_Folder(catalogueFolder.path());
        if (!c.content.isEmpty())
            catalogueFolder.write("musiclist.mdb", c.content);
        // The folder's list of names taken before the rename shows afterwards that no catalogue
        // file was created.
        const QStringList before = catalogueFolder.names();
        Load(Loaded);
        Mark_New_Times_And_Stop();
        EXPECT_TRUE(songs.names().contains(Renamed));
        EXPECT_EQ(editor->Label3->text(), "DONE!");
        // An empty tip means no tooltip is expected: with no catalogue file there is nothing to
        // report.
        if (*c.tip == '\0') {
            EXPECT_EQ(editor->Label3->toolTip(), "");
        } else {
            EXPECT_TRUE(editor->Label3->toolTip().startsWith(c.tip)) << editor->Label3->toolTip().toStdString();
        }
        EXPECT_EQ(catalogueFolder.names(), before) << "nothing made";
        if (!c.content.isEmpty()) {
            EXPECT_EQ(Read_All(catalogueFolder.file("musiclist.mdb")), c.content);
        }
        // The song folder is shared by both cases, so the renamed file is removed before the next
        // case loads and renames again.
        QFile::remove(Song(Renamed));
    }
}
