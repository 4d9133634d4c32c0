#include "tag_editor/folder_add.h"

#include "forms/clock.h"
#include "store/db_error.h"
#include "forms/message_box.h"
#include "catalogue/catalogue_file.h"
#include "support/audio_fixtures.h"
#include "support/catalogue_fixture.h"
#include "support/fake_player.h"
#include "support/test_folder.h"
#include "support/test_scale.h"
#include "tag_editor/folder_add_window.h"
#include "tag_editor/folder_list.h"
#include "tag_editor/frm_first.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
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
        Set_Catalogue_Folder(home.path());
        Set_Today(QDate(2003, 7, 4));
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown;
            return MessageAnswer::Ok;
        });
        music = home.file("music");
        QDir().mkpath(music);
    }
    void TearDown() override
    {
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Set_Today({});
    }

    QString Catalogue() const { return home.file("musiclist.mdb"); }
    QString Song(const QString& name, double seconds = 2.0) const
    {
        const QString path = music + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(Make_Wav(seconds));
        return path;
    }
    void Songs(int count)
    {
        for (int i = 0; i < count; ++i)
            Song(QString("Song %1.wav").arg(i, 4, 10, QChar('0')), 0.05);
    }
    QStringList Stored(const QString& column) const
    {
        return Query_Sql(Catalogue(), "SELECT " + column + " FROM Main ORDER BY PathFilename");
    }

    TestFolder home;
    QString music;
    QList<MessageShown> messages;
};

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
    if (Encode_Mp3(marked, music + "/Three.mp3") == false)
        GTEST_SKIP() << "lame is missing";

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    EXPECT_EQ(add.Total(), 6);
    while (add.Next_Batch()) {
    }
    EXPECT_EQ(add.Stopped(), "");
    EXPECT_EQ(add.Added(), 4);
    EXPECT_EQ(add.Already(), 0);
    ASSERT_EQ(add.Skipped().size(), 2);
    EXPECT_TRUE(add.Summary().startsWith("4 added, 0 of them with the artist from their tags, 0 already in the catalogue, 2 not added:\n"))
        << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains("Fake.mp3: ")) << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains("Empty.wav: ")) << add.Summary().toStdString();

    const QStringList row = Query_Sql(
        Catalogue(), "SELECT Title || '|' || Artist || '|' || Year || '|' || Tempo || '|' || SongEnd || '|' || "
                     "MFGO || '|' || Race || '|' || IntroTime || '|' || Ovlaptime || '|' || "
                     "round(Duration, 1) || '|' || round(PlayTime, 1) FROM Main WHERE PathFilename = '" +
                         marked + "'");
    EXPECT_EQ(row, QStringList{"One||2003|M-M|Fade|Group|White|8.3|12.5|30.0|17.5"});
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT round(Duration) FROM Main WHERE Title = 'Three'"),
              QStringList{"30.0"});
    EXPECT_EQ(Query_Sql(Catalogue(), "SELECT Title FROM Main WHERE PathFilename = '" + wide + "'"),
              QStringList{QString::fromUtf8("Ünïcödé 日本 🎵")});

    // Again with the subfolders: only the new file is added.
    FolderAdd again(music, true, Catalogue(), 2003);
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
    Song("Fits`6.8~6.8.wav", 6.8);
    Song("Fits Too`5~5.wav", 6.8);

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    while (add.Next_Batch()) {
    }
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
    const int count = Scaled(20000);
    Songs(count);

    FolderAdd add(music, false, Catalogue(), 2003);
    add.Start();
    EXPECT_EQ(add.Total(), count);
    while (add.Next_Batch()) {
    }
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

TEST_F(FolderAddTest, CancelKeepsTheBatchesStored)
{
    Make_Catalogue(Catalogue());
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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(add.Next_Batch());  // waits out the busy timeout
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
    ASSERT_TRUE(QDir(music).removeRecursively());
    EXPECT_FALSE(add.Next_Batch());
    EXPECT_TRUE(add.Stopped().contains("is not there any more")) << add.Stopped().toStdString();
    EXPECT_EQ(add.Added(), FolderAdd::Batch_Size);
    EXPECT_TRUE(add.Skipped().isEmpty());
    EXPECT_EQ(Stored("Title").size(), FolderAdd::Batch_Size);
}

TEST_F(FolderAddTest, AnUnopenableCatalogueIsNamedAndNothingIsAdded)
{
    Song("One.wav");
    EXPECT_EQ(FolderAddWindow::Run(nullptr, music, true), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The catalogue cannot be opened.\n"));
    EXPECT_TRUE(messages[0].text.contains(Catalogue())) << messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(Catalogue()));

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
    QTimer::singleShot(0, list, [list] {
        list->addFolder->trigger();
        list->catalogueMenu->close();
    });
    const QPoint at = list->visualItemRect(sub).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 20000));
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
    EXPECT_EQ(messages[1].text, "1 added, 0 of them with the artist from their tags, 1 already in the catalogue, 0 not added");
}

TEST_F(FolderAddTest, TheProgressWindowsCancelStopsBeforeTheNextBatch)
{
    Make_Catalogue(Catalogue());
    Songs(FolderAdd::Batch_Size + 50);
    FolderAddWindow* window = FolderAddWindow::Run(nullptr, music, false);
    ASSERT_NE(window, nullptr);
    window->cancel->click();  // before the first batch
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }, 20000));
    EXPECT_EQ(messages[0].text, "Cancelled. What was added before stays in the catalogue.\n"
                                "0 added, 0 already in the catalogue, 0 not added");
    EXPECT_TRUE(Stored("Title").isEmpty());
}

}  // namespace
