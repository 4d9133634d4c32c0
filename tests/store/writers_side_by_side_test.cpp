/*
 * Checks that an open folder-add batch on one connection does not hold up writes from a second
 * connection on the same server catalogue. The fixture fills Main with three rows through a
 * connection of its own, then opens two databases on the file, each with a recordset on Main. The
 * test starts a batch on `adding` and saves one record into it. While that batch is open it runs
 * five writes through `other` and expects each to yield error 0. After the commit, the counts kept
 * in MainCount and MainMissing and both recordsets' RecordCount must all match a fresh count of
 * Main.
 */
#include <gtest/gtest.h>

#include "error_number.h"
#include "store/db_connection.h"
#include "store/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <functional>

// A folder add holds its batch open for seconds over a slow link. Another
// workstation's edits, adds and deletes meanwhile must go through at once,
// and every count must come out right once both are done.

namespace {

class WritersSideBySide : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, so gtest skips the test body rather than running it on
        // a catalogue that is not there.
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        // The writes below bookmark these rows as "1", "2" and "3". 'Gone' starts with no artist
        // and no year, so the missing-value counts are not zero from the start.
        catalogue.Run_Sql("INSERT INTO Main (Title, Artist, Year) VALUES ('Kept', 'Ann', '1999'), "
                          "('Gone', NULL, NULL), ('Other', 'Bo', '2001')");
        // These are two separate Database objects on the same file, so the batch and the other
        // writes come through different connections, as from two workstations.
        adding = DBEngine::OpenDatabase(catalogue.Name());
        editing = DBEngine::OpenDatabase(catalogue.Name());
        batch = adding->OpenRecordset("Main");
        other = editing->OpenRecordset("Main");
    }

    // The bookmark must be set first, because SetField and Update act on whichever record `other`
    // is on.
    void Edit(const char* id, const char* field, const QVariant& value)
    {
        other->SetBookmark(id);
        other->SetField(field, value);
        other->Update();
    }
    // Reads the first value the query returns as a number, for the count and sum queries below.
    long long Sql_Count(const QString& sql) const { return catalogue.Query_Sql(sql).value(0).toLongLong(); }

    TestFolder folder;
    TestCatalogue catalogue{Engine::Server, folder.path()};
    std::unique_ptr<Database> adding, editing;
    std::unique_ptr<Recordset> batch, other;
};

}  // namespace

TEST_F(WritersSideBySide, AFolderAddsOpenBatchHoldsUpNoOtherWorkstation)
{
    const QString path = folder.path() + "/Batch Song.mp3";
    // The batch opened here stays open until the Commit after the loop, so every write in the loop
    // runs while it is still pending.
    adding->Connection().Begin_Adding({path});
    batch->AddNew();
    batch->SetField("Title", "Batch Song");
    batch->SetField("PathFilename", path);
    batch->Update();

    const struct {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"a comment", [&] { Edit("1", "Comments", "edited beside the batch"); }},
        {"an artist taken away", [&] { Edit("3", "Artist", QVariant()); }},
        {"a year given", [&] { Edit("2", "Year", "1975"); }},
        {"an add",
         [&] {
             other->AddNew();
             other->SetField("Title", "Typed Beside");
             other->Update();
         }},
        {"a delete",
         [&] {
             other->SetBookmark("2");
             other->Delete();
         }},
    };
    for (const auto& write : writes) {
        // Labels any failure below with the write's name, so a failing write can be told apart
        // from the others.
        SCOPED_TRACE(write.name);
        EXPECT_EQ(Error_Of(write.write), 0);
    }
    adding->Connection().Commit();

    const long long records = Sql_Count("SELECT count(*) FROM Main");
    EXPECT_EQ(records, 4);  // 3 + the batch's + the add - the delete
    // The per-group Records kept in MainCount must add up to the real number of rows, batch and
    // other connection alike.
    EXPECT_EQ(Sql_Count("SELECT sum(Records) FROM MainCount"), records);
    // Each kept count of missing values is checked against a recount of null or blank values in
    // Main as it now stands.
    EXPECT_EQ(Sql_Count("SELECT sum(Artists) FROM MainMissing"),
              Sql_Count("SELECT count(*) FROM Main WHERE Artist IS NULL OR trim(Artist) = ''"));
    EXPECT_EQ(Sql_Count("SELECT sum(Years) FROM MainMissing"),
              Sql_Count("SELECT count(*) FROM Main WHERE Year IS NULL OR trim(Year) = ''"));
    // Both connections must see all four rows, including the one the other connection wrote.
    EXPECT_EQ(other->RecordCount(), records);
    EXPECT_EQ(batch->RecordCount(), records);
}
