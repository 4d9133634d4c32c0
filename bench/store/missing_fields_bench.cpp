// The next record without an artist (or a year) and how many there are, on a
// catalogue of N records (argument, default 1000000) in a file and on a
// server, through the engine, beside the sqlite3 tool and psql running the
// same SQL. One record in a hundred lacks its artist, one in three its year.

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "store/db_connection.h"
#include "store/db_engine.h"
#include "store/recordset.h"
#include "large_catalogue.h"
#include "large_server_catalogue.h"

namespace {

// The number of timed samples kept for each measure; Time_Engine takes Repeats + 1 and drops the
// first.
constexpr int Repeats = 200;

// ID % 100 = 7 clears the artist, one in a hundred, and ID % 3 = 0 clears the year, one in three.
// ID 7 loses only its artist (7 % 3 = 1), while ID 207 loses both. The WHERE touches only rows
// that change.
const char* const Lacking_Sql =
    "UPDATE Main SET Artist = CASE WHEN ID % 100 = 7 THEN NULL ELSE Artist END, "
    "Year = CASE WHEN ID % 3 = 0 THEN NULL ELSE Year END WHERE ID % 100 = 7 OR ID % 3 = 0";

double Time_Ms(const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    // nsecsElapsed is divided by 1e6 to give fractional milliseconds, fine enough for
    // sub-millisecond lookups.
    return timer.nsecsElapsed() / 1e6;
}

void Print(const char* engine, const QString& what, std::vector<double> ours, double tool, const char* toolName)
{
    // The engine's samples give a median and a worst case; the tool gives one per-statement figure
    // beside them.
    const double median = Median(ours);
    const double worst = *std::max_element(ours.begin(), ours.end());
    std::printf("%-7s %-36s median %7.3f ms  max %7.3f ms   %-7s %7.3f ms\n", engine, qPrintable(what), median, worst,
                toolName, tool);
}

QString Next_Sql(const DbConnection& connection, Missing what)
{
    // Finds the first record lacking the field that comes after a given key in title order, with
    // ID breaking ties. File_Engine fills ?1 and ?2 in this text with a literal title and ID; the
    // server prepares it as s.
    return QStringLiteral("SELECT ID FROM Main WHERE %1 AND %2 ORDER BY %3, ID LIMIT 1")
        .arg(Missing_Condition(what), Key_Compare_Sql(connection, ">", 1), connection.Title_Key());
}

QString Count_Sql(Missing what)
{
    // Reads the trigger-kept total from MainMissing instead of counting Main.
    return QStringLiteral("SELECT %1 FROM MainMissing").arg(what == Missing::Artist ? "Artists" : "Years");
}

QString Name(Missing what)
{
    return what == Missing::Artist ? QStringLiteral("an artist") : QStringLiteral("a year");
}

struct Timed {
    // The vectors run in parallel by sample. from keeps all Repeats + 1 start keys for the tools,
    // while next and count lose their first sample.
    std::vector<double> next, count;
    std::vector<RecordKey> from;
};

// From records in the middle of the order, reached untimed; the count on a
// fresh record set each time, so nothing is cached.
Timed Time_Engine(Database& database, Missing what, int records)
{
    Timed timed;
    auto set = database.OpenRecordset("Main");
    auto* random = QRandomGenerator::global();
    for (int i = 0; i <= Repeats; ++i) {
        // The bookmark is a random ID from 1 to records, as text. Moving there is not timed.
        set->SetBookmark(QByteArray::number(1 + random->bounded(records)));
        // The start key is taken before Find_Missing moves the set, so the tools can repeat the
        // search from the same place.
        timed.from.push_back(*set->Search_Key());
        timed.next.push_back(Time_Ms([&] {
            if (!set->Find_Missing(what))
                qFatal("no record without %s", qPrintable(Name(what)));
        }));
        // A new record set for each sample, so the count cannot reuse a result an earlier set
        // already holds.
        auto fresh = database.OpenRecordset("Main");
        timed.count.push_back(Time_Ms([&] { fresh->Count_Missing(what); }));
    }
    timed.next.erase(timed.next.begin());  // the first prepares its statement
    // The count's first sample is dropped too, so both keep Repeats samples.
    timed.count.erase(timed.count.begin());
    return timed;
}

QString Sql_Literal(const QVariant& value)
{
    // Strings are quoted with inner quotes doubled, so O'Neil becomes 'O''Neil'; other values are
    // written as their toString text.
    return value.typeId() == QMetaType::QString ? "'" + value.toString().replace("'", "''") + "'" : value.toString();
}

void File_Engine(int records)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("musiclist.mdb");
    Fill_Catalogue(file, records);
    sqlite3* db = nullptr;
    // Lacking_Sql is applied through sqlite3 directly, before the engine opens the file.
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db, Lacking_Sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto database = DBEngine::OpenDatabase(file);
    for (const Missing what : {Missing::Artist, Missing::Year}) {
        const Timed timed = Time_Engine(*database, what, records);
        QString script;
        const QString next = Next_Sql(database->Connection(), what);
        for (const RecordKey& key : timed.from)
            script += QString(next).replace("?1", Sql_Literal(key.title)).replace("?2", key.id.toString()) + ";\n";
        const double tool = Tool_Each_Ms(file, script, 1) / timed.from.size();
        Print("file", "next record without " + Name(what), timed.next, tool, "sqlite3");
        Print("file", "count of records without " + Name(what), timed.count,
              Tool_Each_Ms(file, Count_Sql(what) + ';', Repeats), "sqlite3");
    }
    // The baseline the counter spares: a real count over Main for records lacking a year.
    std::printf("file    (without the counter, sqlite3 counting over the partial index: %.1f ms)\n",
                Tool_Each_Ms(file, "SELECT count(*) FROM Main WHERE " + Missing_Condition(Missing::Year) + ';', 5));
}

