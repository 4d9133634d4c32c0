#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "store/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

// SQL that a station runs on its catalogue beside the program, firing none
// of the triggers that keep the counts and the title pieces: opened
// afterwards, the catalogue counts its records and finds its titles right.

namespace {

struct StationSql {
    const char* name;
    const char* sql;
    bool rightBeforeOpen;  // kept right as it ran, not only mended on opening
};

const StationSql File_Sql[] = {
    {"INSERT OR REPLACE over a record", "INSERT OR REPLACE INTO Main (ID, Title) VALUES (1, 'Replaced')", false},
    {"REPLACE of two records", "REPLACE INTO Main (ID, Title, Artist, Year) VALUES (2, 'Replaced', 'Ann', 1999), "
                               "(3, 'Replaced again', NULL, NULL)", false},
    {"UPDATE OR REPLACE onto another's ID", "UPDATE OR REPLACE Main SET ID = 1, Title = 'Replaced' WHERE ID = 4",
     false},
};

const StationSql Server_Sql[] = {
    {"TRUNCATE, then records again", "TRUNCATE Main; INSERT INTO Main (Title, Artist) VALUES ('Replaced', NULL), "
                                     "('Again', 'Ann')", true},
    // As a restore or a replica writes with triggers off.
    {"records written with triggers off", "BEGIN; SET LOCAL session_replication_role = replica; "
                                          "DELETE FROM Main WHERE ID = 2; INSERT INTO Main (ID, Title, Year) "
                                          "VALUES (5, 'Replaced', NULL); COMMIT", false},
};

class CountMending : public ::testing::TestWithParam<Engine> {
protected:
    // A catalogue of four records, two without an artist and one without a
    // year, after the station's SQL.
    void Make(const StationSql& station)
    {
        folder.emplace();
        catalogue.emplace(GetParam(), folder->path());
        ASSERT_TRUE(catalogue->Ready()) << catalogue->Error().toStdString();
        catalogue->Run_Sql("INSERT INTO Main (ID, Title, Artist, Year) VALUES (1, 'Alpha', 'Al', 1970), "
                           "(2, 'Beta', NULL, 1971), (3, 'Gamma', 'Gus', NULL), (4, 'Delta', '  ', 1973)");
        catalogue->Run_Sql(station.sql);
    }
    long long Sql_Count(const QString& sql) const { return catalogue->Query_Sql(sql).value(0).toLongLong(); }
    long long Records() const { return Sql_Count("SELECT count(*) FROM Main"); }
    long long Lacking(const char* field) const
    {
        return Sql_Count(QString("SELECT count(*) FROM Main WHERE %1 IS NULL OR trim(%1) = ''").arg(field));
    }

    std::optional<TestFolder> folder;
    std::optional<TestCatalogue> catalogue;
};

}  // namespace

TEST_P(CountMending, CountsAndTitlePiecesAreRightOnceOpened)
{
    for (const StationSql& station : GetParam() == Engine::File ? std::span<const StationSql>(File_Sql)
                                                                    : std::span<const StationSql>(Server_Sql)) {
        SCOPED_TRACE(station.name);
        Make(station);
        if (station.rightBeforeOpen) {
            EXPECT_EQ(Sql_Count("SELECT Records FROM MainCount"), Records());
            EXPECT_EQ(Sql_Count("SELECT Artists FROM MainMissing"), Lacking("Artist"));
        }
        auto database = DBEngine::OpenDatabase(catalogue->Name());
        auto records = database->OpenRecordset("Main");
        EXPECT_EQ(records->RecordCount(), Records());
        EXPECT_EQ(records->Count_Missing(Missing::Artist), Lacking("Artist"));
        EXPECT_EQ(records->Count_Missing(Missing::Year), Lacking("Year"));
        if (GetParam() == Engine::Server)
            continue;  // the server's index of title pieces is its own
        ASSERT_TRUE(records->Title_Pieces_Serve("Replaced"));
        const auto found = records->Find_Title_Holding("eplace", std::nullopt, std::nullopt);
        ASSERT_TRUE(found.has_value());
        records->SetBookmark(*found);
        EXPECT_TRUE(records->Field("Title").toString().startsWith("Replaced"));
        // Fails the test when the pieces are out of step with the titles.
        catalogue->Run_Sql("INSERT INTO TitleText (TitleText) VALUES ('integrity-check')");
    }
}

INSTANTIATE_TEST_SUITE_P(, CountMending, Both_Engines, Engine_Name);
