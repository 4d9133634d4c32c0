#include <gtest/gtest.h>

#include "error_number.h"
#include "store/db_connection.h"
#include "store/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

// Records that an import wrote with their own IDs (psql's INSERT or \copy, a
// restore, a replica taking over), beyond what the server's ID sequence has
// given: an Add must store its record under an ID of its own, never take a
// record that is there for its own.

namespace {

class KeptIds : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        catalogue.Run_Sql("INSERT INTO Main (ID, Title, Artist) VALUES (1, 'Imported 1', 'Legacy'), "
                          "(2, 'Imported 2', 'Legacy'), (3, 'Imported 3', 'Legacy'), (4, 'Imported 4', 'Legacy'), "
                          "(5, 'Imported 5', 'Legacy')");
        database = DBEngine::OpenDatabase(catalogue.Name());
        records = database->OpenRecordset("Main");
    }

    void Add(const QString& title)
    {
        records->AddNew();
        records->SetField("Title", title);
        records->SetField("Artist", "New");
        records->Update();
    }

    QStringList Stored(const QString& sql) const { return catalogue.Query_Sql(sql); }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> records;
};

}  // namespace

TEST_P(KeptIds, AddsStoreTheirRecordsBesideImportedIds)
{
    const struct {
        const char* name;
        bool inTransaction;  // as a folder add stores its batches
    } cases[] = {{"alone", false}, {"in a transaction", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& title : {"First " + QString(c.name), "Second " + QString(c.name)}) {
            SCOPED_TRACE(title.toStdString());
            DbConnection& connection = database->Connection();
            ASSERT_EQ(Error_Of([&] {
                          if (c.inTransaction)
                              connection.Begin_Write();
                          Add(title);
                          if (c.inTransaction)
                              connection.Commit();
                      }),
                      0);
            EXPECT_EQ(Stored("SELECT ID FROM Main WHERE Title = '" + title + "'"),
                      QStringList{QString::fromLatin1(records->LastModified())});
            records->SetBookmark(records->LastModified());
            EXPECT_EQ(records->Field("Title"), title);
        }
    }
    EXPECT_EQ(Stored("SELECT Title FROM Main WHERE Artist = 'Legacy' ORDER BY ID"),
              QStringList({"Imported 1", "Imported 2", "Imported 3", "Imported 4", "Imported 5"}));
    EXPECT_EQ(Stored("SELECT count(*) FROM Main"), QStringList{"9"});
    EXPECT_EQ(records->RecordCount(), 9);
}

INSTANTIATE_TEST_SUITE_P(, KeptIds, Both_Engines, Engine_Name);
