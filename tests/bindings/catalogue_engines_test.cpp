/*
 * Runs one smoke test against each database engine. The fixture builds a catalogue for the engine
 * in a fresh folder and requires it to be ready. The test then reads the rows back through
 * DBEngine, edits, appends, finds and deletes through a single recordset.
 */
#include <gtest/gtest.h>

#include "bindings/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

namespace {

class CatalogueEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override { ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString(); }

    TestFolder folder;
    // Members are built in declaration order, so folder exists and has its path before the
    // catalogue is created inside it.
    TestCatalogue catalogue{GetParam(), folder.path()};
};

}  // namespace

TEST_P(CatalogueEngines, Smoke)
{
    catalogue.Run_Sql("INSERT INTO Main (Title, Artist, Duration) VALUES ('b', 'x', 1.5), ('A', 'y', NULL), ('a', 'z', 0.1)");
    auto database = DBEngine::OpenDatabase(catalogue.Name());
    auto set = database->OpenRecordset("Main");
    QStringList seen;
    for (set->MoveFirst(); !set->EOF_(); set->MoveNext())
        seen << set->Field("Title").toString() + set->Field("Artist").toString() + QString::number(set->AbsolutePosition());
    // The rows went in as b, A, a but come back as A, a, b, with AbsolutePosition counting 0, 1,
    // 2.
    EXPECT_EQ(seen, (QStringList{"Ay0", "az1", "bx2"}));
    EXPECT_EQ(set->RecordCount(), 3);
    set->MoveFirst();
    set->SetField("Artist", "new");
    set->Update();
    EXPECT_EQ(set->Field("Artist").toString(), "new");
    set->AddNew();
    set->SetField("Title", "c");
    // A minutes:seconds text is stored as seconds: 1 × 60 + 5.3 gives 65.3.
    set->SetField("Duration", "1:05.3");
    set->Update();
    EXPECT_EQ(set->RecordCount(), 4);
    // The cursor moves back to the added row, so the Duration check and the Delete both act on it.
    set->SetBookmark(set->LastModified());
    EXPECT_DOUBLE_EQ(set->Field("Duration").toDouble(), 65.3);
    set->Delete();
    EXPECT_EQ(set->RecordCount(), 3);
    EXPECT_TRUE(set->Find_Title_Start("B").has_value());
    auto scan = set->Scan_Titles_Holding("X", std::nullopt, std::nullopt, 10);
    // No title holds an X; only an artist did, so the scan finds nothing.
    EXPECT_FALSE(scan.found);
}

// Both_Engines gives the parameter values and Engine_Name names each instance, with no prefix.
INSTANTIATE_TEST_SUITE_P(, CatalogueEngines, Both_Engines, Engine_Name);
