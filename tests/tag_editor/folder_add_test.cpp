/*
 * Tests the folder add, both called directly and through the progress window and the tag editor's
 * folder list menu. The fixture points the program's catalogue folder at a temporary home, fixes
 * today's date, and answers every message box with Ok while recording it, so the window tests read
 * their summaries from `messages`. The direct tests call Start and then Next_Batch until it
 * returns false. They check Added, Already, Skipped and the Summary text against what a query
 * finds in the Main table. The cases cover marks in file names, files without sound, links, large
 * folders, Cancel, a locked catalogue, a folder that vanishes, a catalogue that cannot be opened,
 * and a listing that stalls.
 */
#include "tag_editor/folder_add.h"

#include "forms/clock.h"
#include "store/db_error.h"
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "support/audio_fixtures.h"
#include "support/catalogue_fixture.h"
#include "support/fake_player.h"
#include "support/folder_walk_gate.h"
#include "support/test_folder.h"
#include "support/test_scale.h"
#include "tag_editor/folder_add_window.h"
#include "tag_editor/folder_list.h"
#include "tag_editor/frm_first.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class FolderAddTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Catalogue() is musiclist.mdb inside home, so pointing the catalogue folder at home makes
        // the window tests use the same file that the queries read.
        Set_Catalogue_Folder(home.path());
        Set_Today(QDate(2003, 7, 4));
        // Each message is recorded and answered at once, so no dialog blocks a test. A test knows
        // that an add run by the window has finished when `messages` grows.
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown;
            return MessageAnswer::Ok;
        });
        music = home.file("music");
        QDir().mkpath(music);
    }
    void TearDown() override
    {
        // The answerer captures `this`, so it must be cleared here; otherwise a message shown
        // after this fixture is gone would write into a destroyed object.
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Set_Today({});
    }

    QString Catalogue() const { return home.file("musiclist.mdb"); }
    // Any subfolder in the name is made first, so a name like "Sub/Four.wav" works. The returned
    // full path is the same string the add stores as PathFilename.
    QString Song(const QString& name, double seconds = 2.0) const
    {
        const QString path = music + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(Make_Wav(seconds));
        return path;
    }
    // The number is padded to four digits, for example i = 7 gives "Song 0007.wav", so name order
    // follows number order. Each file holds 0.05 s to keep large counts small on disk.
    void Songs(int count)
    {
        for (int i = 0; i < count; ++i)
            Song(QString("Song %1.wav").arg(i, 4, 10, QChar('0')), 0.05);
    }
    QStringList Stored(const QString& column) const
    {
        // Rows are ordered by PathFilename so that lists compare in a fixed order.
        return Query_Sql(Catalogue(), "SELECT " + column + " FROM Main ORDER BY PathFilename");
    }

    TestFolder home;
    QString music;
    QList<MessageShown> messages;
};

