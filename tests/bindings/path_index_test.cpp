// The index PathFilename, added to a catalogue made before it when opening.
#include <gtest/gtest.h>

#include <QFile>
#include <sqlite3.h>

#include "bindings/db_connection.h"
#include "bindings/db_engine.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

namespace {

// A catalogue as the schema made it before the index.
QString Old_Catalogue(const QString& file)
{
    // Make_Catalogue builds the current schema, index included. The index is dropped to leave an
    // old catalogue, and two rows are added for it to cover.
    Make_Catalogue(file);
    Run_Sql(file, "DROP INDEX PathFilename; INSERT INTO Main (Title, PathFilename) VALUES "
                  "('One', '/music/One.mp3'), ('Two', '/music/Two.mp3')");
    return file;
}

QStringList Path_Index(const QString& file)
{
    // sqlite_master keeps each index's CREATE text. An empty list means the index is absent.
    return Query_Sql(file, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'PathFilename'");
}

}  // namespace

TEST(PathIndex, TheSchemaHasIt)
{
    TestFolder folder;
    EXPECT_EQ(Path_Index(Make_Catalogue(folder.file("musiclist.mdb"))),
              QStringList{"CREATE INDEX PathFilename ON Main (PathFilename)"});
}

TEST(PathIndex, AddedToAnOldCatalogueWhenOpened)
{
    // The open must add the index both in write-ahead and in rollback journal mode.
    for (const char* journal : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journal);
        TestFolder folder;
        const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
        // The journal mode is set on the file itself, so the open meets that mode.
        Run_Sql(file, QString("PRAGMA journal_mode = %1").arg(journal));
        ASSERT_TRUE(Path_Index(file).isEmpty());

        auto database = DBEngine::OpenDatabase(file);
        EXPECT_EQ(Path_Index(file), QStringList{"CREATE INDEX PathFilename ON Main (PathFilename)"});
        // Adding the index leaves the rows and their order unchanged.
        EXPECT_EQ(Query_Sql(file, "SELECT Title || ' ' || PathFilename FROM Main ORDER BY ID"),
                  QStringList({"One /music/One.mp3", "Two /music/Two.mp3"}));
    }
}

// Another program holds the file for writing: the open goes on without the
// index (after the busy timeout), and a later open adds it.
TEST(PathIndex, ALockedCatalogueOpensWithoutItUntilLater)
{
    TestFolder folder;
    const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
    sqlite3* holder = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &holder);
    // BEGIN IMMEDIATE takes the write lock and keeps it with an uncommitted row, so the open
    // cannot create the index.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO Main (Title) VALUES ('Pending')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    {
        std::unique_ptr<Database> database;
        ASSERT_NO_THROW(database = DBEngine::OpenDatabase(file));
        EXPECT_TRUE(Path_Index(file).isEmpty());
        // 2, not 3: the pending row is not committed, so this connection cannot see it.
        EXPECT_EQ(database->OpenRecordset("Main")->RecordCount(), 2);
    }
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Once the lock is released, a fresh open can write and adds the index. The returned database
    // is dropped at once.
    DBEngine::OpenDatabase(file);
    EXPECT_EQ(Path_Index(file).size(), 1);
    // 3: the pending row was committed.
    EXPECT_EQ(Query_Sql(file, "SELECT count(*) FROM Main"), QStringList{"3"});
}

TEST(PathIndex, AReadOnlyConnectionGoesOnWithoutIt)
{
    TestFolder folder;
    const QString file = Old_Catalogue(folder.file("musiclist.mdb"));
    const QByteArray before = Read_All(file);
    sqlite3* handle = nullptr;
    // A read-only handle, so Add_Path_Index cannot write whatever it tries.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    DbConnection connection(handle, file);
    EXPECT_NO_THROW(Add_Path_Index(connection));
    EXPECT_TRUE(Path_Index(file).isEmpty());
    // The file's bytes are unchanged, so nothing was written.
    EXPECT_EQ(Read_All(file), before);
    auto count = connection.Prepare("SELECT count(*) FROM Main");
    // After the failed attempt, the same connection still answers queries.
    ASSERT_TRUE(count.Step()) << "the connection is still usable";
    EXPECT_EQ(count.Integer(0), 2);
}
