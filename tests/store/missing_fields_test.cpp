// The records that still lack an artist or a year: found in the record order
// from the current one and around, and counted, on both engines.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <sqlite3.h>

#include "store/db_connection.h"
#include "store/db_engine.h"
#include "store/recordset.h"
#include "support/catalogue_fixture.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

namespace {

class MissingFields : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        // Blanks count as nothing; equal titles stay apart by their order.
        catalogue.Run_Sql("INSERT INTO Main (Title, Artist, Year) VALUES ('A', 'Ann', '1990'), ('B', NULL, '1991'), "
                          "('C', '', NULL), ('D', '  ', ' '), ('E', 'Eve', NULL), ('b', NULL, '2000')");
        database = DBEngine::OpenDatabase(catalogue.Name());
        set = database->OpenRecordset("Main");
    }

    // Titles reached by `steps` finds from the current record, each a move.
    QStringList Walk(Missing what, int steps)
    {
        QStringList titles;
        for (int i = 0; i < steps; ++i) {
            const std::optional<QByteArray> found = set->Find_Missing(what);
            if (!found)
                break;
            set->SetBookmark(*found);
            titles << set->Field("Title").toString();
        }
        return titles;
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> set;
};

}  // namespace

TEST_P(MissingFields, FindsTheNextLackingRecordAndGoesAround)
{
    set->MoveFirst();
    EXPECT_EQ(Walk(Missing::Artist, 5), QStringList({"B", "b", "C", "D", "B"}));
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 4);
    set->MoveFirst();
    EXPECT_EQ(Walk(Missing::Year, 4), QStringList({"C", "D", "E", "C"}));
    EXPECT_EQ(set->Count_Missing(Missing::Year), 3);

    // From the last record, and from a deleted one: on from where it stood.
    set->MoveLast();
    EXPECT_EQ(Walk(Missing::Artist, 1), QStringList{"B"});
    set->MoveFirst();
    set->MoveNext();
    set->MoveNext();  // "b"
    set->Delete();
    EXPECT_EQ(Walk(Missing::Artist, 1), QStringList{"C"});
}

TEST_P(MissingFields, TheCountFollowsEveryChangeFromHereAndFromElsewhere)
{
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 4);
    set->SetBookmark(*set->Find_Missing(Missing::Artist));
    set->SetField("Artist", "Bob");
    set->Update();
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 3);
    set->SetField("Year", "");
    set->Update();
    EXPECT_EQ(set->Count_Missing(Missing::Year), 4);
    set->AddNew();
    set->SetField("Title", "New");
    set->Update();
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 4);
    EXPECT_EQ(set->Count_Missing(Missing::Year), 5);
    set->MoveFirst();  // "A", which has both
    set->Delete();
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 4);

    catalogue.Run_Sql("UPDATE Main SET Artist = 'Someone', Year = '1970'");
    // A server's notice comes a moment after the other's write.
    ASSERT_TRUE(QTest::qWaitFor([&] { return set->Count_Missing(Missing::Artist) == 0; }, 15000))
        << set->Count_Missing(Missing::Artist);
    EXPECT_EQ(set->Count_Missing(Missing::Year), 0);
    set->MoveFirst();
    EXPECT_EQ(set->Find_Missing(Missing::Artist), std::nullopt);
    catalogue.Run_Sql("DELETE FROM Main");
    EXPECT_EQ(set->Find_Missing(Missing::Year), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, MissingFields, Both_Engines, Engine_Name);

namespace {

// How SQLite means to answer a query: the details of its plan.
QString Plan(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt* statement = nullptr;
    QString plan;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &statement, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))) + '\n';
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return plan;
}

// The finds read the partial indexes: their conditions are the program's.
void Expect_Finds_Use_The_Indexes(const QString& file)
{
    for (const Missing what : {Missing::Artist, Missing::Year}) {
        const QString plan =
            Plan(file, QString("SELECT ID FROM Main WHERE %1 AND (Title, ID) > ('One', 1) ORDER BY Title, ID LIMIT 1")
                           .arg(Missing_Condition(what)));
        EXPECT_TRUE(plan.contains(what == Missing::Artist ? "INDEX NoArtist" : "INDEX NoYear")) << plan.toStdString();
    }
}

}  // namespace

// The schema's partial indexes serve the finds; a catalogue made before them
// gets them and the counter, counted from its records.
TEST(MissingFieldsFile, AnOldCatalogueGetsThemWhenOpened)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    Expect_Finds_Use_The_Indexes(file);
    Run_Sql(file, "DROP INDEX NoArtist; DROP INDEX NoYear; DROP TRIGGER MainMissingInsert; "
                  "DROP TRIGGER MainMissingDelete; DROP TRIGGER MainMissingUpdate; DROP TABLE MainMissing; "
                  "INSERT INTO Main (Title, Artist, Year) VALUES ('One', NULL, 1990), ('Two', 'Ann', NULL), "
                  "('Three', ' ', '')");
    auto database = DBEngine::OpenDatabase(file);
    auto set = database->OpenRecordset("Main");
    EXPECT_EQ(Query_Sql(file, "SELECT Artists || ' ' || Years FROM MainMissing"), QStringList{"2 2"});
    EXPECT_EQ(set->Count_Missing(Missing::Artist), 2);
    Expect_Finds_Use_The_Indexes(file);
}