// Without subfolders, the add sees six files: One, Two, the wide name, Fake, Empty and Three. The
// text file and Sub/Four.wav are not among them. Of the six, four are added and Fake and Empty are
// skipped with a reason.
TEST_F(FolderAddTest, MakesEachNewSoundFileARecordAsATransferAndAddWould)
{
    Make_Catalogue(Catalogue());
    const QString marked = Song("One`8.3~12.5.wav", 30);
    Song("Two.WAV", 2);
    const QString wide = Song(QString::fromUtf8("Ünïcödé 日本 🎵.wav"), 3);
    Song("Sub/Four.wav");
    QFile(music + "/notes.txt").open(QIODevice::WriteOnly);
    {
        QFile fake(music + "/Fake.mp3");
        fake.open(QIODevice::WriteOnly);
        fake.write(QByteArray(4000, 'x'));
    }
    QFile(music + "/Empty.wav").open(QIODevice::WriteOnly);
    // Three.mp3 is encoded from the 30 s marked song, so its stored Duration rounds to 30.0.
    if (Encode_Mp3(marked, music + "/Three.mp3") == false)
        GTEST_SKIP() << "lame is missing";

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
    EXPECT_EQ(add.Total(), 6);
    EXPECT_EQ(add.Stopped(), "");
    EXPECT_EQ(add.Added(), 4);
    EXPECT_EQ(add.Already(), 0);
    ASSERT_EQ(add.Skipped().size(), 2);
    EXPECT_TRUE(add.Summary().startsWith("4 added, 0 of them with the artist from their tags, 0 already in the catalogue, 2 not added:\n"))
        << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains("Fake.mp3: ")) << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains("Empty.wav: ")) << add.Summary().toStdString();

    // In SQLite, `||` with a NULL gives NULL. A row that comes back therefore shows every column
    // but Year is non-null, and Year is coalesced to 'none'.
    const QStringList row = Query_Sql(
        Catalogue(), "SELECT Title || '|' || Artist || '|' || coalesce(Year, 'none') || '|' || Tempo || '|' || SongEnd || '|' || "
                     "MFGO || '|' || Race || '|' || IntroTime || '|' || Ovlaptime || '|' || "
                     "round(Duration, 1) || '|' || round(PlayTime, 1) FROM Main WHERE PathFilename = '" +
                         marked + "'");
    // The title drops the marks. The backtick mark gives 8.3 for IntroTime and the tilde mark
    // gives 12.5 for Ovlaptime. PlayTime 17.5 equals the 30.0 s Duration less the 12.5 overlap.
    EXPECT_EQ(row, QStringList{"One||none|M-M|Fade|Group|White|8.3|12.5|30.0|17.5"});
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT round(Duration) FROM Main WHERE Title = 'Three'"),
              QStringList{"30.0"});
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT Title FROM Main WHERE PathFilename = '" + wide + "'"),
              QStringList{QString::fromUtf8("Ünïcödé 日本 🎵")});

    // Again with the subfolders: only the new file is added.
    FolderAdd again(music, true, Catalogue(), 2003);
    // Now with subfolders, the only new song is Sub/Four.wav. The four songs already stored count
    // as Already, and Fake and Empty are skipped again, so five titles are stored in all.
    again.Start();
    while (again.Next_Batch()) {
    }
    EXPECT_EQ(again.Added(), 1);
    EXPECT_EQ(again.Already(), 4);
    EXPECT_EQ(again.Skipped().size(), 2);
    EXPECT_EQ(Stored("Title").size(), 5);
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT count(*) FROM Main WHERE PathFilename = '" + music + "/Sub/Four.wav'"),
              QStringList{"1"});
}

// Marks that no song of its length can have, or a file that holds no sound:
// not added, and named in the summary with the reason.
TEST_F(FolderAddTest, LeavesOutImpossibleMarksAndFilesWithoutSound)
{
    Make_Catalogue(Catalogue());
    // Every sound file here is 6.8 s long. Marks of 10.5, 7 and 7 pass that length, and -1 is
    // below zero. The last two files hold text, one of them named only ".mp3".
    const struct { const char* name; bool sound; const char* reason; } cases[] = {
        {"Song 29`6.5~10.5.wav", true, "its marks do not fit its length of 6.8 s"},
        {"Late Intro`7.wav", true, "its marks do not fit its length of 6.8 s"},
        {"Long End~7.wav", true, "its marks do not fit its length of 6.8 s"},
        {"Backwards`-1.wav", true, "its marks do not fit its length of 6.8 s"},
        {".mp3", false, "it is not a sound file"},
        {"notes.wav", false, "it is not a sound file"},
    };
    for (const auto& c : cases) {
        QFile file(music + '/' + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.sound ? Make_Wav(6.8) : QByteArray("shopping list\nmilk, bread\n"));
    }
    // Marks equal to the length, 6.8 and 6.8, are accepted, so the bound is inclusive.
    Song("Fits`6.8~6.8.wav", 6.8);
    Song("Fits Too`5~5.wav", 6.8);

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
    // "Fits Too" comes first because a space sorts before a backtick in PathFilename.
    EXPECT_EQ(Stored("Title"), QStringList({"Fits Too", "Fits"}));
    EXPECT_EQ(add.Added(), 2);
    ASSERT_EQ(add.Skipped().size(), qsizetype(std::size(cases)));
    const QString summary = add.Summary();
    EXPECT_TRUE(summary.startsWith("2 added, 0 of them with the artist from their tags, 0 already in the catalogue, 6 not added:\n")) << qPrintable(summary);
    for (const auto& c : cases)
        EXPECT_TRUE(summary.contains(QString("\n%1: %2").arg(c.name, c.reason))) << c.name << "\n" << qPrintable(summary);
}

