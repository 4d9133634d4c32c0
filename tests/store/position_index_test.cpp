/*
 * Checks PositionIndex, whose Position(key) must equal the number of records whose (Title, ID)
 * sorts before that key, matched against counts SQLite gives on a separate connection. The fixture
 * opens its own SQLite handle to a fresh catalogue, fills Main with titles drawn from a pool of
 * awkward strings, and mirrors the table as a map of titles by ID. Writes on the index's
 * connection are reported through Own_Write with the change stamp read before them and the old and
 * new keys. Writes not reported, from another connection or the same one, must still be noticed.
 * The last test makes the same checks through a Recordset's AbsolutePosition.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <random>
#include <sqlite3.h>

#include "store/sqlite_connection.h"
#include "store/db_engine.h"
#include "store/position_index.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"
#include "support/test_scale.h"

namespace {

// Equal titles, titles equal but for case (ASCII and beyond), non-Latin
// scripts, emoji, the empty title.
const QStringList Title_Pool{"", " ", "a", "A", "ab", "Ab", "aB", "abc", "ABC", "b", "Z", "z", "_", "0", "10", "9",
                             "Émile", "émile", "Ölüm", "ölüm", "Straße", "STRASSE", "Привет", "привет", "日本",
                             "日本語", "🎵", "🎵 Song", "song 🎵", "a\u0301", "ａ"};

QString Sql_Text(const QString& text)
{
    // Doubles each apostrophe and wraps the text in quotes, so O'Neil becomes 'O''Neil'.
    return "'" + QString(text).replace("'", "''") + "'";
}

class PositionIndexTest : public ::testing::Test {
protected:
    PositionIndexTest()
    {
        sqlite3* handle = nullptr;
        // The handle is opened read-write without create, so the file must exist; members
        // initialise before the constructor body, so Make_Catalogue has already made it.
        sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        connection = std::make_shared<SqliteConnection>(handle, file);
    }

    QString Random_Title()
    {
        const QString title = Title_Pool[qsizetype(random() % Title_Pool.size())];
        // Half the titles get a number from 0 to 39 appended, so "ab" may become "ab17"; exact
        // duplicates and near duplicates both stay common.
        return random() % 2 ? title : title + QString::number(random() % 40);
    }
    void Fill(int records)
    {
        // All inserts run in one transaction, one commit for the whole fill; the map is then
        // rebuilt from the table.
        QString sql = "BEGIN;";
        for (int i = 0; i < records; ++i)
            sql += QString("INSERT INTO Main (Title) VALUES (%1);").arg(Sql_Text(Random_Title()));
        Run_Sql(file, sql + "COMMIT;");
        Read_Titles();
    }
    void Read_Titles()
    {
        titles.clear();
        const QStringList rows = Query_Sql(file, "SELECT ID || '|' || Title FROM Main");
        for (const QString& row : rows)
            titles[row.section('|', 0, 0).toLongLong()] = row.section('|', 1);
    }
    // std::next walks the map to a random offset; the map must hold at least one record, or the
    // modulo divides by zero.
    qint64 Random_Id() { return std::next(titles.begin(), long(random() % titles.size()))->first; }

    // An insert, delete or title change on the index's own connection, told
    // to it as the record set does.
    void Own_Random_Write(PositionIndex& index)
    {
        const QString title = Random_Title();
        // Changes() is read before the statement runs and handed to Own_Write with the keys;
        // WritesItIsNotToldOfAreSeen relies on an own write reported this way not hiding earlier
        // unreported writes.
        const ChangeStamp before = connection->Changes();
        switch (random() % 3) {
        case 0: {
            connection->Prepare(QString("INSERT INTO Main (Title) VALUES (%1)").arg(Sql_Text(title))).Run();
            const qint64 id = sqlite3_last_insert_rowid(connection->Handle());
            // An empty old key reports an insert, an empty new key a delete, and two keys with one
            // ID a title change.
            index.Own_Write(before, std::nullopt, RecordKey{title, id});
            titles[id] = title;
            break;
        }
        case 1: {
            const qint64 id = Random_Id();
            connection->Prepare(QString("DELETE FROM Main WHERE ID = %1").arg(id)).Run();
            index.Own_Write(before, RecordKey{titles[id], id}, std::nullopt);
            titles.erase(id);
            break;
        }
        default: {
            const qint64 id = Random_Id();
            connection->Prepare(QString("UPDATE Main SET Title = %1 WHERE ID = %2").arg(Sql_Text(title)).arg(id)).Run();
            index.Own_Write(before, RecordKey{titles[id], id}, RecordKey{title, id});
            titles[id] = title;
        }
        }
    }

    // Every record's place, and places of keys not in the table, against
    // SQLite's own order as another connection reads it.
    void Expect_Exact(PositionIndex& index, const std::string& when)
    {
        // The order is read through another connection, and its size must match the mirror before
        // any place is compared.
        const QStringList order = Query_Sql(file, "SELECT ID FROM Main ORDER BY Title, ID");
        ASSERT_EQ(order.size(), qsizetype(titles.size())) << when;
        for (qsizetype place = 0; place < order.size(); ++place) {
            const qint64 id = order[place].toLongLong();
            ASSERT_EQ(index.Position({titles[id], id}), place) << when << ", record " << id;
        }
        for (const QString& title : {QString("ab"), QString("m"), QString("日本"), QString("\U0001F600")}) {
            // ID 0 and 2^40 put each probe title below or above every record with that exact
            // title; the expected place is SQLite's own row-value count of smaller keys.
            for (const qint64 id : {qint64(0), qint64(1) << 40}) {
                const long long expected =
                    Query_Sql(file, QString("SELECT count(*) FROM Main WHERE (Title, ID) < (%1, %2)")
                                        .arg(Sql_Text(title))
                                        .arg(id))
                        .value(0)
                        .toLongLong();
                ASSERT_EQ(index.Position({title, id}), expected) << when << ", absent key " << title.toStdString();
            }
        }
    }

    TestFolder folder;
    QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    std::shared_ptr<SqliteConnection> connection;
    std::mt19937 random{20260101};
    std::map<qint64, QString> titles;  // the table's titles by ID, as written
};

}  // namespace

TEST_F(PositionIndexTest, PlacesFollowSqlitesOrderAtAnySpacing)
{
    Fill(2000);
    // The same 2000 records are checked with several spacings, the largest above the record count.
    for (const long long spacing : {1, 7, 100, 5000}) {
        PositionIndex index(connection, spacing);
        Expect_Exact(index, "spacing " + std::to_string(spacing));
    }
    PositionIndex empty(connection, 7);
    // The index was made with 2000 records; the table is then emptied by another connection, so
    // every absent-key probe must give 0.
    Run_Sql(file, "DELETE FROM Main");
    titles.clear();
    Expect_Exact(empty, "empty table");
}

// Own writes shift the checkpoints in place; long runs of them are followed
// by a recount, and nothing in between may be off by one.
TEST_F(PositionIndexTest, OwnInsertsDeletesAndTitleChangesKeepPlacesExact)
{
    Fill(1500);
    PositionIndex index(connection, 16);
    // One query before the writes, so own writes act on an index that has already answered.
    index.Position({QString("a"), 1});
    const int steps = Scaled(400);
    for (int step = 1; step <= steps; ++step) {
        Own_Random_Write(index);
        // Five random records are checked after every write; the full comparison runs every 100
        // steps and after the last.
        for (int check = 0; check < 5; ++check) {
            const qint64 id = Random_Id();
            const long long expected =
                Query_Sql(file, QString("SELECT count(*) FROM Main WHERE (Title, ID) < (%1, %2)")
                                    .arg(Sql_Text(titles[id]))
                                    .arg(id))
                    .value(0)
                    .toLongLong();
            ASSERT_EQ(index.Position({titles[id], id}), expected) << "after write " << step << ", record " << id;
        }
        if (step % 100 == 0 || step == steps)
            Expect_Exact(index, "after write " + std::to_string(step));
    }
}

// Writes the index is not told of: another program's, or another record
// set's on the same connection; an own write told after them must not hide
// them.
TEST_F(PositionIndexTest, WritesItIsNotToldOfAreSeen)
{
    Fill(1000);
    PositionIndex index(connection, 8);
    Expect_Exact(index, "at first");
    // Neither writer reports to the index: one goes through another connection, the other through
    // the index's own connection.
    const std::vector<std::pair<std::string, std::function<void(const QString&)>>> writers{
        {"another connection", [this](const QString& sql) { Run_Sql(file, sql); }},
        {"the same connection", [this](const QString& sql) { connection->Prepare(sql).Run(); }},
    };
    for (const auto& [writer, write] : writers) {
        write(QString("INSERT INTO Main (Title) VALUES (%1)").arg(Sql_Text(Random_Title())));
        write(QString("DELETE FROM Main WHERE ID = %1").arg(Random_Id()));
        write(QString("UPDATE Main SET Title = %1 WHERE ID = %2").arg(Sql_Text(Random_Title())).arg(Random_Id()));
        // The unreported writes bypass the mirror, so it is reread before the reported own write.
        Read_Titles();
        Own_Random_Write(index);
        Expect_Exact(index, "after writes by " + writer);
    }
}

// The record set's place far from both ends through its own Add, title
// change and Delete, and another program's writes.
TEST_F(PositionIndexTest, RecordsetPlacesStayExactThroughItsCommands)
{
    Fill(4000);
    auto database = DBEngine::OpenDatabase(file);
    auto set = database->OpenRecordset("Main");
    auto expected_place = [&](const QByteArray& bookmark) {
        return Query_Sql(file, QString("SELECT count(*) FROM Main WHERE (Title, ID) < "
                                       "((SELECT Title FROM Main WHERE ID = %1), %1)")
                                   .arg(QString(bookmark)))
            .value(0)
            .toLongLong();
    };
    for (int step = 1; step <= Scaled(120); ++step) {
        set->SetBookmark(QByteArray::number(Random_Id()));
        // Steps cycle through an own add, an own title change, an own delete followed by MoveNext,
        // and another program's insert and delete.
        switch (step % 4) {
        case 0:
            set->AddNew();
            set->SetField("Title", Random_Title());
            set->Update();
            break;
        case 1:
            set->SetField("Title", Random_Title());
            set->Update();
            break;
        case 2:
            set->Delete();
            set->MoveNext();
            break;
        default:
            Run_Sql(file, QString("INSERT INTO Main (Title) VALUES (%1); DELETE FROM Main WHERE ID = %2")
                              .arg(Sql_Text(Random_Title()))
                              .arg(Random_Id()));
        }
        Read_Titles();
        // A delete of the last record leaves the set at EOF after MoveNext, where there is no
        // current place to compare.
        if (!set->EOF_()) {
            ASSERT_EQ(set->AbsolutePosition(), expected_place(set->Bookmark())) << "current, step " << step;
        }
        const QByteArray other = QByteArray::number(Random_Id());
        // Bookmarks are IDs as decimal text, so any mirrored ID can be jumped to and its place
        // checked against SQLite's count.
        set->SetBookmark(other);
        ASSERT_EQ(set->AbsolutePosition(), expected_place(other)) << "step " << step;
    }
}
