#include <gtest/gtest.h>

#include <QLineEdit>

#include "forms/data_control.h"
#include "error_number.h"
#include "store/db_engine.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

// Two workstations on one catalogue: A must not store over a change of B's it
// never saw, yet a second attempt, made knowingly, must go through.

namespace {

class LostUpdate : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        catalogue.Run_Sql("INSERT INTO Main (Title, Artist, Comments, Duration) VALUES "
                          "('Alpha', 'Al', NULL, 1), ('Song', 'Ann', 'first', 0.1)");
        databaseA = DBEngine::OpenDatabase(catalogue.Name());
        databaseB = DBEngine::OpenDatabase(catalogue.Name());
        a = databaseA->OpenRecordset("Main");
        b = databaseB->OpenRecordset("Main");
    }
    // The record Song as stored now, read afresh through B's connection.
    QVariant Stored(const char* field)
    {
        b->SetBookmark("2");
        return b->Field(field);
    }
    void B_Sets(const char* field, const QVariant& value)
    {
        b->SetBookmark("2");
        b->SetField(field, value);
        b->Update();
    }
    long long Songs() { return catalogue.Query_Sql("SELECT count(*) FROM Main WHERE ID = 2").value(0).toLongLong(); }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> databaseA, databaseB;
    std::unique_ptr<Recordset> a, b;
};

}  // namespace

