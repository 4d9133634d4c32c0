// Times each command of the catalogue window on a catalogue of N records
// (argument, default 100000), beside the sqlite3 tool running the same SQL on
// the same file, and prints the peak memory of this process.
//
// The tool's figure: one sqlite3 process runs a command's statements 40 times
// over (the writes on 40 different records where it matters); its wall time,
// less the median wall time of a process running one trivial statement (start
// and file open), divided by 40. So the tool, like us, works on an open file
// with a warm cache. Ours is the median time of the calls the window makes.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

#include "forms/data_control.h"
#include "store/db_engine.h"
#include "large_catalogue.h"

namespace {

const QStringList Fields{"Title", "Artist", "Comments", "Year", "ArtistType", "Tempo", "SongEnd", "MFGO",
                         "Race", "Duration", "IntroTime", "Ovlaptime", "PlayTime", "PathFilename", "SongKey",
                         "DayPart"};
const QString Columns = "ID, " + Fields.join(", ");

// `prepare`, when given, runs untimed before each run.
double Time_Ms(int runs, const std::function<void()>& command, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        command();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

const int Tool_Repetitions = 40;

QString Quoted(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return "'" + value.toString().replace("'", "''") + "'";
    return value.isValid() ? value.toString() : QStringLiteral("NULL");
}

QString Song_Title(quint32 n)
{
    return QString("Song %1").arg(n, 8, 10, QChar('0'));
}

void Make_Catalogue(const QString& file, int records)
{
    sqlite3* db = Start_Filling(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Main (Title, Artist, Comments, Year, ArtistType, Tempo, SongEnd, MFGO, Race, "
                       "Duration, IntroTime, Ovlaptime, PlayTime, PathFilename, SongKey, DayPart) "
                       "VALUES (?1, ?2, 'Top 40', ?3, 'Rock', 'M-M', 'Fade', 'Group', 'White', ?4, 8.3, 12.5, "
                       "?5, ?6, 'C', 'AM')",
                       -1, &insert, nullptr);
    const std::vector<quint32> numbers = Sorted_Song_Numbers(records);
    for (int i = 0; i < records; ++i) {
        const QByteArray title = Song_Title(numbers[i]).toUtf8();
        const QByteArray artist = QString("Artist %1").arg(i % 5000).toUtf8();
        const QByteArray path = QString("/music/%1/%2.mp3").arg(i % 5000).arg(QString(title)).toUtf8();
        const double length = 120 + i % 240;
        sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, artist.constData(), int(artist.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, 1960 + i % 65);
        sqlite3_bind_double(insert, 4, length);
        sqlite3_bind_double(insert, 5, length - 12.5);
        sqlite3_bind_text(insert, 6, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot fill the catalogue: %s", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Finish_Filling(db);
}

// The catalogue window's use of the engine: the data control with its bound
// boxes and caption, and the second record set `recset`.
struct Window {
    explicit Window(const QString& file)
    {
        for (const QString& field : Fields) {
            auto* box = new QLineEdit(&control);
            box->setObjectName(field);
            control.Bind(field, box);
        }
        QObject::connect(&control, &DataControl::Reposition, [this] {
            control.setCaption("Record: " + QString::number(control.Recordset().AbsolutePosition() + 1));
        });
        QObject::connect(&control, &DataControl::Validate, [this](int, bool&) { recset->RecordCount(); });
        control.setDatabaseName(file);
        database = DBEngine::OpenDatabase(file);
        recset = database->OpenRecordset("main");
        control.Refresh();
        if (control.Recordset().RecordCount() > 0)
            control.Recordset().MoveLast();
    }
    Recordset& set() { return control.Recordset(); }
    QLineEdit* box(const QString& field) { return control.findChild<QLineEdit*>(field); }
    QVariantList Key() { return {set().Field("Title"), set().Bookmark()}; }

    DataControl control;
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> recset;
};

struct Row {
    const char* command;
    double ours;
    double tool;
};

long long Peak_Rss_Kb()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = 15;
    QTemporaryDir folder;
    const QString file = folder.filePath("musiclist.mdb");

    QElapsedTimer generation;
    generation.start();
    Make_Catalogue(file, records);
    std::printf("Catalogue of %d records made in %.0f ms (%.1f MB)\n", records,
                double(generation.elapsed()), QFileInfo(file).size() / 1e6);

    std::vector<double> starts;
    for (int i = 0; i < 7; ++i)
        starts.push_back(Tool_Wall_Ms(file, "SELECT 1;"));
    const double toolStart = Median(starts);
    // The statements of one run of a command, given the run's number.
    auto toolEach = [&](const std::function<QString(int)>& sqlOf) {
        QString script;
        for (int i = 0; i < Tool_Repetitions; ++i)
            script += sqlOf(i) + "\n";
        return std::max(0.0, Tool_Wall_Ms(file, script) - toolStart) / Tool_Repetitions;
    };
    auto tool = [&](const QString& sql) { return toolEach([&](int) { return sql; }); };
    const QString select = "SELECT " + Columns + " FROM Main ";
    const QString first = select + "ORDER BY Title, ID LIMIT 1;";
    const QString last = select + "ORDER BY Title DESC, ID DESC LIMIT 1;";
    auto position = [&](const QVariantList& key) {
        return QString("SELECT count(*) FROM (SELECT 1 FROM Main WHERE (Title, ID) < (%1, %2) LIMIT 1024);"
                       "SELECT count(*) FROM (SELECT 1 FROM Main WHERE (Title, ID) >= (%1, %2) LIMIT 1024);")
            .arg(Quoted(key[0]), key[1].toString());
    };
    // A place far from both ends: the near counts, about log2(records / 1024)
    // key comparisons to find the checkpoint before it, then the count from
    // that checkpoint (half the spacing of 1024 on average).
    const int comparisons = int(std::ceil(std::log2(records / 1024.0 + 1)));
    std::unique_ptr<Window> keys;  // a window of its own to find the checkpoints' keys
    auto farPosition = [&](const QVariantList& key) {
        Recordset& set = *keys->recset;
        set.SetBookmark(key[1].toByteArray());
        for (int i = 0; i < 512 && !set.BOF_(); ++i)
            set.MovePrevious();
        if (set.BOF_())
            set.MoveFirst();
        const QString checkpoint = QString("(%1, %2)").arg(Quoted(set.Field("Title")), QString(set.Bookmark()));
        const QString place = QString("(%1, %2)").arg(Quoted(key[0]), key[1].toString());
        QString sql = position(key);
        for (int i = 0; i < comparisons; ++i)
            sql += QString("SELECT (%1 COLLATE NOCASE, %2) < %3;").arg(Quoted(key[0]), key[1].toString(), checkpoint);
        return sql + QString("SELECT count(*) FROM Main WHERE (Title, ID) >= %1 AND (Title, ID) < %2;")
                         .arg(checkpoint, place);
    };
    std::vector<Row> rows;

    // Open: the window's load, on the last record with its "Record: N".
    QString caption;
    const double open = Time_Ms(7, [&] {
        Window window(file);
        caption = window.control.caption();
    });
    Window window(file);
    keys = std::make_unique<Window>(file);
    const QVariantList lastKey = window.Key();
    const QString openSql = "PRAGMA journal_mode = WAL; SELECT name FROM sqlite_master WHERE type = 'table' AND "
                            "name = 'Main'; SELECT name, type FROM pragma_table_info('Main');"
        + first + "SELECT Records FROM MainCount;" + last + position(lastKey);
    rows.push_back({"Open, move to last, position", open, tool(openSql)});

    // Add: a record through recset, then Refresh and MoveLast.
    int added = 0;
    const double add = Time_Ms(runs, [&] {
        window.recset->AddNew();
        window.recset->SetField("Title", Song_Title(QRandomGenerator::global()->bounded(100000000u)));
        window.recset->SetField("Artist", "Bench");
        window.recset->SetField("Year", "2026");
        for (const char* field : {"Comments", "ArtistType", "Tempo", "SongEnd", "MFGO", "Race", "SongKey"})
            window.recset->SetField(field, "x");
        for (const char* field : {"Duration", "Introtime", "OVlaptime", "Playtime"})
            window.recset->SetField(field, "12.5");
        window.recset->SetField("PathFilename", "/music/bench.mp3");
        window.recset->Update();
        window.control.Refresh();
        if (window.set().RecordCount() > 0)
            window.set().MoveLast();
        ++added;
    });
    rows.push_back({"Add (AddNew, 15 fields, Update, Refresh, MoveLast)", add,
                    tool("INSERT INTO Main (Title, Artist, Year, Comments, ArtistType, Tempo, SongEnd, MFGO, Race, "
                         "SongKey, Duration, IntroTime, Ovlaptime, PlayTime, PathFilename) VALUES ('Song 5', "
                         "'Bench', '2026', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 12.5, 12.5, 12.5, 12.5, 'p');"
                         + first + "SELECT Records FROM MainCount;" + last + position(lastKey))});

    // Update: the bound boxes into the current record (one in the middle,
    // its place counted once before), then to LastModified.
    window.set().SetBookmark(QByteArray::number(records / 2));
    const double update = Time_Ms(runs, [&] {
        window.box("Artist")->setText("Edited " + QString::number(added++));
        window.control.UpdateRecord();
        window.set().SetBookmark(window.set().LastModified());
    });
    const QVariantList key = window.Key();
    QStringList assignments;
    for (const QString& field : Fields)
        assignments << field + " = " + (field == "Title" ? Quoted(key[0]) : QStringLiteral("'7'"));
    rows.push_back({"Update of the current record (middle)", update,
                    tool(QString("UPDATE Main SET %1 WHERE ID = %2;").arg(assignments.join(", "), key[1].toString())
                         + select + "WHERE ID = " + key[1].toString() + ";" + position(key))});

    // Update right after a transfer: a new record, which lands at its title's
    // place, made current by its bookmark; its place is counted afresh.
    const double transfer = Time_Ms(runs, [&] {
        window.set().AddNew();
        window.box("Title")->setText(Song_Title(QRandomGenerator::global()->bounded(25000000u, 75000000u)));
        window.box("Duration")->setText("215.2653");
        window.control.UpdateRecord();
        window.set().SetBookmark(window.set().LastModified());
    });
    const QVariantList newKey = window.Key();
    rows.push_back({"Update of a transferred new record, to its place", transfer,
                    tool(QString("INSERT INTO Main (%1) VALUES (%2, 'a', 'b', 1975, 'c', 'd', 'e', 'f', 'g', "
                                 "215.2653, 0, 0, 0, 'h', 'i', 'j');")
                             .arg(Fields.join(", "), Quoted(newKey[0]))
                         + select + "WHERE ID = " + newKey[1].toString() + ";" + farPosition(newKey))});

    // Delete of the current record, MoveNext, MoveLast at the end.
    window.set().MoveLast();
    const double remove = Time_Ms(runs, [&] {
        Recordset& set = window.set();
        set.Delete();
        set.MoveNext();
        if (set.EOF_())
            set.MoveLast();
    });
    // The tool deletes the records now last, one per run.
    QVector<QVariantList> deleteKeys;
    for (window.recset->MoveLast(); deleteKeys.size() < Tool_Repetitions + 1; window.recset->MovePrevious())
        deleteKeys.append({window.recset->Field("Title"), window.recset->Bookmark()});
    rows.push_back({"Delete, MoveNext (MoveLast at the end)", remove, toolEach([&](int i) {
                        const QVariantList& key = deleteKeys[i];
                        return QString("DELETE FROM Main WHERE ID = %1;").arg(key[1].toString()) + select
                            + QString("WHERE (Title, ID) > (%1, %2) ORDER BY Title, ID LIMIT 1;")
                                  .arg(Quoted(key[0]), key[1].toString())
                            + last + position(deleteKeys[i + 1]);
                    })});

    const double refresh = Time_Ms(runs, [&] {
        window.control.Refresh();
        if (window.set().RecordCount() > 0)
            window.set().MoveLast();
    });
    rows.push_back({"Refresh (Requery, MoveLast)", refresh,
                    tool(first + "SELECT Records FROM MainCount;" + last + position(window.Key()))});

    const double sort = Time_Ms(runs, [&] {
        window.recset->SetIndex("Title");
        window.control.Refresh();
    });
    rows.push_back({"Sort (SetIndex, Refresh)", sort,
                    tool("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Main' AND name = "
                         "'Title';" + first + first)});

    // Moves one record on and back in the middle, the caption following.
    window.set().SetBookmark(QByteArray::number(records / 2));
    const QVariantList middle = window.Key();
    bool forward = true;
    const double move = Time_Ms(runs * 4, [&] {
        forward ? window.set().MoveNext() : window.set().MovePrevious();
        forward = !forward;
    });
    rows.push_back({"MoveNext / MovePrevious (middle record)", move,
                    tool(select + QString("WHERE (Title, ID) > (%1, %2) ORDER BY Title, ID LIMIT 1;")
                                      .arg(Quoted(middle[0]), middle[1].toString())
                         + "PRAGMA data_version;")});

    // The worst case: a record far from both ends made current by bookmark.
    std::vector<QByteArray> bookmarks;
    for (int i = 0; i < runs; ++i)
        bookmarks.push_back(QByteArray::number(records / 4 + QRandomGenerator::global()->bounded(records / 2 + 1)));
    int next = 0;
    const double jump = Time_Ms(runs, [&] { window.set().SetBookmark(bookmarks[next++]); });
    rows.push_back({"Bookmark to a middle record, position", jump,
                    tool(select + "WHERE ID = " + middle[1].toString() + ";" + farPosition(middle))});

    // Another program's write drops the checkpoints: the first place far from
    // both ends after it costs one pass over the index to rebuild them.
    next = 0;
    const double rebuild = Time_Ms(runs, [&] { window.set().SetBookmark(bookmarks[next++]); }, [&] {
        window.recset->SetBookmark(bookmarks[next]);
        window.recset->SetField("Comments", "Other " + QString::number(next));
        window.recset->Update();
    });
    rows.push_back({"Bookmark to a middle record after another's write", rebuild,
                    tool(QString("SELECT Title, ID FROM Main ORDER BY Title, ID LIMIT 1 OFFSET %1;").arg(records - 1)
                         + select + "WHERE ID = " + middle[1].toString() + ";" + farPosition(middle))});

    std::printf("Open caption: \"%s\"\n\n", qPrintable(caption));
    std::printf("%-52s %10s %10s %8s\n", "Command (median)", "ours ms", "sqlite3 ms", "ratio");
    for (const Row& row : rows) {
        // Below the tool's timing noise a ratio means nothing.
        const QString ratio = row.tool >= 0.05 ? QString::number(row.ours / row.tool, 'f', 2) : "-";
        std::printf("%-52s %10.2f %10.2f %8s\n", row.command, row.ours, row.tool, qPrintable(ratio));
    }
    std::printf("\nsqlite3 start and open, subtracted once per %d runs: %.2f ms\n", Tool_Repetitions, toolStart);
    std::printf("Peak memory (VmHWM): %.1f MB\n", Peak_Rss_Kb() / 1024.0);
    return 0;
}
