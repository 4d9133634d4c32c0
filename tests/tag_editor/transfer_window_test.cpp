// "Transfer Info" and "OPEN" from the tag editor into a real catalogue file.
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "store/recordset.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "tag_editor/frm_first.h"

#include "support/catalogue_fixture.h"
#include "support/fake_player.h"
#include "support/tagged_songs.h"
#include "tag_editor/marked_name.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Each test gets a fresh catalogue in its own program folder, a FakePlayer and an editor window.
// Message boxes are answered Ok without showing, and their texts are kept in messages so tests can
// check what was said.
class TransferWindow : public ::testing::Test {
protected:
    TestFolder songs;
    TestFolder program;
    QString catalogue;
    FakePlayer player;
    std::unique_ptr<FrmFirst> editor;
    QStringList messages;

    void SetUp() override
    {
        catalogue = Make_Catalogue(program.file("musiclist.mdb"));
        Set_Catalogue_Folder(program.path());
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown.text;
            return MessageAnswer::Ok;
        });
        editor = std::make_unique<FrmFirst>(player);
        // The timer is stopped, so the editor's timed work runs only when a test calls
        // Timer1_Timer after setting the fake player's state.
        editor->Timer1->stop();
    }

    void TearDown() override
    {
        if (frmMusicDB* window = catalogueWindow()) {
            window->close();  // closing destroys it
            // Deferred deletes are flushed so the closed window is gone before the catalogue
            // folder and the message answerer are reset.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        Set_Catalogue_Folder({});
        Set_Message_Answerer({});
    }

    // Finds the visible frmMusicDB among the top-level widgets; returns nullptr when none is
    // showing.
    frmMusicDB* catalogueWindow() const
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<frmMusicDB*>(window); found && found->isVisible())
                return found;
        return nullptr;
    }

    // Writes a placeholder file, selects and double-clicks it, then has the fake player report it
    // ready with the given length.
    void load(const QString& name, double length)
    {
        songs.write(name, "tune");
        editor->Dir1->setPath(songs.path());
        editor->File1->select(name);
        editor->File1_dBLClick();
        player.becomeReady(length);
    }

    // Puts the fake player at position while playing and runs one timer tick, so the editor has
    // read that position before the next mark is taken.
    void playTo(double position)
    {
        player.playState = MediaPlayer::Playing;
        player.position = position;
        editor->Timer1_Timer();
    }
};

}  // namespace

TEST_F(TransferWindow, FillsANewRecordThatUpdateStores)
{
    // The marks in the name give an intro of 12.3 and an overlap of 8.3, and the play time is
    // 215.2653 − 8.3 = 206.9653.
    load("Morning Tide`12.3~8.3.mp3", 215.2653);
    QTest::mouseClick(editor->CmdXferData, Qt::LeftButton);
    frmMusicDB* window = catalogueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->txtFields[0]->text(), "Morning Tide");
    EXPECT_EQ(window->TxtPathFileName->toPlainText(), songs.file("Morning Tide`12.3~8.3.mp3"));
    EXPECT_EQ(window->TxtDuration->text(), "215.2653");
    EXPECT_EQ(window->TxtIntroTime->text(), "12.3");
    EXPECT_EQ(window->TxtOvlapTime->text(), "8.3");
    EXPECT_EQ(window->TxtPlayTime->text(), "206.9653");
    // Transfer alone must not write a row; only Update stores one.
    EXPECT_TRUE(Query_Sql(catalogue, "SELECT count(*) FROM Main") == QStringList{"0"});  // nothing stored yet

    window->txtFields[1]->setText("The Tides");
    QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
    EXPECT_EQ(Query_Sql(catalogue, "SELECT Title || '|' || Artist || '|' || PathFilename || '|' || Duration || '|'"
                                   " || IntroTime || '|' || Ovlaptime || '|' || PlayTime FROM Main"),
              QStringList{"Morning Tide|The Tides|" + songs.file("Morning Tide`12.3~8.3.mp3")
                          + "|215.2653|12.3|8.3|206.9653"});
    EXPECT_EQ(window->txtFields[0]->text(), "Morning Tide");
    EXPECT_EQ(window->datPrimaryRS->caption(), "Record: 1");
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

TEST_F(TransferWindow, AfterARenameDescribesTheRenamedSongWithItsLength)
{
    load("Song.mp3", 200);
    // An intro at 65.3 s and an END at 190 s of 200 give an overlap of 200 − 190 = 10.0. A tick
    // with the player Stopped then renames the file to "Song`65.3~10.0.mp3".
    playTo(65.3);
    editor->CmdSetIntroTime_Click();
    playTo(190);
    editor->CmdSetEndTime_Click();
    player.duration = 200;
    player.playState = MediaPlayer::Stopped;
    editor->Timer1_Timer();
    ASSERT_EQ(songs.names(), QStringList{"Song`65.3~10.0.mp3"});
    player.becomeReady(3);  // the placeholder's own length

    // The transfer must use the song's 200 s length and its renamed path, not the 3 s of what the
    // player now holds, and SongDuration1 is 0 afterwards.
    editor->CmdXferData_Click();
    frmMusicDB* window = catalogueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TxtPathFileName->toPlainText(), songs.file("Song`65.3~10.0.mp3"));
    EXPECT_EQ(window->txtFields[0]->text(), "Song");
    EXPECT_EQ(window->TxtDuration->text(), "200");
    EXPECT_EQ(window->TxtIntroTime->text(), "65.3");  // the clock's "1:05.3" as seconds
    EXPECT_EQ(window->TxtOvlapTime->text(), "10");
    EXPECT_EQ(window->TxtPlayTime->text(), "190");
    EXPECT_EQ(editor->SongDuration1, 0.0);
}

