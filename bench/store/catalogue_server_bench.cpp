// The catalogue window's commands on a server catalogue of N records
// (argument, default 1000000), through the engine, beside psql running the
// same SQL, prepared, over the same socket: psql's own \timing of each
// EXECUTE, so both pay one round trip and the same plans.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <functional>
#include <map>

#include "store/db_engine.h"
#include "large_catalogue.h"
#include "large_server_catalogue.h"
#include "support/pg_server.h"

namespace {

// Each loop runs Repeats + 1 times, and Steady drops the first run on both sides.
constexpr int Repeats = 200;
// Sets both psql's pass and the checkpoint lookup. With 100000 records this gives ceil(100000 /
// 1024) = 98 checkpoints.
constexpr long long Spacing = 1024;  // the engine's position checkpoints
// Sets the number of rows one scan slice reads. The record count is also held to at least twice
// this, 50000.
constexpr int Slice_Rows = 25000;

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// Measures in nanoseconds and returns milliseconds with a fraction.
double Time_Ms(const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    return timer.nsecsElapsed() / 1e6;
}

// Prints three decimals, right-justified to nine characters.
QString Ms(double ms)
{
    return QString::number(ms, 'f', 3).rightJustified(9) + " ms";
}

// Shows the median and the largest time for each side. The ratio is ours over psql and prints 0
// when psql's median is 0.
void Print(const QString& what, const std::vector<double>& ours, const std::vector<double>& tool)
{
    const double median = Median(ours);
    const double base = Median(tool);
    Out() << what.leftJustified(34) << " ours median" << Ms(median) << " max" << Ms(*std::max_element(ours.begin(), ours.end()))
          << "   psql median" << Ms(base) << " max" << Ms(*std::max_element(tool.begin(), tool.end())) << "   ratio "
          << QString::number(base > 0 ? median / base : 0.0, 'f', 2) << Qt::endl;
}

// Times of `each` statements in a row taken together.
std::vector<double> Sums(const std::vector<double>& times, size_t each)
{
    std::vector<double> sums;
    // Only whole groups are summed. With 7 times and each = 3, this gives sums of times 0–2 and
    // 3–5, and the seventh time is left out.
    for (size_t i = 0; i + each <= times.size(); i += each) {
        double sum = 0;
        for (size_t j = i; j < i + each; ++j)
            sum += times[j];
        sums.push_back(sum);
    }
    return sums;
}

// The first run of each prepares its statement: left out on both sides.
std::vector<double> Steady(std::vector<double> times)
{
    times.erase(times.begin());
    return times;
}

// The bookmark comes first, then the fields in FieldNames order. titleAt, commentsAt and keyOf all
// depend on this layout.
QVariantList Record(Recordset& set)
{
    QVariantList values{set.Bookmark().toLongLong()};
    for (const QString& field : set.FieldNames())
        values << set.Field(field);
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Records are held to at least 50000, so a slice of 25000 rows never covers the whole
    // catalogue.
    const int records = argc > 1 ? std::max(Slice_Rows * 2, QByteArray(argv[1]).toInt()) : 1000000;
    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    const QString catalogue = server.New_Catalogue();
    // The fill is timed and printed alongside the table's total size on the server.
    const double filled = Time_Ms([&] { Fill_Server_Catalogue(server, catalogue, records); });
    Out() << "Server catalogue of " << records << " records made in " << QString::number(filled, 'f', 0) << " ms ("
          << server.Query_Sql(catalogue, "SELECT pg_size_pretty(pg_total_relation_size('main'))").value(0) << ")"
          << Qt::endl;

    auto database = DBEngine::OpenDatabase(catalogue);
    DbConnection& connection = database->Connection();
    auto set = database->OpenRecordset("Main");
    const QStringList fields = set->FieldNames();
    // The engine's statements, written as recordset.cpp and position_index.cpp write them.
    const QString key = connection.Title_Key();
    // The three pieces are concatenated into statements: select + forward for MoveFirst, select +
    // backward for MoveLast, and so on.
    const auto [select, forward, backward] = Engine_Title_Walk(connection, fields);
    const QString byId = select + "WHERE ID = ?1";
    // Puts ID at ?first and field f at ?(first + f + 1). Update uses unchanged(2) because ?1
    // carries the new comments, and Delete uses unchanged(1).
    auto unchanged = [&](int first) {
        QStringList terms{QStringLiteral("ID = ?%1").arg(first)};
        for (int f = 0; f < fields.size(); ++f)
            terms << connection.Same_Value(Sql_Name(fields[f]), QStringLiteral("?%1").arg(first + f + 1));
        return terms.join(" AND ");
    };

    // Records in the middle of the order, the same for both sides.
    auto* random = QRandomGenerator::global();
    std::vector<QVariantList> middle;
    for (int i = 0; i <= Repeats; ++i) {
        // bounded(n) returns values from 0 to n - 1. With 1,000,000 records the bookmarks fall
        // from 250000 to 749999.
        set->SetBookmark(QByteArray::number(records / 4 + random->bounded(records / 2)));
        middle.push_back(Record(*set));
    }
    // Adds 1 because row[0] holds the bookmark.
    const int titleAt = 1 + int(fields.indexOf("title"));
    // The title and ID together form the order key that psql's statements take.
    auto keyOf = [&](const QVariantList& row) { return QVariantList{row[titleAt], row[0]}; };

    {
        std::vector<double> ours, tool;
        // Runs 21 opens, and Steady drops the first.
        for (int i = 0; i <= 20; ++i) {
            std::unique_ptr<Database> opened;
            std::unique_ptr<Recordset> first;
            ours.push_back(Time_Ms([&] {
                opened = DBEngine::OpenDatabase(catalogue);
                first = opened->OpenRecordset("Main");
            }));
        }
        // A psql process connecting and running the same statements, less its own start.
        const QString statements =
            "SET lock_timeout = '3s'; LISTEN catalogue_changed; "
            "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
            "to_regclass('main') AND attnum > 0 AND NOT attisdropped ORDER BY attnum; "
            "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
            "to_regclass('main') AND attnum > 0 AND NOT attisdropped ORDER BY attnum; "
            "SELECT to_regclass('maincount') IS NOT NULL AND (SELECT count(*) FROM pg_trigger WHERE tgrelid = "
            "to_regclass('main') AND tgname IN ('maincountinsert', 'maincountdelete')) = 2; " +
            select + forward + ";";
        // Measures a whole psql process by wall clock, from start to finish, with its output
        // discarded.
        auto wall = [&](const QStringList& arguments) {
            return Time_Ms([&] {
                QProcess psql;
                psql.setStandardOutputFile(QProcess::nullDevice());
                psql.start("psql", arguments);
                psql.waitForFinished(-1);
            });
        };
        for (int i = 0; i <= 20; ++i)
            tool.push_back(std::max(0.0, wall({"-X", "-q", "-d", catalogue, "-c", statements}) - wall({"--version"})));
        Print("Open (connect, fields, first)", Steady(ours), Steady(tool));
        Out() << "  (psql here: a process connecting and running the open's statements, less `psql --version`)"
              << Qt::endl;
    }

    auto sameSql = [&](const QString& name, const QString& sql, const std::function<void()>& command) {
        std::vector<double> ours;
        for (int i = 0; i <= Repeats; ++i)
            ours.push_back(Time_Ms(command));
        // psql gets Repeats + 1 identical EXECUTEs of the one statement, the same count as the
        // engine's runs.
        Print(name, Steady(ours), Steady(Psql_Times(catalogue, {{"s", sql}}, QStringList(Repeats + 1, "EXECUTE s;"))));
    };
    sameSql("MoveFirst", select + forward, [&] { set->MoveFirst(); });
    sameSql("MoveLast", select + backward, [&] { set->MoveLast(); });

    // From a record in the middle, reached untimed.
    auto fromMiddle = [&](const QString& name, const QString& sql, const std::function<void()>& command) {
        std::vector<double> ours;
        QStringList executes;
        for (const QVariantList& row : middle) {
            // The bookmark is set outside the timed part, so only the move is counted.
            set->SetBookmark(QByteArray::number(row[0].toLongLong()));
            ours.push_back(Time_Ms(command));
            // psql is given the row's title and ID, so its statement starts from the record
            // MoveNext leaves.
            executes << "EXECUTE s" + Args(keyOf(row)) + ";";
        }
        Print(name, Steady(ours), Steady(Psql_Times(catalogue, {{"s", sql}}, executes)));
    };
    fromMiddle("MoveNext", select + "WHERE " + Key_Compare_Sql(connection, ">", 1) + " " + forward,
               [&] { set->MoveNext(); });
    fromMiddle("MovePrevious", select + "WHERE " + Key_Compare_Sql(connection, "<", 1) + " " + backward,
               [&] { set->MovePrevious(); });

    {
        std::vector<double> ours;
        QStringList executes;
        for (const QVariantList& row : middle) {
            const QByteArray bookmark = QByteArray::number(row[0].toLongLong());
            ours.push_back(Time_Ms([&] { set->SetBookmark(bookmark); }));
            executes << "EXECUTE s('" + bookmark + "');";
        }
        Print("SetBookmark", Steady(ours), Steady(Psql_Times(catalogue, {{"s", byId}}, executes)));
    }

    {
        // Each time a fresh record set of the same connection: nothing counted yet.
        std::vector<double> ours;
        for (int i = 0; i <= Repeats; ++i) {
            auto fresh = database->OpenRecordset("Main");
            // Opening the set happens outside the timed part. Only the first count of each fresh
            // set is timed.
            ours.push_back(Time_Ms([&] { fresh->RecordCount(); }));
        }
        Print("RecordCount (first of a set)", Steady(ours),
              Steady(Psql_Times(catalogue, {{"s", "SELECT Records FROM MainCount"}},
                                QStringList(Repeats + 1, "EXECUTE s;"))));
    }

    const QString bound = connection.Title_Key_Of("?1");
    {
        // The first place asked builds the checkpoints: one pass over the index.
        constexpr int Builds = 4;
        std::vector<double> ours;
        for (int i = 0; i < Builds; ++i) {
            auto fresh = database->OpenRecordset("Main");
            fresh->SetBookmark(QByteArray::number(middle[i][0].toLongLong()));
            ours.push_back(Time_Ms([&] { fresh->AbsolutePosition(); }));
        }
        // The same pass in psql, in a snapshot as the engine reads it.
        const long long steps = (records + Spacing - 1) / Spacing;
        const QStringList build{"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY;",
                                "EXECUTE pass(" + QString::number(Spacing) + ");", "COMMIT;"};
        QStringList executes;
        for (int i = 0; i < Builds; ++i)
            executes << build;
        const std::map<QString, QString> prepared{{"pass", connection.Every_Nth_Key()}};
        // All four builds are kept, since each is a first build. psql's times are summed per
        // BEGIN, EXECUTE, COMMIT group.
        Print("AbsolutePosition, first (builds)", ours,
              Sums(Psql_Times(catalogue, prepared, executes), size_t(build.size())));
        Out() << "  (" << steps << " checkpoints; psql's figure is the pass alone)" << Qt::endl;
    }

    {
        // Places in the middle once built: two counts of 1024 near the key,
        // one from the checkpoint before it.
        set->SetBookmark(QByteArray::number(middle[0][0].toLongLong()));
        // This first call builds the checkpoints and is not timed, so the loop below only measures
        // lookups.
        set->AbsolutePosition();
        std::vector<double> ours;
        std::vector<long long> places;
        for (const QVariantList& row : middle) {
            set->SetBookmark(QByteArray::number(row[0].toLongLong()));
            long long place = 0;
            ours.push_back(Time_Ms([&] { place = set->AbsolutePosition(); }));
            places.push_back(place);
        }
        // Lists every Spacing-th record in title order as "ID|Title", starting from n = 0, which
        // gives the records at 0, 1024, 2048 and so on.
        const QStringList checkpoints = server.Query_Sql(catalogue, QStringLiteral(
            "SELECT ID || '|' || Title FROM (SELECT ID, Title, row_number() OVER (ORDER BY %1, ID) - 1 AS n FROM Main) "
            "AS ordered WHERE n % %2 = 0 ORDER BY n").arg(key).arg(Spacing));
        QStringList executes;
        for (size_t i = 0; i < middle.size(); ++i) {
            // A place of 5000 gives int(5000 / 1024) = 4, the fifth checkpoint, at n = 4096.
            const QString checkpoint = checkpoints.value(int(places[i] / Spacing));
            const QVariantList from{checkpoint.section('|', 1), checkpoint.section('|', 0, 0)};
            // before and after take ?1 = title, ?2 = ID and ?3 = the limit Spacing. between takes
            // the checkpoint's key as ?1 and ?2 and the record's key as ?3 and ?4.
            executes << "EXECUTE before" + Args(keyOf(middle[i]) << Spacing) + ";"
                     << "EXECUTE after" + Args(keyOf(middle[i]) << Spacing) + ";"
                     << "EXECUTE between" + Args(from + keyOf(middle[i])) + ";";
        }
        const QString near = "SELECT count(*) FROM (SELECT 1 FROM Main WHERE %1 LIMIT ?3) AS near";
        const std::map<QString, QString> prepared{
            {"before", near.arg(Key_Compare_Sql(connection, "<", 1))},
            {"after", near.arg(Key_Compare_Sql(connection, ">=", 1))},
            {"between", QStringLiteral("SELECT count(*) FROM Main WHERE %1 >= %2 AND %1 <= %3 AND %4 AND %5")
                            .arg(key, connection.Title_Key_Of("?1"), connection.Title_Key_Of("?3"),
                                 Key_Compare_Sql(connection, ">=", 1), Key_Compare_Sql(connection, "<", 3))}};
        // psql's three counts for each place are summed into one figure.
        Print("AbsolutePosition, middle, built", Steady(ours), Steady(Sums(Psql_Times(catalogue, prepared, executes), 3)));
    }

    {
        // The window's edit of the current record: one field, then Update.
        set->SetBookmark(QByteArray::number(middle[0][0].toLongLong()));
        std::vector<double> ours;
        for (int i = 0; i <= Repeats; ++i)
            ours.push_back(Time_Ms([&] {
                set->SetField("comments", "edited " + QString::number(i));
                set->Update();
            }));
        // psql edits middle[1], while the engine's loop edits middle[0].
        QVariantList row = middle[1];
        const int commentsAt = 1 + int(fields.indexOf("comments"));
        QStringList executes;
        for (int i = 0; i <= Repeats; ++i) {
            const QString comments = "psql " + QString::number(i);
            executes << "EXECUTE edit" + Args(QVariantList{comments} + row) + ";"
                     << "EXECUTE read('" + row[0].toString() + "');";
            // Keeps row equal to the stored record, so the next edit's compare of every field
            // matches.
            row[commentsAt] = comments;
        }
        const std::map<QString, QString> prepared{
            {"edit", "UPDATE Main SET \"comments\" = ?1 WHERE " + unchanged(2) + " RETURNING ID"}, {"read", byId}};
        Print("Update (one field edited)", Steady(ours), Steady(Sums(Psql_Times(catalogue, prepared, executes), 2)));
    }

    // New records, then deleted: the engine's by the engine, psql's by psql.
    const QStringList added{"title", "artist", "year", "pathfilename"};
    // Makes the ID followed by every field. Only title, artist, year and pathfilename are filled,
    // and the rest are null.
    auto addedRow = [&](qlonglong id, const QString& title) {
        QVariantList row{id};
        for (const QString& field : fields)
            row << (field == "title"          ? QVariant(title)
                    : field == "artist"       ? QVariant("Artist added")
                    : field == "year"         ? QVariant("2026")
                    : field == "pathfilename" ? QVariant("/music/added/" + title + ".mp3")
                                              : QVariant());
        return row;
    };
    std::vector<QVariantList> ourAdded, psqlAdded;
    {
        // With the place of the current record known, as the window keeps it.
        set->SetBookmark(QByteArray::number(middle[0][0].toLongLong()));
        // Fixes the current record's place before adding, and `current` holds its key for psql's
        // moved count.
        set->AbsolutePosition();
        const QVariantList current = keyOf(Record(*set));
        std::vector<double> ours;
        QStringList executes;
        for (int i = 0; i <= Repeats; ++i) {
            const QString title = "Added " + Title_Words()[i % Title_Words().size()] + " " + QString::number(i);
            ours.push_back(Time_Ms([&] {
                set->AddNew();
                const QVariantList row = addedRow(0, title);
                for (const QString& field : added)
                    set->SetField(field, row[1 + fields.indexOf(field)]);
                set->Update();
            }));
            // LastModified is taken as the new record's ID, and the Delete step later uses it as
            // the record's bookmark.
            ourAdded.push_back(addedRow(set->LastModified().toLongLong(), title));
            const QVariantList row = addedRow(0, "Psql " + title);
            QVariantList values;
            for (const QString& field : added)
                values << row[1 + fields.indexOf(field)];
            // \gset stores the ID that add returns in the psql variable id, which read and moved
            // then use.
            executes << "EXECUTE add" + Args(values) + " \\gset" << "EXECUTE read(:'id');"
                     << "EXECUTE moved(:'id', " + Literal(current[0]) + ", " + Literal(current[1]) + ");";
        }
        QStringList names;
        for (const QString& field : added)
            names << Sql_Name(field);
        const std::map<QString, QString> prepared{
            {"add", QStringLiteral("INSERT INTO Main (%1) VALUES (?1, ?2, ?3, ?4) RETURNING ID").arg(names.join(", "))},
            {"read", byId},
            {"moved", "SELECT count(*) FROM Main WHERE ID = ?1 AND " + Key_Compare_Sql(connection, "<", 2)}};
        Print("AddNew + Update", Steady(ours), Steady(Sums(Psql_Times(catalogue, prepared, executes), 3)));
        // psql's records are found again by their "Psql Added" title prefix, so psql can delete
        // them.
        const QStringList ids = server.Query_Sql(catalogue, "SELECT ID || '|' || Title FROM Main WHERE Title LIKE "
                                                            "'Psql Added %' ORDER BY ID");
        for (const QString& id : ids)
            psqlAdded.push_back(addedRow(id.section('|', 0, 0).toLongLong(), id.section('|', 1)));
    }

    {
        std::vector<double> ours;
        for (const QVariantList& row : ourAdded) {
            set->SetBookmark(QByteArray::number(row[0].toLongLong()));
            // Each record the engine added is reached outside the timed part and then deleted.
            ours.push_back(Time_Ms([&] { set->Delete(); }));
        }
        QStringList executes;
        for (const QVariantList& row : psqlAdded)
            executes << "EXECUTE s" + Args(row) + ";";
        Print("Delete", Steady(ours),
              Steady(Psql_Times(catalogue, {{"s", "DELETE FROM Main WHERE " + unchanged(1) + " RETURNING ID"}},
                                executes)));
    }

    {
        // Prefixes of titles in the middle, as typed into the find box.
        std::vector<double> ours;
        QStringList executes;
        for (const QVariantList& row : middle) {
            // The prefix length is 3 plus ID mod 8, which ranges from 3 to 10. For example, ID
            // 250013 gives 3 + 5 = 8 characters, lowercased.
            const QString prefix = row[titleAt].toString().left(3 + int(row[0].toLongLong() % 8)).toLower();
            ours.push_back(Time_Ms([&] { set->Find_Title_Start(prefix); }));
            executes << "EXECUTE s" + Args(QVariantList{prefix}) + ";";
        }
        // Takes titles from the prefix's bound onward in forward order, then keeps those that
        // begin with the prefix.
        const QString sql =
            QStringLiteral("SELECT ID FROM (SELECT ID, Title FROM Main WHERE %1 >= %2 %3) AS first WHERE %4")
                .arg(key, bound, forward, connection.Title_Begins_With("?1"));
        Print("Find_Title_Start (prefix)", Steady(ours), Steady(Psql_Times(catalogue, {{"s", sql}}, executes)));
    }

    {
        // A text found nowhere: every slice reads all its rows.
        constexpr int Slices = 21;
        std::vector<double> ours;
        QStringList executes;
        for (int i = 0; i < Slices; ++i) {
            const QVariantList& row = middle[i];
            const RecordKey after{row[titleAt], row[0]};
            // "qqzx" matches no title, so each call reads its full slice of 25000 rows after the
            // given key.
            ours.push_back(Time_Ms([&] { set->Scan_Titles_Holding("qqzx", after, std::nullopt, Slice_Rows); }));
            // Binds ?1 = the LIKE pattern, ?2 = the row limit, and ?3 and ?4 = the key to start
            // after.
            executes << "EXECUTE s" + Args(QVariantList{"%qqzx%", Slice_Rows} + keyOf(row)) + ";";
        }
        const QString sql = QStringLiteral("SELECT ID, Title, %1 FROM Main WHERE %2 ORDER BY %3, ID LIMIT ?2")
                                .arg(connection.Title_Like("?1"), Key_Compare_Sql(connection, ">", 3), key);
        Print("Scan_Titles_Holding (25,000)", Steady(ours), Steady(Psql_Times(catalogue, {{"s", sql}}, executes)));
    }
    return 0;
}
