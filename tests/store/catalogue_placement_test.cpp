#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "store/db_engine.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

namespace {

// Runs the build's step that places the empty catalogue.
int Place_Catalogue(const QString& catalogue)
{
    const QDir data(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("../../data"));
    QProcess cmake;
    cmake.start("cmake", {"-DSQLITE3=sqlite3", "-DSCHEMA=" + data.filePath("musiclist.sql"),
                          "-DCATALOGUE=" + catalogue, "-P", data.filePath("place_catalogue.cmake")});
    cmake.waitForFinished(30000);
    return cmake.exitCode();
}

}  // namespace

TEST(CataloguePlacement, MakesAnEmptyCatalogueOnlyWhenNoneIsThere)
{
    TestFolder folder;
    const QString file = folder.file("musiclist.mdb");
    ASSERT_EQ(Place_Catalogue(file), 0);
    EXPECT_EQ(folder.names(), QStringList{"musiclist.mdb"});
    {
        auto set = DBEngine::OpenDatabase(file)->OpenRecordset("main");
        EXPECT_EQ(set->RecordCount(), 0);
        EXPECT_EQ(set->FieldNames().size(), 16);
        EXPECT_NO_THROW(set->SetIndex("Title"));
    }
    EXPECT_EQ(Query_Sql(file, "PRAGMA journal_mode"), QStringList{"wal"});

    Run_Sql(file, "INSERT INTO Main (Title) VALUES ('Kept'); PRAGMA wal_checkpoint(TRUNCATE)");
    const QByteArray before = Read_All(file);
    ASSERT_EQ(Place_Catalogue(file), 0);
    EXPECT_EQ(Read_All(file), before);
    EXPECT_EQ(Query_Sql(file, "SELECT Title FROM Main"), QStringList{"Kept"});
}