TEST_F(TransferWindow, NothingLoadedWritesNoLengthAndNoTitle)
{
    // With no song loaded, only END is set, so the duration is empty and the play time is 0 − 4.5.
    editor->TxtEndSet->setText("4.5");
    editor->CmdXferData_Click();
    frmMusicDB* window = catalogueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TxtDuration->text(), "");
    EXPECT_EQ(window->TxtPlayTime->text(), "-4.5");
    EXPECT_EQ(window->txtFields[0]->text(), "");
}

TEST_F(TransferWindow, OpenShowsTheCatalogueWithoutStartingARecord)
{
    // With two rows stored, OPEN must show "Zulu" rather than "Alpha" and must leave no new record
    // pending.
    Run_Sql(catalogue, "INSERT INTO Main (Title, Artist) VALUES ('Alpha', 'A'), ('Zulu', 'Z')");
    QTest::mouseClick(editor->CmdView, Qt::LeftButton);
    frmMusicDB* window = catalogueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->txtFields[0]->text(), "Zulu");
    EXPECT_FALSE(window->datPrimaryRS->Recordset().AddNewPending());
}

TEST_F(TransferWindow, UnopenableCatalogueEndsTheTransferQuietlyAfterTheWindowSaysWhy)
{
    // The catalogue folder is pointed at a path that does not exist, so opening musiclist.mdb
    // fails. Exactly one message naming that file must appear, and the song file keeps its name.
    Set_Catalogue_Folder(songs.file("nowhere"));
    load("Song.mp3", 100);
    editor->CmdXferData_Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("musiclist.mdb")) << qPrintable(messages[0]);
    EXPECT_EQ(songs.names(), QStringList{"Song.mp3"});
}

// The song's own tag fills the artist and year boxes, where it holds them
// soundly; the title still comes from the name, nothing is stored before
// Update, and the file is only read.
TEST_F(TransferWindow, TheSongsTagFillsArtistAndYearForTheOperatorToSee)
{
    // Only a sound year is shown: a full date gives its year, while "0" and "c. 1975" give none,
    // and an empty tag artist leaves the box empty.
    const struct {
        const char* name;
        TagKind kind;
        QString artist, date;
        QString shownArtist, shownYear;
    } cases[] = {
        {"Tagged`2.5.mp3", TagKind::Id3v2Utf16, QString::fromUtf8("Sigur Rós"), "1999-06-12", QString::fromUtf8("Sigur Rós"),
         "1999"},
        {"Old.mp3", TagKind::Id3v1Latin1, QString::fromUtf8("Café Olé"), "0", QString::fromUtf8("Café Olé"), ""},
        {"Circa.mp3", TagKind::Ape, "", "c. 1975", "", ""},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(Make_Tagged_Song(songs.file(c.name), c.kind, c.artist, c.date)) << c.name;
    editor->Dir1->setPath(songs.path());
    int stored = 0;  // closing the window stores a transferred record
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = songs.file(c.name);
        const QByteArray hash = File_Hash(path);
        editor->File1->select(c.name);
        editor->File1_dBLClick();
        player.becomeReady(1.0);
        QTest::mouseClick(editor->CmdXferData, Qt::LeftButton);
        frmMusicDB* window = catalogueWindow();
        ASSERT_NE(window, nullptr);
        // The expected title is whatever Catalogue_Title derives from the path, so marks in a name
        // such as "Tagged`2.5.mp3" are treated as the catalogue treats them.
        EXPECT_EQ(window->txtFields[0]->text(), Catalogue_Title(path).value_or(""));
        EXPECT_EQ(window->txtFields[1]->text(), c.shownArtist);
        EXPECT_EQ(window->CboYear->currentText(), c.shownYear);
        EXPECT_EQ(File_Hash(path), hash);
        EXPECT_EQ(Query_Sql(catalogue, "SELECT count(*) FROM Main"), QStringList{QString::number(stored)});
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing stores the record, so the count read after each close is the count expected
        // before the next transfer.
        stored = Query_Sql(catalogue, "SELECT count(*) FROM Main").value(0).toInt();
    }
}

// The tag fills the artist box, but Update stores the artist the operator typed; the tag's year is
// stored along with it.
TEST_F(TransferWindow, WhatTheOperatorChangesIsWhatUpdateStores)
{
    const QString path = songs.file("Song.mp3");
    ASSERT_TRUE(Make_Tagged_Song(path, TagKind::Id3v2Utf16, "Tag Artist", "1988"));
    editor->Dir1->setPath(songs.path());
    editor->File1->select("Song.mp3");
    editor->File1_dBLClick();
    player.becomeReady(1.0);
    QTest::mouseClick(editor->CmdXferData, Qt::LeftButton);
    frmMusicDB* window = catalogueWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->txtFields[1]->text(), "Tag Artist");
    window->txtFields[1]->setText("Typed Artist");
    QTest::mouseClick(window->cmdUpdate, Qt::LeftButton);
    EXPECT_EQ(Query_Sql(catalogue, "SELECT Title || '|' || Artist || '|' || Year FROM Main"),
              QStringList{"Song|Typed Artist|1988"});
}
