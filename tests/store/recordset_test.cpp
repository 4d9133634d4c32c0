/*
 * Checks a Recordset's walking, positions, bookmarks, edits, deletes and counts against a
 * catalogue on each engine, with most cases run once per engine. Each test gets a fresh folder and
 * catalogue, writes rows through the catalogue's own connection, then opens a set through DBEngine
 * and compares what the set reports with plain SQL counts. The expected orders show records sorted
 * by Title ignoring ASCII case, ties broken by ID, with the ID as the bookmark. Failing calls are
 * checked through Error_Of, which yields the error number raised.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "error_number.h"
#include "store/db_engine.h"
#include "support/catalogue_fixture.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

namespace {

class RecordsetTest : public ::testing::TestWithParam<Engine> {
protected:
    // An ASSERT here stops the test body, so no case runs on a catalogue that failed to build.
    void SetUp() override { ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString(); }
    // Titles stored in this order; "b" twice, one with a capital.
    void Fill(const QStringList& titles)
    {
        // All inserts go in one SQL string, so a fresh catalogue gives the titles IDs 1, 2, 3… in
        // list order; each Artist is "by " plus the title, which later checks read back.
        QString sql;
        for (const QString& title : titles)
            sql += QString("INSERT INTO Main (Title, Artist) VALUES ('%1', 'by %1');").arg(title);
        catalogue.Run_Sql(sql);
    }
    std::unique_ptr<Recordset> Open()
    {
        // The Database is kept in a member so a test can open a second set on the same connection;
        // each call replaces the previous one.
        database = DBEngine::OpenDatabase(catalogue.Name());
        return database->OpenRecordset("main");
    }
    QString Title(const Recordset& set) { return set.Field("Title").toString(); }
    bool On_File() const { return GetParam() == Engine::File; }

    // Declared before catalogue because members are built in declaration order and the catalogue
    // is made inside folder.path().
    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    std::unique_ptr<Database> database;
};

}  // namespace

TEST_P(RecordsetTest, WalksByTitleThenIdBothWays)
{
    // Sorted ignoring case with ID breaking the B/b tie: a(3), B(2), b(4), c(1), d(5), hence the
    // expected list.
    Fill({"c", "B", "a", "b", "d"});  // ids 1..5
    auto set = Open();
    QStringList forward, backward;
    QList<long long> positions;
    for (set->MoveFirst(); !set->EOF_(); set->MoveNext()) {
        forward << Title(*set) + set->Bookmark();
        positions << set->AbsolutePosition();
    }
    // Prepending makes the backward walk read in forward order, so both lists compare to the same
    // expected list.
    for (set->MoveLast(); !set->BOF_(); set->MovePrevious())
        backward.prepend(Title(*set) + set->Bookmark());
    const QStringList expected{"a3", "B2", "b4", "c1", "d5"};
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(positions, (QList<long long>{0, 1, 2, 3, 4}));
    // Having stepped before the first record, the set is at BOF, which has no place.
    EXPECT_EQ(set->AbsolutePosition(), -1);
    EXPECT_EQ(Error_Of([&] { set->MovePrevious(); }), NoCurrentRecord);
    set->MoveNext();  // from BOF: the first record
    EXPECT_EQ(Title(*set), "a");
    // The count does not depend on where the cursor is.
    EXPECT_EQ(set->RecordCount(), 5);
}

TEST_P(RecordsetTest, EqualTitlesAreUpdatedAndDeletedOnTheirOwn)
{
    // IDs 1 and 2 share a title; "Other" sorts first, so the two Same records follow in ID order.
    Fill({"Same", "Same", "Other"});
    auto set = Open();
    set->MoveFirst();  // Other
    set->MoveNext();   // Same, id 1
    EXPECT_EQ(set->Bookmark(), "1");
    set->SetField("Artist", "First");
    set->Update();
    set->MoveNext();  // Same, id 2
    EXPECT_EQ(set->Field("Artist").toString(), "by Same");
    set->Delete();
    // Only ID 1 remains and it holds the edited Artist, so the update and delete each reached just
    // their own record.
    EXPECT_EQ(catalogue.Query_Sql("SELECT ID || Artist FROM Main WHERE Title = 'Same'"), QStringList{"1First"});
}

TEST_P(RecordsetTest, AddNewUpdateAndBookmark)
{
    Fill({"m"});
    auto set = Open();
    set->AddNew();
    EXPECT_TRUE(set->AddNewPending());
    // A pending new record has no values yet and no place until Update.
    EXPECT_FALSE(set->Field("Title").isValid());
    EXPECT_EQ(set->AbsolutePosition(), -1);
    // Field names are matched ignoring case; an empty string stores null and a clock reading like
    // 1:05.3 becomes 65.3 seconds.
    set->SetField("TITLE", "a new");
    set->SetField("Introtime", "8.3");
    set->SetField("OVlaptime", "1:05.3");  // a clock reading counts as seconds
    set->SetField("Playtime", 206.9653);
    set->SetField("Duration", "");
    set->SetField("Year", 2024);
    set->SetField("Comments", QVariant());
    EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main"), QStringList{"1"});  // held in memory
    set->Update();

    EXPECT_FALSE(set->AddNewPending());
    // Update of a new record leaves the cursor where it was; LastModified is the way to reach the
    // new one.
    EXPECT_EQ(Title(*set), "m");  // the record current before AddNew
    set->SetBookmark(set->LastModified());
    EXPECT_EQ(Title(*set), "a new");
    // "a new" sorts before "m", so it takes place 0.
    EXPECT_EQ(set->AbsolutePosition(), 0);
    EXPECT_EQ(set->Field("IntroTime").toDouble(), 8.3);
    EXPECT_EQ(set->Field("Ovlaptime").toDouble(), 65.3);
    EXPECT_EQ(set->Field("PlayTime").toDouble(), 206.9653);
    EXPECT_FALSE(set->Field("Duration").isValid());
    EXPECT_EQ(set->Field("Year").toLongLong(), 2024);
    EXPECT_EQ(catalogue.Query_Sql("SELECT Year FROM Main WHERE Title = 'a new' AND Comments IS NULL"),
              QStringList{"2024"});
    if (On_File()) {
        // Checks the file keeps numbers as numbers and an unset field as null, not as text.
        EXPECT_EQ(catalogue.Query_Sql("SELECT typeof(IntroTime) || typeof(Year) || typeof(Comments) FROM Main "
                                      "WHERE Title = 'a new'"),
                  QStringList{"realintegernull"});
    }

    // Editing the title moves the record to its new place; it stays current.
    set->SetField("title", "z last");
    set->Update();
    EXPECT_EQ(set->LastModified(), set->Bookmark());
    // "z last" now sorts after "m", so its place is 1 and nothing follows it.
    EXPECT_EQ(set->AbsolutePosition(), 1);
    set->MoveNext();
    EXPECT_TRUE(set->EOF_());
}

TEST_P(RecordsetTest, YearKeepsTextThatIsNoNumber)
{
    // No rows are filled, so the two new records get IDs 1 and 2.
    auto set = Open();
    for (const char* year : {"1975", "c. 1975"}) {
        set->AddNew();
        set->SetField("Title", year);
        set->SetField("Year", year);
        set->Update();
        set->SetBookmark(set->LastModified());
        EXPECT_EQ(set->Field("Year").toString(), year);
    }
    EXPECT_EQ(catalogue.Query_Sql("SELECT Year FROM Main ORDER BY ID"), (QStringList{"1975", "c. 1975"}));
    // The file's NUMERIC Year keeps a number as one; the server's Year is text.
    if (On_File()) {
        EXPECT_EQ(catalogue.Query_Sql("SELECT typeof(Year) FROM Main ORDER BY ID"), (QStringList{"integer", "text"}));
    }
}

TEST_P(RecordsetTest, FailuresLeaveTheSetAsItWas)
{
    Fill({"only"});
    auto set = Open();
    // Each refused call leaves the current record as it was, as the title check afterwards shows.
    EXPECT_EQ(Error_Of([&] { set->Field("Nope"); }), FieldNotFound);
    EXPECT_EQ(Error_Of([&] { set->SetIndex("Artist"); }), IndexNotFound);
    EXPECT_EQ(Error_Of([&] { set->SetBookmark("999"); }), InvalidBookmark);
    EXPECT_EQ(Error_Of([&] { set->SetBookmark("junk"); }), InvalidBookmark);
    // With nothing edited and no AddNew, Update has nothing to write.
    EXPECT_EQ(Error_Of([&] { set->Update(); }), UpdateWithoutAddNew);
    EXPECT_EQ(Error_Of([&] { set->LastModified(); }), NoCurrentRecord);
    EXPECT_EQ(Title(*set), "only");

    // A refused new record stays pending, so it can be mended and stored.
    set->AddNew();
    set->SetField("Title", QVariant());
    // On the file the number is 19, SQLite's constraint result code.
    EXPECT_EQ(Error_Of([&] { set->Update(); }), On_File() ? 19 : Unexplained);  // NOT NULL constraint
    EXPECT_TRUE(set->AddNewPending());
    set->SetField("Title", "mended");
    set->Update();
    EXPECT_EQ(set->RecordCount(), 2);

    // Another program deleted the record being edited.
    catalogue.Run_Sql("DELETE FROM Main WHERE Title = 'only'");
    set->SetField("Artist", "lost");
    EXPECT_EQ(Error_Of([&] { set->Update(); }), RecordDeleted);
    EXPECT_EQ(set->RecordCount(), 1);
}

TEST_P(RecordsetTest, DeleteKeepsTheCursorForTheNextMove)
{
    Fill({"a", "b", "c"});
    auto set = Open();
    // The set opens on the first record, a, so this step reaches b.
    set->MoveNext();  // b
    set->Delete();
    // A deleted record has no place and its fields cannot be read, but the cursor remembers where
    // it was.
    EXPECT_EQ(set->AbsolutePosition(), -1);
    EXPECT_EQ(Error_Of([&] { set->Field("Title"); }), RecordDeleted);
    set->MoveNext();
    EXPECT_EQ(Title(*set), "c");

    // The last record: MoveNext gives EOF, MoveLast the new last.
    set->Delete();
    // Deleting c, the last record, leaves nothing after it, while MoveLast finds a.
    set->MoveNext();
    EXPECT_TRUE(set->EOF_());
    set->MoveLast();
    EXPECT_EQ(Title(*set), "a");

    // The only record: the moves after it fail, the set is empty.
    set->Delete();
    set->MoveNext();
    EXPECT_TRUE(set->EOF_());
    // On an empty set both moves fail with NoCurrentRecord instead of landing on BOF or EOF.
    EXPECT_EQ(Error_Of([&] { set->MoveLast(); }), NoCurrentRecord);
    EXPECT_EQ(Error_Of([&] { set->MoveNext(); }), NoCurrentRecord);
    EXPECT_EQ(set->RecordCount(), 0);
    set->Requery();
    // After Requery an empty set is at BOF and EOF at once.
    EXPECT_TRUE(set->BOF_() && set->EOF_());
    EXPECT_EQ(set->AbsolutePosition(), -1);
}

TEST_P(RecordsetTest, SeesAnotherConnectionsRecords)
{
    Fill({"b", "d"});
    auto set = Open();
    set->MoveLast();
    EXPECT_EQ(set->AbsolutePosition(), 1);
    EXPECT_EQ(set->RecordCount(), 2);

    const ChangeStamp before = set->Stamp();
    // Fill runs on the catalogue's connection, not the set's.
    Fill({"a", "c", "e"});
    // The file tells at once; the server's word of it comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(set->Stamp() == before); }, 10000));
    EXPECT_EQ(set->RecordCount(), 5);
    // d keeps its identity and its place is recounted: a, b, c now come before it.
    EXPECT_EQ(set->AbsolutePosition(), 3);  // d, after a, b, c
    set->MoveNext();
    EXPECT_EQ(Title(*set), "e");
    set->Requery();
    // Requery puts the cursor back on the first record.
    EXPECT_EQ(Title(*set), "a");

    // A second set on the same connection sees this one's records at once.
    auto other = database->OpenRecordset("Main");
    EXPECT_EQ(other->RecordCount(), 5);
    set->AddNew();
    set->SetField("Title", "f");
    set->Update();
    // The other set counts the new record without a Requery, because both share one Database.
    EXPECT_EQ(other->RecordCount(), 6);
    other->MoveLast();
    EXPECT_EQ(Title(*other), "f");
    EXPECT_EQ(other->AbsolutePosition(), 5);
}

TEST_P(RecordsetTest, SortSelectsTheTitleIndex)
{
    Fill({"b", "a"});
    auto set = Open();
    set->MoveLast();
    set->SetIndex("title");
    // SetIndex takes the name in any case and moves to the first record, so the set, which was on
    // b, is now on a.
    EXPECT_EQ(set->Index(), On_File() ? "Title" : "title");  // as the catalogue names it: the server folds names
    EXPECT_EQ(Title(*set), "a");
}

TEST_P(RecordsetTest, ReadsNullsWrittenByAnotherProgram)
{
    Fill({"x"});
    // This row sets only Title, leaving every other field null; the empty title sorts first.
    catalogue.Run_Sql("INSERT INTO Main (Title) VALUES ('')");
    auto set = Open();
    EXPECT_EQ(Title(*set), "");
    for (const QString& name : set->FieldNames()) {
        // Compared ignoring case because the server folds field names.
        if (name.compare("Title", Qt::CaseInsensitive) != 0) {
            EXPECT_FALSE(set->Field(name).isValid()) << name.toStdString();
        }
    }
    // FieldNames gives 16 names for this catalogue's Main.
    EXPECT_EQ(set->FieldNames().size(), 16);
    set->MoveNext();
    EXPECT_EQ(set->Field("Artist").toString(), "by x");
}

// Text in a number field is something only the file can hold.
TEST(RecordsetFile, ReadsValuesWrittenByTheSqliteTool)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    QProcess tool;
    // Writes through the sqlite3 command line tool, outside the engine, so the values keep
    // whatever storage SQLite gives them.
    tool.start("sqlite3", {file, "INSERT INTO Main (Title) VALUES (''); INSERT INTO Main (Title, Duration, Year) "
                                 "VALUES ('x', 'abc', 'c. 1975');"});
    ASSERT_TRUE(tool.waitForFinished(10000));
    // A failing tool shows its error output in the test log.
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    auto database = DBEngine::OpenDatabase(file);
    auto set = database->OpenRecordset("main");
    EXPECT_EQ(set->Field("Title").toString(), "");
    for (const QString& name : set->FieldNames()) {
        // Compared exactly, as the file keeps names as the schema spells them.
        if (name != "Title") {
            EXPECT_FALSE(set->Field(name).isValid()) << name.toStdString();
        }
    }
    set->MoveNext();
    EXPECT_EQ(set->Field("Duration").toString(), "abc");
    EXPECT_EQ(set->Field("Year").toString(), "c. 1975");
}

TEST_P(RecordsetTest, NonLatinTextRoundTrips)
{
    const QStringList titles{"Ça va — ça ira", "Катюша", "東京ブギウギ", "🎵 Song 🎸", "أغنية"};
    auto set = Open();
    for (const QString& title : titles) {
        set->AddNew();
        set->SetField("Title", title);
        set->SetField("PathFilename", "/music/" + title + ".mp3");
        set->Update();
        set->SetBookmark(set->LastModified());
        // Each title is read back at once through LastModified, before any Requery.
        EXPECT_EQ(Title(*set), title);
    }
    set->Requery();
    QStringList read;
    // No MoveFirst is needed, as Requery leaves the set on the first record.
    for (; !set->EOF_(); set->MoveNext()) {
        read << Title(*set);
        EXPECT_EQ(set->Field("PathFilename").toString(), "/music/" + Title(*set) + ".mp3");
    }
    EXPECT_EQ(read.size(), titles.size());
    // Only membership is checked, since the order of these scripts depends on the engine's
    // collation.
    for (const QString& title : titles)
        EXPECT_TRUE(read.contains(title)) << title.toStdString();
}

// Enough records that positions far from both ends are counted the long way.
TEST_P(RecordsetTest, PositionsHoldAnywhereAndAcrossDelete)
{
    // 3001 is prime and 7919 is not a multiple of it, so x * 7919 mod 3001 differs for each x in
    // 1..3000 and the titles are distinct but not in ID order; for x = 1, 7919 - 6002 = 1917 gives
    // T101917.
    catalogue.Run_Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                  "INSERT INTO Main (Title) SELECT 'T' || (100000 + (x * 7919) % 3001) FROM n");
    auto set = Open();
    for (int id : {1, 2, 17, 1500, 2999, 3000}) {
        set->SetBookmark(QByteArray::number(id));
        // The row comparison (Title, ID) < (title, id) counts the records before that one in
        // Title-then-ID order; all titles are T plus digits, so case plays no part.
        const QString expected = catalogue.Query_Sql(QString("SELECT count(*) FROM Main WHERE (Title, ID) < "
                                                         "((SELECT Title FROM Main WHERE ID = %1), %1)")
                                                     .arg(id))
                                     .value(0);
        EXPECT_EQ(QString::number(set->AbsolutePosition()), expected) << id;
    }
    set->MoveFirst();
    for (int i = 0; i < 1500; ++i)
        set->MoveNext();
    EXPECT_EQ(set->AbsolutePosition(), 1500);
    // Read before the delete: once the record at 1500 is gone, the one at 1501 moves into place
    // 1500.
    const QString successor = catalogue.Query_Sql("SELECT Title FROM Main ORDER BY Title, ID LIMIT 1 OFFSET 1501").value(0);
    set->Delete();
    set->MoveNext();
    EXPECT_EQ(Title(*set), successor);
    EXPECT_EQ(set->AbsolutePosition(), 1500);
    // Deleting the successor too leaves the cursor between 1499 and the rest, so MovePrevious
    // reaches 1499.
    set->Delete();
    set->MovePrevious();
    EXPECT_EQ(set->AbsolutePosition(), 1499);
    set->MoveLast();
    // Two of the 3000 records are gone, so the last has place 2997.
    EXPECT_EQ(set->AbsolutePosition(), 2997);
}

// A catalogue made by another tool, without the counter the schema keeps.
TEST(RecordsetCount, CountsWithoutTheCounterTable)
{
    TestFolder folder;
    const QString file = folder.write("plain.mdb", {});  // an empty file is an empty database
    Run_Sql(file, "CREATE TABLE Main (ID INTEGER PRIMARY KEY, Title TEXT NOT NULL DEFAULT '', Artist TEXT);"
                  "INSERT INTO Main (Title) VALUES ('a'), ('b')");
    auto database = DBEngine::OpenDatabase(file);
    auto set = database->OpenRecordset("main");
    EXPECT_EQ(set->RecordCount(), 2);
    set->Delete();
    EXPECT_EQ(set->RecordCount(), 1);
    // The ID key is not among the field names.
    EXPECT_EQ(set->FieldNames(), (QStringList{"Title", "Artist"}));
}

// On the server: a catalogue whose counter no trigger keeps any more.
TEST(RecordsetCount, CountsWithoutTheCounterTriggers)
{
    TestFolder folder;
    const TestCatalogue catalogue(Engine::Server, folder.path());
    ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
    catalogue.Run_Sql("DROP TRIGGER MainCountInsert ON Main; DROP TRIGGER MainCountDelete ON Main;"
                      "INSERT INTO Main (Title) VALUES ('a'), ('b')");
    auto database = DBEngine::OpenDatabase(catalogue.Name());
    auto set = database->OpenRecordset("main");
    EXPECT_EQ(set->RecordCount(), 2);
    set->Delete();
    EXPECT_EQ(set->RecordCount(), 1);
    // The counter stays at 0 after two inserts and a delete, so RecordCount came from the rows
    // themselves.
    EXPECT_EQ(catalogue.Query_Sql("SELECT Records FROM MainCount"), QStringList{"0"});
}

// Own writes keep the known place of the current record without a recount;
// the figures must equal a fresh count.
TEST_P(RecordsetTest, OwnWritesKeepThePlaceRight)
{
    Fill({"b", "d", "f"});
    auto set = Open();
    // Opened on b, one step reaches d at place 1.
    set->MoveNext();  // d, at 1
    EXPECT_EQ(set->AbsolutePosition(), 1);
    for (const char* title : {"a", "e", "c"}) {
        set->AddNew();
        set->SetField("Title", title);
        set->Update();
    }
    EXPECT_EQ(Title(*set), "d");
    // The set stays on d; of the three added, only a and c sort before it.
    EXPECT_EQ(set->AbsolutePosition(), 3);  // a, b, c before it
    set->SetField("Artist", "x");
    set->Update();
    // Editing a field other than Title leaves the place unchanged.
    EXPECT_EQ(set->AbsolutePosition(), 3);
    set->SetField("Title", "g");
    set->Update();
    // Renamed g, d sorts after a, b, c, e and f, so its place is 5.
    EXPECT_EQ(set->AbsolutePosition(), 5);
    set->SetBookmark(set->LastModified());
    EXPECT_EQ(set->AbsolutePosition(), 5);
    auto fresh = database->OpenRecordset("main");
    fresh->SetBookmark(set->Bookmark());
    // A new set counting from scratch agrees with the place kept across the writes.
    EXPECT_EQ(fresh->AbsolutePosition(), 5);
}

// Runs every RecordsetTest once per engine in Both_Engines, named by Engine_Name.
INSTANTIATE_TEST_SUITE_P(, RecordsetTest, Both_Engines, Engine_Name);
