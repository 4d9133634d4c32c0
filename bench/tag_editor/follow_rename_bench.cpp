// Times a rename that the catalogue's record follows, on a catalogue of N
// records (argument, default 1000000), beside the sqlite3 tool running the
// same SQL on the same file; and the one-time cost of adding the index
// PathFilename to a catalogue made before it.
//
// Ours: the median of runs that each rename a real file (marks changed) and
// then call Follow_Rename, which opens a connection of its own, looks the old
// name up and updates the record in one statement. The tool: one sqlite3
// process runs the same statements (open checks, lookup, update) for 40
// renames; its wall time less the median time of a process that runs one
// trivial statement, divided by 40.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

#include "store/db_engine.h"
#include "common/file_rename.h"
#include "catalogue/follow_rename.h"
#include "tag_editor/rename_follow.h"
#include "large_catalogue.h"

namespace {

double Time_Ms(int runs, const std::function<void(int)>& command)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        command(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

void Print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 2);
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", sql, error);
}

// The schema's catalogue with `records` songs, each with its own path.
void Make_Catalogue(const QString& file, int records)
{
    sqlite3* db = Start_Filling(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Main (Title, Artist, Year, Duration, IntroTime, Ovlaptime, PlayTime, "
                       "PathFilename) VALUES (?1, 'Artist', 1990, 200, 8.3, 12.5, 187.5, ?2)",
                       -1, &insert, nullptr);
    const std::vector<quint32> numbers = Sorted_Song_Numbers(records);
    for (int i = 0; i < records; ++i) {
        const QByteArray title = QString("Song %1").arg(numbers[i], 8, 10, QChar('0')).toUtf8();
        const QByteArray path = QString("/music/%1/%2`8.3~12.5.mp3").arg(i % 5000).arg(QString(title)).toUtf8();
        sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot fill the catalogue: %s", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Finish_Filling(db);
}

QString Quoted(const QString& text)
{
    return "'" + QString(text).replace("'", "''") + "'";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    const int runs = 25;
    const int toolRepetitions = 40;
    QTemporaryDir folder;
    const QString file = folder.filePath("musiclist.mdb");

    QElapsedTimer generation;
    generation.start();
    Make_Catalogue(file, records);
    Print(QString("Catalogue of %1 records made in %2 ms (%3 MB)")
              .arg(records)
              .arg(generation.elapsed())
              .arg(QString::number(QFileInfo(file).size() / 1e6, 'f', 1)));

    // The index added to a catalogue made before it: once, at the first open.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    Exec(db, "DROP INDEX PathFilename");
    sqlite3_close(db);
    QElapsedTimer upgrade;
    upgrade.start();
    DBEngine::OpenDatabase(file);
    const double indexMs = upgrade.nsecsElapsed() / 1e6;

    // A song in a real folder, catalogued; each run moves its intro mark.
    auto songFile = [&](int run) { return folder.filePath(QString("Morning Tide`%1~4.5.mp3").arg(10 + run % 2)); };
    QFile song(songFile(0));
    song.open(QIODevice::WriteOnly);
    song.write("tune");
    song.close();
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    Exec(db, QString("INSERT INTO Main (Title, Duration, IntroTime, Ovlaptime, PlayTime, PathFilename) "
                     "VALUES ('Morning Tide', 200, 10, 4.5, 195.5, %1)")
                 .arg(Quoted(songFile(0)))
                 .toUtf8()
                 .constData());
    sqlite3_close(db);

    std::vector<double> fileRenames, updates, wholes;
    for (int run = 0; run < runs; ++run) {
        const QString from = songFile(run);
        const QString to = songFile(run + 1);
        QElapsedTimer whole;
        whole.start();
        if (Rename_No_Replace(from, to) != 0)
            qFatal("cannot rename %s", qPrintable(from));
        const double renamed = whole.nsecsElapsed() / 1e6;
        const FollowResult result = Follow_Rename(file, Renamed_File(from, to, 200));
        const double total = whole.nsecsElapsed() / 1e6;
        if (result.followed.size() != 1 || !result.failure.isEmpty())
            qFatal("the record did not follow: %s", qPrintable(result.failure));
        fileRenames.push_back(renamed);
        updates.push_back(total - renamed);
        wholes.push_back(total);
    }
    const double nobodys = Time_Ms(runs, [&](int run) {
        Follow_Rename(file, Renamed_File("/nowhere/Song`1~2.mp3", QString("/nowhere/Song`%1~2.mp3").arg(run), 200));
    });

    std::vector<double> starts;
    for (int i = 0; i < 7; ++i)
        starts.push_back(Tool_Wall_Ms(file, "SELECT 1;"));
    const double toolStart = Median(starts);
    const QString openChecks =
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Main' COLLATE NOCASE; "
        "SELECT count(*) FROM pragma_table_info('Main') WHERE name = 'ID' COLLATE NOCASE OR name = 'Title' "
        "COLLATE NOCASE; SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'PathFilename' COLLATE NOCASE;";
    auto toolEach = [&](const std::function<QString(int)>& sqlOf) {
        QString script;
        for (int i = 0; i < toolRepetitions; ++i)
            script += sqlOf(i) + "\n";
        return std::max(0.0, Tool_Wall_Ms(file, script) - toolStart) / toolRepetitions;
    };
    const int next = runs;  // where the song's name stands now
    const double toolUpdate = toolEach([&](int i) {
        const QString from = Quoted(songFile(next + i));
        return openChecks + "SELECT 1 FROM Main WHERE PathFilename = " + from + " LIMIT 1; "
            + "UPDATE Main SET PathFilename = " + Quoted(songFile(next + i + 1))
            + QString(", IntroTime = %1, Ovlaptime = 4.5, PlayTime = 195.5 WHERE PathFilename = ").arg(10 + (i + 1) % 2)
            + from + " RETURNING ID;";
    });
    const double toolNobody = toolEach([&](int) {
        return openChecks + "SELECT 1 FROM Main WHERE PathFilename = '/nowhere/Song`1~2.mp3' LIMIT 1;";
    });

    Print(QString("Index PathFilename added at the first open of an older catalogue: %1 ms (once)\n").arg(Ms(indexMs)));
    std::printf("%-58s %9s %10s %7s\n", "Step (median)", "ours ms", "sqlite3 ms", "ratio");
    const struct {
        const char* step;
        double ours;
        double tool;  // < 0: the tool has no part in it
    } rows[] = {
        {"The record's update (own connection, lookup, update)", Median(updates), toolUpdate},
        {"The file's rename", Median(fileRenames), -1},
        {"Rename that also updates its record (both)", Median(wholes), -1},
        {"Rename of a file no record names (lookup only)", nobodys, toolNobody},
    };
    for (const auto& row : rows) {
        const QString tool = row.tool < 0 ? "-" : Ms(row.tool);
        // Below the tool's timing noise a ratio means nothing.
        const QString ratio = row.tool >= 0.05 ? QString::number(row.ours / row.tool, 'f', 2) : "-";
        std::printf("%-58s %9s %10s %7s\n", row.step, qPrintable(Ms(row.ours)), qPrintable(tool),
                    qPrintable(ratio));
    }
    Print(QString("\nThe record's update: %1 ms, within 5 ms: %2")
              .arg(Ms(Median(updates)), Median(updates) <= 5 ? "yes" : "NO"));
    Print(QString("sqlite3 start and open, subtracted once per %1 renames: %2 ms").arg(toolRepetitions).arg(Ms(toolStart)));
    return 0;
}