// A station's folder of tens of thousands of songs: every one goes in, and a
// second add finds them all there already.
TEST_F(FolderAddTest, ALargeFolderIsAddedWhole)
{
    Make_Catalogue(Catalogue());
    // The second add must find every song as Already, add none, and leave the row count unchanged.
    const int count = Scaled(20000);
    Songs(count);

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
    EXPECT_EQ(add.Total(), count);
    EXPECT_EQ(add.Stopped(), "");
    EXPECT_EQ(add.Added(), count);
    EXPECT_TRUE(add.Skipped().isEmpty());
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT count(DISTINCT PathFilename) FROM Main"),
              QStringList{QString::number(count)});

    FolderAdd again(music, false, Catalogue(), 2003);
    again.Start();
    while (again.Next_Batch()) {
    }
    EXPECT_EQ(again.Added(), 0);
    EXPECT_EQ(again.Already(), count);
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT count(*) FROM Main"), QStringList{QString::number(count)});
}

// A station's tree, Station/{Music/{Top.wav, Pop/, Rock/}, Jingles/, Private/},
// with one link in it per case; the songs of Music and its subfolders are
// added. A link leading out of Music is left out and named; one leading to a
// folder or file inside adds nothing twice, and the songs keep their own names.
TEST_F(FolderAddTest, LinksLeadingOutOfTheFolderAreLeftOutAndNamed)
{
    // Each case builds a fresh station with its own catalogue, so the cases cannot see each
    // other's records.
    const struct {
        const char* link;    // made in Station
        const char* target;  // as the link holds it
        const char* chosen;  // the folder added, in Station
        bool out;
        QStringList stored;  // under the chosen folder
    } cases[] = {
        {"Music/Rock/up", "../..", "Music", true, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Rock/jingles", "../../Jingles", "Music", true, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Rock/Voicemail.wav", "../../Private/voicemail.wav", "Music", true,
         {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Best", "/", "Music", true, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Aaa", "Rock", "Music", false, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Rock/again", "..", "Music", false, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Rock/Favourite.wav", "../Top.wav", "Music", false, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
        {"Music/Rock/Pop Too.wav", "../Pop/Pop Song.wav", "Music/Rock", true, {"Rock Song.wav"}},
        {"Music/Rock/Take.wav", "../Pop/take1.raw", "Music", false,
         {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Rock/Take.wav", "Top.wav"}},
        {"Studio", "Music", "Studio", false, {"Pop/Pop Song.wav", "Rock/Rock Song.wav", "Top.wav"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
        const QString station = home.file(QString("station%1").arg(++n));
        const QString catalogue = Make_Catalogue(station + ".mdb");
        for (const char* name : {"Music/Top.wav", "Music/Pop/Pop Song.wav", "Music/Rock/Rock Song.wav",
                                 "Music/Pop/take1.raw", "Jingles/Jingle.wav", "Private/voicemail.wav"}) {
            QDir().mkpath(QFileInfo(station + '/' + name).path());
            QFile file(station + '/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Make_Wav(0.05));
        }
        // The target is relative, so it is resolved from the folder that holds the link.
        ASSERT_TRUE(QFile::link(c.target, station + '/' + c.link));
        const QString chosen = station + '/' + c.chosen;

        FolderAdd add(chosen, true, catalogue, 2003);
        add.Start();
        while (add.Next_Batch()) {
        }
        QStringList expected;
        for (const QString& name : c.stored)
            expected << chosen + '/' + name;
        EXPECT_EQ(Query_Sql(catalogue, "SELECT PathFilename FROM Main ORDER BY PathFilename").join('\n'),
                  expected.join('\n'));
        // Links left out are counted apart from Skipped.
        EXPECT_EQ(add.Skipped().size(), 0);
        const QString summary = add.Summary();
        // The link is named relative to the chosen folder. For example, "Music/Rock/up" with
        // "Music" chosen gives "Rock/up", and "Music/Rock/Pop Too.wav" with "Music/Rock" chosen
        // gives "Pop Too.wav".
        const QString named = QString("\n%1: it leads out of the folder, to ")
                                  .arg(QString(c.link).mid(qsizetype(strlen(c.chosen)) + 1));
        EXPECT_EQ(summary.contains(", 1 link out of the folder left out:"), c.out) << qPrintable(summary);
        EXPECT_EQ(summary.contains(named), c.out) << qPrintable(summary);
    }
}

TEST_F(FolderAddTest, CancelKeepsTheBatchesStored)
{
    Make_Catalogue(Catalogue());
    // Fifty songs past one batch make two batches. The first Next_Batch stores one full batch and
    // returns true, and after Cancel the next call returns false and stores none of the 50.
    Songs(FolderAdd::Batch_Size + 50);
    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    ASSERT_TRUE(add.Next_Batch());
    add.Cancel();
    EXPECT_FALSE(add.Next_Batch());
    EXPECT_EQ(add.Added(), FolderAdd::Batch_Size);
    EXPECT_TRUE(add.Summary().startsWith("Cancelled.")) << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains(QString("%1 added").arg(FolderAdd::Batch_Size)));
    EXPECT_EQ(Stored("Title").size(), FolderAdd::Batch_Size);
}

TEST_F(FolderAddTest, ALockedCatalogueStopsTheAddKeepingWhatWasStored)
{
    Make_Catalogue(Catalogue());
    Songs(FolderAdd::Batch_Size + 50);
    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    ASSERT_TRUE(add.Next_Batch());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Catalogue().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on a second connection, so the add's next batch cannot
    // write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(add.Next_Batch());  // waits out the busy timeout
    // Releasing the lock does not restart the add. The stop stays, and the last check shows that
    // Next_Batch keeps returning false.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(add.Stopped().contains("locked by another program")) << add.Stopped().toStdString();
    EXPECT_EQ(add.Added(), FolderAdd::Batch_Size);
    EXPECT_EQ(Stored("Title").size(), FolderAdd::Batch_Size);
    EXPECT_FALSE(add.Next_Batch());  // stopped for good
}

TEST_F(FolderAddTest, AFolderThatVanishesStopsTheAddKeepingWhatWasStored)
{
    Make_Catalogue(Catalogue());
    Songs(FolderAdd::Batch_Size + 50);
    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    ASSERT_TRUE(add.Next_Batch());
    // The folder is removed between batches. The 50 songs not yet stored are not reported as
    // skipped.
    ASSERT_TRUE(QDir(music).removeRecursively());
    EXPECT_FALSE(add.Next_Batch());
    EXPECT_TRUE(add.Stopped().contains("is not there any more")) << add.Stopped().toStdString();
    EXPECT_EQ(add.Added(), FolderAdd::Batch_Size);
    EXPECT_TRUE(add.Skipped().isEmpty());
    EXPECT_EQ(Stored("Title").size(), FolderAdd::Batch_Size);
}

TEST_F(FolderAddTest, AnUnopenableCatalogueIsNamedAndNothingIsAdded)
{
    // No catalogue is made here. Run returns nullptr, shows one message naming the path, and does
    // not create the file.
    Song("One.wav");
    EXPECT_EQ(FolderAddWindow::Run(nullptr, music, true), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The catalogue cannot be opened.\n"));
    EXPECT_TRUE(messages[0].text.contains(Catalogue())) << messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(Catalogue()));

    // A text file now stands in the catalogue's place. The second failure must also name it and
    // must leave its bytes unchanged.
    QFile notACatalogue(Catalogue());
    notACatalogue.open(QIODevice::WriteOnly);
    notACatalogue.write("not a catalogue at all, only text that fills the first page of the file");
    notACatalogue.close();
    const QByteArray before = Read_All(Catalogue());
    EXPECT_EQ(FolderAddWindow::Run(nullptr, music, true), nullptr);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].text.contains(Catalogue()));
    EXPECT_EQ(Read_All(Catalogue()), before);
}

// The right button on the tag editor's folder list, through the progress
// window, to the summary.
TEST_F(FolderAddTest, TheFolderListMenuAddsTheFolderUnderThePointer)
{
    Make_Catalogue(Catalogue());
    Song("Top.wav");
    Song("Sub/Inner.wav");
    FakePlayer player;
    FrmFirst editor(player);
    editor.Timer1->stop();
    FolderList* list = editor.Dir1;
    ASSERT_TRUE(list->setPath(music));
    EXPECT_EQ(list->addFolder->text(), "Add the songs of this folder to the catalogue");
    EXPECT_EQ(list->addWithSubfolders->text(), "Add the songs of this folder and its subfolders to the catalogue");

    // The subfolder's line, right-clicked: its songs only.
    const QListWidgetItem* sub = list->findItems("Sub", Qt::MatchEndsWith).value(0);
    ASSERT_NE(sub, nullptr);
    // Queued with zero delay, this runs from the event loop after the click below opens the menu.
    // It picks the action and closes the menu so that the click's handling can return.
    QTimer::singleShot(0, list, [list] {
        list->addFolder->trigger();
        list->catalogueMenu->close();
    });
    const QPoint at = list->visualItemRect(sub).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    // The add runs through the progress window, and its summary arrives as a message, so the test
    // waits for that message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 20000));
    // addFolder leaves subfolders out, so only Sub's Inner.wav is added from the Sub line.
    EXPECT_EQ(messages[0].text, "1 added, 0 of them with the artist from their tags, 0 already in the catalogue, 0 not added");
    EXPECT_EQ(Stored("Title"), QStringList{"Inner"});

    // The current folder's line, with its subfolders.
    QTimer::singleShot(0, list, [list] {
        list->addWithSubfolders->trigger();
        list->catalogueMenu->close();
    });
    const QPoint current = list->visualItemRect(list->item(list->currentRow())).center();
    QContextMenuEvent again(QContextMenuEvent::Mouse, current, list->viewport()->mapToGlobal(current));
    QApplication::sendEvent(list->viewport(), &again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 20000));
    // With subfolders, Top.wav is new and Inner.wav is already stored.
    EXPECT_EQ(messages[1].text, "1 added, 0 of them with the artist from their tags, 1 already in the catalogue, 0 not added");
}

TEST_F(FolderAddTest, TheProgressWindowsCancelStopsBeforeTheNextBatch)
{
    Make_Catalogue(Catalogue());
    Songs(FolderAdd::Batch_Size + 50);
    FolderAddWindow* window = FolderAddWindow::Run(nullptr, music, false);
    ASSERT_NE(window, nullptr);
    // The click comes right after Run returns, so no batch has been stored yet. The cancelled
    // summary has no clause about tags.
    window->cancel->click();  // before the first batch
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 20000));
    EXPECT_EQ(messages[0].text, "Cancelled. What was added before stays in the catalogue.\n"
                                "0 added, 0 already in the catalogue, 0 not added");
    EXPECT_TRUE(Stored("Title").isEmpty());
}

// A listing that stalls, as on a share that stops answering: the progress
// window is up while it waits, and Cancel ends the add there and then, with
// nothing added.
TEST_F(FolderAddTest, CancelEndsAListingThatStalls)
{
    Make_Catalogue(Catalogue());
    Song("Top.wav");
    Song("Sub/Inner.wav");
    const auto gate = std::make_shared<FolderWalkGate>();
    // The hook holds the folder walk inside the gate, standing in for a share that stops
    // answering.
    Set_Folder_Walk_Hook([gate](const QString&) { gate->Hold(); });

    const QPointer<FolderAddWindow> window = FolderAddWindow::Run(nullptr, music, true);
    ASSERT_FALSE(window.isNull());
    // Waiting until the walk is held shows that the listing is stalled before the window is
    // checked.
    ASSERT_TRUE(gate->Wait_Held());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->count->text().startsWith("Listing the files…")) << qPrintable(window->count->text());
    window->cancel->click();
    const bool summed = QTest::qWaitFor([&] { return messages.size() == 1; }, 20000);
    // The gate must still be held when the summary arrives. This shows that Cancel ended the add
    // without waiting for the listing.
    const bool heldThrough = gate->Held();
    // The walk is released and the hook cleared so the blocked listing can finish and later tests
    // walk folders normally.
    gate->Release();
    Set_Folder_Walk_Hook({});
    ASSERT_TRUE(summed);
    EXPECT_TRUE(heldThrough);
    EXPECT_EQ(messages[0].text, "Cancelled. What was added before stays in the catalogue.\n"
                                "0 added, 0 already in the catalogue, 0 not added");
    // The window goes away on its own after the add ends, which the QPointer shows by becoming
    // null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
    EXPECT_TRUE(Stored("Title").isEmpty());
}

}  // namespace
