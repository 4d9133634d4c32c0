// The indexes PathFilename and TitleText, added to a catalogue made before
// them when opening, and the title text index kept in step with the titles.
#include <gtest/gtest.h>

#include <QFile>
#include <sqlite3.h>

#include "store/sqlite_connection.h"
#include "store/db_engine.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

namespace {

// A catalogue as the schema made it before the indexes.
QString Old_Catalogue(const QString& file)
{
    Make_Catalogue(file);
    Run_Sql(file, "DROP INDEX PathFilename; DROP TRIGGER TitleTextInsert; DROP TRIGGER TitleTextDelete; "
                  "DROP TRIGGER TitleTextUpdate; DROP TABLE TitleText; "
                  "INSERT INTO Main (Title, PathFilename) VALUES "
                  "('One', '/music/One.mp3'), ('Two', '/music/Two.mp3')");
    return file;
}

// FTS5 compares its index with the titles in Main itself.
bool Title_Text_In_Step(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    const int rc = sqlite3_exec(db, "INSERT INTO TitleText (TitleText, rank) VALUES ('integrity-check', 1)", nullptr,
                                nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The titles that have this piece of three letters.
QStringList Titles_Holding(const QString& file, const QString& piece)
{
    return Query_Sql(file, "SELECT Title FROM Main WHERE ID IN (SELECT rowid FROM TitleText WHERE TitleText MATCH '\"" +
                               QString(piece).replace("'", "''") + "\"') ORDER BY ID");
}

QStringList Path_Index(const QString& file)
{
    return Query_Sql(file, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'PathFilename'");
}

}  // namespace

TEST(CatalogueIndexes, TheSchemaHasThem)
{
    TestFolder folder;
    EXPECT_EQ(Path_Index(Make_Catalogue(folder.file("musiclist.mdb"))),
              QStringList{"CREATE INDEX PathFilename ON Main (PathFilename)"});
    EXPECT_EQ(Query_Sql(folder.file("musiclist.mdb"), "SELECT count(*) FROM sqlite_master WHERE name = 'TitleText'"),
              QStringList{"1"});
}

TEST(CatalogueIndexes, AddedToAnOldCatalogueWhenOpened)
{
    for (const char* journal : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journal);
        TestFolder folder;
        const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
        Run_Sql(file, QString("PRAGMA journal_mode = %1").arg(journal));
        ASSERT_TRUE(Path_Index(file).isEmpty());

        auto database = DBEngine::OpenDatabase(file);
        EXPECT_EQ(Path_Index(file), QStringList{"CREATE INDEX PathFilename ON Main (PathFilename)"});
        EXPECT_EQ(Query_Sql(file, "SELECT Title || ' ' || PathFilename FROM Main ORDER BY ID"),
                  QStringList({"One /music/One.mp3", "Two /music/Two.mp3"}));
        EXPECT_EQ(Titles_Holding(file, "two"), QStringList{"Two"}) << "the titles already there are indexed";
        EXPECT_TRUE(Title_Text_In_Step(file));
    }
}

// Another program holds the file for writing: the open goes on without the
// index (after the busy timeout), and a later open adds it.
TEST(CatalogueIndexes, ALockedCatalogueOpensWithoutThemUntilLater)
{
    TestFolder folder;
    const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
    sqlite3* holder = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &holder);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO Main (Title) VALUES ('Pending')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    {
        std::unique_ptr<Database> database;
        ASSERT_NO_THROW(database = DBEngine::OpenDatabase(file));
        EXPECT_TRUE(Path_Index(file).isEmpty());
        EXPECT_EQ(database->OpenRecordset("Main")->RecordCount(), 2);
    }
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    DBEngine::OpenDatabase(file);
    EXPECT_EQ(Path_Index(file).size(), 1);
    EXPECT_EQ(Query_Sql(file, "SELECT count(*) FROM Main"), QStringList{"3"});
    EXPECT_EQ(Titles_Holding(file, "pen"), QStringList{"Pending"});
}

TEST(CatalogueIndexes, AReadOnlyConnectionGoesOnWithoutThem)
{
    TestFolder folder;
    const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
    const QByteArray before = Read_All(file);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    SqliteConnection connection(handle, file);
    EXPECT_NO_THROW(Add_Missing_Indexes(connection));
    EXPECT_TRUE(Path_Index(file).isEmpty());
    EXPECT_EQ(Read_All(file), before);
    auto count = connection.Prepare("SELECT count(*) FROM Main");
    ASSERT_TRUE(count.Step()) << "the connection is still usable";
    EXPECT_EQ(count.Integer(0), 2);
}

// Every way a title changes: added, edited, its record deleted, several in one
// statement, and titles with quotes, signs and letters beyond ASCII.
TEST(CatalogueIndexes, TitleTextFollowsEveryChangeOfATitle)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    Run_Sql(file, "INSERT INTO Main (Title) VALUES ('Morning Tide'), ('Evening Tide'), ('Don''t Stop'), "
                  "('100% Über'), ('Rain')");
    Run_Sql(file, "UPDATE Main SET Title = 'Night Tide' WHERE Title = 'Evening Tide'");
    Run_Sql(file, "UPDATE Main SET Artist = 'Someone'");
    Run_Sql(file, "DELETE FROM Main WHERE Title = 'Rain'");
    Run_Sql(file, "UPDATE Main SET Title = Title || ' (Live)' WHERE Title LIKE '%Tide'");
    EXPECT_TRUE(Title_Text_In_Step(file));
    EXPECT_EQ(Titles_Holding(file, "ide"), QStringList({"Morning Tide (Live)", "Night Tide (Live)"}));
    EXPECT_TRUE(Titles_Holding(file, "eve").isEmpty());
    EXPECT_TRUE(Titles_Holding(file, "rai").isEmpty());
    EXPECT_EQ(Titles_Holding(file, "0% "), QStringList{"100% Über"});
    EXPECT_EQ(Titles_Holding(file, "n't"), QStringList{"Don't Stop"});
}

// A trigger of the title text index left behind without the index (or an
// SQLite without FTS5): the path index is added all the same, and the
// catalogue is otherwise as it was.
TEST(CatalogueIndexes, AFailingTitleTextIndexStillAddsThePathIndex)
{
    TestFolder folder;
    const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
    Run_Sql(file, "CREATE TRIGGER TitleTextDelete AFTER DELETE ON Main BEGIN SELECT 1; END");
    ASSERT_NO_THROW(DBEngine::OpenDatabase(file));
    EXPECT_EQ(Path_Index(file).size(), 1);
    EXPECT_EQ(Query_Sql(file, "SELECT count(*) FROM sqlite_master WHERE name = 'TitleText'"), QStringList{"0"});
    EXPECT_EQ(Query_Sql(file, "SELECT count(*) FROM Main"), QStringList{"2"});
}