void Server_Engine(int records)
{
    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    const QString catalogue = server.New_Catalogue();
    Fill_Server_Catalogue(server, catalogue, records);
    server.Run_Sql(catalogue, Lacking_Sql);
    // Refreshes the planner's statistics after Lacking_Sql's updates, before anything is timed.
    server.Run_Sql(catalogue, "VACUUM ANALYZE Main");
    auto database = DBEngine::OpenDatabase(catalogue);
    for (const Missing what : {Missing::Artist, Missing::Year}) {
        const Timed timed = Time_Engine(*database, what, records);
        QStringList executes;
        for (const RecordKey& key : timed.from)
            executes << "EXECUTE s" + Args({key.title, key.id}) + ";";
        std::vector<double> tool = Psql_Times(catalogue, {{"s", Next_Sql(database->Connection(), what)}}, executes);
        // The first psql time is dropped, as the engine's first was.
        tool.erase(tool.begin());
        Print("server", "next record without " + Name(what), timed.next, Median(tool), "psql");
        // Repeats + 1 executions, so Repeats remain after the first is dropped.
        tool = Psql_Times(catalogue, {{"s", Count_Sql(what)}}, QStringList(Repeats + 1, "EXECUTE s;"));
        tool.erase(tool.begin());
        Print("server", "count of records without " + Name(what), timed.count, Median(tool), "psql");
    }
    std::vector<double> counted = Psql_Times(
        catalogue, {{"s", "SELECT count(*) FROM Main WHERE " + Missing_Condition(Missing::Year)}},
        QStringList(6, "EXECUTE s;"));
    counted.erase(counted.begin());
    std::printf("server  (without the counter, psql counting over the partial index: %.1f ms)\n", Median(counted));
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The record count is at least 1000.
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    std::printf("%d records; medians of %d, the tools' times per statement\n", records, Repeats);
    File_Engine(records);
    Server_Engine(records);
    return 0;
}