// Whatever B changed, and whichever field A edits, A's Update is refused
// once; the set then holds B's record with A's edit on it.
TEST_P(LostUpdate, UpdateOverAnotherWorkstationsChangeIsRefusedOnce)
{
    const struct {
        const char* name;
        const char* bField;
        QVariant bValue;
        const char* aField;
        QVariant aValue;
        QVariant aBefore;
    } cases[] = {
        {"the same field", "Artist", "Bea", "Artist", "Ada", "Ann"},
        {"a field A did not touch", "Comments", "second", "Artist", "Ada", "Ann"},
        {"only the case of the title", "Title", "SONG", "Artist", "Ada", "Ann"},
        {"a double by a hair", "Duration", 0.1000000000000001, "Artist", "Ada", "Ann"},
        {"a field set to NULL", "Comments", QVariant(), "Duration", 2.5, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.Run_Sql("UPDATE Main SET Title = 'Song', Artist = 'Ann', Comments = 'first', Duration = 0.1 "
                          "WHERE ID = 2");
        a->SetBookmark("2");  // A reads
        B_Sets(c.bField, c.bValue);
        a->SetField(c.aField, c.aValue);
        EXPECT_EQ(Error_Of([&] { a->Update(); }), RecordChanged);

        // Nothing of A's stored; A sees B's change and keeps its own edit.
        const bool apart = QLatin1String(c.aField) != QLatin1String(c.bField);
        EXPECT_EQ(Stored(c.bField), c.bValue);
        if (apart) {
            EXPECT_EQ(Stored(c.aField), c.aBefore);
            EXPECT_EQ(a->Field(c.bField), c.bValue);
        }
        EXPECT_EQ(a->Field(c.aField), c.aValue);

        // Made knowingly, the second Update stores A's edit over B's record.
        EXPECT_EQ(Error_Of([&] { a->Update(); }), 0);
        EXPECT_EQ(Stored(c.aField), c.aValue);
        if (apart) {
            EXPECT_EQ(Stored(c.bField), c.bValue);
        }
        EXPECT_EQ(a->Field(c.aField), c.aValue);
    }
}

TEST_P(LostUpdate, DeleteOfAChangedRecordIsRefusedOnce)
{
    a->SetBookmark("2");
    B_Sets("Artist", "Bea");
    EXPECT_EQ(Error_Of([&] { a->Delete(); }), RecordChanged);
    EXPECT_EQ(Songs(), 1);
    EXPECT_EQ(a->Field("Artist").toString(), "Bea");
    EXPECT_EQ(a->Bookmark(), "2");  // still current

    EXPECT_EQ(Error_Of([&] { a->Delete(); }), 0);
    EXPECT_EQ(Songs(), 0);
    EXPECT_EQ(a->RecordCount(), 1);
}

// B deleted it: there is nothing left to update, and deleting it is done.
TEST_P(LostUpdate, RecordDeletedMeanwhile)
{
    a->SetBookmark("2");
    b->SetBookmark("2");
    b->Delete();
    a->SetField("Artist", "Ada");
    EXPECT_EQ(Error_Of([&] { a->Update(); }), RecordDeleted);
    EXPECT_EQ(Songs(), 0);
    EXPECT_EQ(Error_Of([&] { a->Delete(); }), 0);
    EXPECT_EQ(a->AbsolutePosition(), -1);
    a->MovePrevious();
    EXPECT_EQ(a->Field("Title").toString(), "Alpha");
}

// What A read after B's change, or wrote itself, is no conflict.
TEST_P(LostUpdate, NoConflictOverWhatThisSetHasSeen)
{
    // A moves to the record only after B changed it.
    EXPECT_EQ(a->Field("Title").toString(), "Alpha");
    B_Sets("Duration", 0.1000000000000001);
    a->MoveNext();
    a->SetField("Artist", "Ada");
    EXPECT_EQ(Error_Of([&] { a->Update(); }), 0);
    EXPECT_EQ(Stored("Artist").toString(), "Ada");

    // A's own writes, one on the other, a clock reading and a new title among them.
    const struct {
        const char* field;
        QVariant value;
    } writes[] = {
        {"Duration", "1:05.3"}, {"Comments", QVariant()}, {"Title", "song"}, {"Duration", 0.3}, {"Artist", "Ann"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.field);
        a->SetField(w.field, w.value);
        EXPECT_EQ(Error_Of([&] { a->Update(); }), 0);
    }
    EXPECT_EQ(Stored("Title").toString() + Stored("Artist").toString() + Stored("Duration").toString(),
              "songAnn0.3");

    // A record A added, updated at once.
    a->AddNew();
    a->SetField("Title", "New");
    a->SetField("Duration", 0.1);
    a->Update();
    a->SetBookmark(a->LastModified());
    a->SetField("Artist", "Nia");
    EXPECT_EQ(Error_Of([&] { a->Update(); }), 0);
    EXPECT_EQ(catalogue.Query_Sql("SELECT Artist FROM Main WHERE Title = 'New'"), QStringList{"Nia"});
}

// Through the data control: the operator's typing survives the refusal, and
// UpdateRecord again stores it.
TEST_P(LostUpdate, DataControlKeepsTheTypedBoxesWhenRefused)
{
    QLineEdit title, artist, duration;
    DataControl control;
    control.Bind("Title", &title);
    control.Bind("Artist", &artist);
    control.Bind("Duration", &duration);
    control.setDatabaseName(catalogue.Name());
    control.Refresh();
    control.Recordset().SetBookmark("2");
    EXPECT_EQ(artist.text(), "Ann");

    // B changes a field no box shows and one that a box shows but A left alone.
    B_Sets("Comments", "second");
    B_Sets("Title", "Song (B)");
    artist.setText("Ada");
    duration.setText("1:05.3");
    EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), RecordChanged);
    EXPECT_EQ((QStringList{title.text(), artist.text(), duration.text()}), (QStringList{"Song (B)", "Ada", "1:05.3"}));
    EXPECT_EQ(Stored("Artist").toString(), "Ann");

    EXPECT_EQ(Error_Of([&] { control.UpdateRecord(); }), 0);
    EXPECT_EQ((QStringList{title.text(), artist.text(), duration.text()}), (QStringList{"Song (B)", "Ada", "65.3"}));
    EXPECT_EQ(Stored("Artist").toString() + "|" + Stored("Comments").toString() + "|" + Stored("Title").toString(),
              "Ada|second|Song (B)");
}

INSTANTIATE_TEST_SUITE_P(, LostUpdate, Both_Engines, Engine_Name);
