#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <sys/stat.h>

#include "store/db_engine.h"
#include "support/as_nobody.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

namespace {

// Opens and expects a refusal of that number whose message names the file and
// says what is wrong; the file and its folder stay exactly as they were.
void Expect_Refused(const TestFolder& folder, const QString& file, int number, const QString& says)
{
    const QByteArray before = Read_All(file);
    const QStringList namesBefore = folder.names();
    try {
        DBEngine::OpenDatabase(file);
        ADD_FAILURE() << "opened " << file.toStdString();
    } catch (const DbError& error) {
        EXPECT_EQ(error.number, number) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(file)) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(says)) << error.message.toStdString();
    }
    EXPECT_EQ(Read_All(file), before);
    EXPECT_EQ(folder.names(), namesBefore);
}

QByteArray Random_Bytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->generate());
    return bytes;
}

}  // namespace

TEST(CatalogueOpen, OpensCatalogueWithWalAndFullSync)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    Run_Sql(file, "PRAGMA journal_mode = DELETE; INSERT INTO Main (Title) VALUES ('One')");

    auto database = DBEngine::OpenDatabase(file);
    EXPECT_EQ(database->FileName(), file);
    EXPECT_EQ(Query_Sql(file, "PRAGMA journal_mode"), QStringList{"wal"});
    auto set = database->OpenRecordset("main");
    EXPECT_EQ(set->Field("title").toString(), "One");
    EXPECT_EQ(set->RecordCount(), 1);
}

TEST(CatalogueOpen, RefusesFilesThatAreNoCatalogue)
{
    const struct {
        const char* name;
        QByteArray content;
        int number;
        const char* says;
    } cases[] = {
        {"text", "Title,Artist\nSong,Band\n", NotACatalogue, "file is not a database"},
        {"zip", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + Random_Bytes(4000), NotACatalogue,
         "file is not a database"},
        {"jet", QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + Random_Bytes(4076), NotACatalogue,
         "file is not a database"},
        {"random", Random_Bytes(8192), NotACatalogue, "file is not a database"},
        {"empty", QByteArray(), TableNotFound, "has no table Main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        Expect_Refused(folder, folder.write("musiclist.mdb", c.content), c.number, c.says);
    }
}

TEST(CatalogueOpen, RefusesSqliteFileWithoutMain)
{
    TestFolder folder;
    const QString file = folder.file("other.db");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Songs (Title TEXT); CREATE TABLE Mainly (Title TEXT)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    Expect_Refused(folder, file, TableNotFound, "has no table Main");
}

TEST(CatalogueOpen, RefusesMissingFileAndCreatesNothing)
{
    TestFolder folder;
    const QString file = folder.file("musiclist.mdb");
    try {
        DBEngine::OpenDatabase(file);
        FAIL() << "opened a missing file";
    } catch (const DbError& error) {
        EXPECT_EQ(error.number, FileNotFound);
        EXPECT_EQ(error.message, QString("The catalogue %1 does not exist.").arg(file));
    }
    EXPECT_TRUE(folder.names().isEmpty());
}

TEST(CatalogueOpen, RefusesFileLockedByAnotherConnection)
{
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        TestFolder folder;
        const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
        Run_Sql(file, QString("PRAGMA journal_mode = %1; INSERT INTO Main (Title) VALUES ('Held')").arg(journal));

        sqlite3* holder = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &holder);
        ASSERT_EQ(sqlite3_exec(holder,
                               "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                               "INSERT INTO Main (Title) VALUES ('Pending');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const QByteArray before = Read_All(file);
        const QStringList names = folder.names();
        try {
            DBEngine::OpenDatabase(file);
            ADD_FAILURE() << "opened a locked file";
        } catch (const DbError& error) {
            EXPECT_EQ(error.number, CatalogueLocked);
            EXPECT_EQ(error.message, QString("The catalogue %1 is locked by another program.").arg(file));
        }
        EXPECT_EQ(Read_All(file), before);
        EXPECT_EQ(folder.names(), names);
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
}

// A file the program may not write. Root may write anything, so the attempt
// runs in a child that gives up root first.
TEST(CatalogueOpen, RefusesReadOnlyFile)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    Run_Sql(file, "INSERT INTO Main (Title) VALUES ('Kept')");
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QByteArray before = Read_All(file);
    const QStringList names = folder.names();

    const int result = Run_As_Nobody([&] {
        try {
            DBEngine::OpenDatabase(file);
            return 1;
        } catch (const DbError& error) {
            const bool right = error.number == CatalogueReadOnly
                && error.message == QString("The catalogue %1 is read-only.").arg(file);
            return right ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1 opened, 2 wrong error, 99 could not drop root";
    EXPECT_EQ(Read_All(file), before);
    EXPECT_EQ(folder.names(), names);
}

TEST(CatalogueOpen, RecordsetOnlyOverMain)
{
    TestFolder folder;
    auto database = DBEngine::OpenDatabase(Make_Catalogue(folder.file("musiclist.mdb")));
    EXPECT_NO_THROW(database->OpenRecordset("MAIN"));
    try {
        database->OpenRecordset("Songs");
        FAIL() << "opened a table that isn't there";
    } catch (const DbError& error) {
        EXPECT_EQ(error.number, TableNotFound);
    }
}
