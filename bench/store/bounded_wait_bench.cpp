// A catalogue server that stops answering (its processes stopped with
// SIGSTOP): how long a command of the catalogue window takes to say so, and
// the longest stand-still of the tag editor's clock meanwhile; then commands
// on a healthy server beside psql running the same SQL, prepared, over the
// same socket: the bounded wait must cost them nothing.
// Argument: the catalogue's records (default 100000).

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>

#include "store/db_engine.h"
#include "store/server_wait.h"
#include "tag_editor/frm_first.h"
#include "large_catalogue.h"
#include "large_server_catalogue.h"
#include "support/fake_player.h"
#include "support/pg_server.h"
#include "support/stopped_processes.h"

namespace {

// Each timed loop below runs Repeats + 1 times because it counts with i <= Repeats, and
// Print_Ratio drops the first run on each side, which leaves 200 samples apiece.
constexpr int Repeats = 200;
// Each stopped-server case is repeated this many times, each time with a newly opened database and
// record set.
constexpr int Stalls = 3;

// One stream on stdout, made on first use and shared by every line the benchmark prints.
QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// Prints one decimal, right-justified to eight characters, so 12.34 prints as "    12.3 ms".
QString Ms(double ms)
{
    return QString::number(ms, 'f', 1).rightJustified(8) + " ms";
}

// A song playing for as long as the benchmark runs.
class PlayingForEver : public FakePlayer {
public:
    // CurrentPosition starts at 1 s and moves on with wall time from construction, while the 24 *
    // 3600 duration keeps the position well short of the end for any run of the benchmark.
    PlayingForEver()
    {
        since_.start();
        duration = 24 * 3600;
        playState = Playing;
        openState = Open_;
    }
    // elapsed() is in milliseconds, hence the division by 1000: 2500 ms after construction this
    // returns 3.5.
    double CurrentPosition() const override { return 1 + since_.elapsed() / 1000.0; }

private:
    QElapsedTimer since_;
};

// The largest gap between two changes of a clock's text, and between two
// ticks of a plain 100 ms timer, while a command runs.
struct Stall {
    // command holds the milliseconds from the start of Measure to the command's return. clock and
    // timer hold the largest gaps in milliseconds. error holds the DbError message and stays empty
    // when the command succeeds.
    double command = 0;
    double clock = 0;
    double timer = 0;
    QString error;
};

// Both gaps are counted from the same start, so the first gap runs from the call itself. For
// example, a command that blocks for 3000 ms with no text change ends with clock = 3000, set by
// the closing step after the command.
Stall Measure(FrmFirst& editor, const std::function<void()>& command)
{
    QElapsedTimer since;
    since.start();
    Stall stall;
    qint64 lastClock = 0;
    qint64 lastTick = 0;
    // The handle is kept because the editor outlives this call while the lambda captures locals by
    // reference. The QTimer's own connection ends when the local timer is destroyed.
    auto clock = QObject::connect(editor.TxtCUpTime, &QLineEdit::textChanged, [&] {
        stall.clock = std::max(stall.clock, double(since.elapsed() - lastClock));
        lastClock = since.elapsed();
    });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        stall.timer = std::max(stall.timer, double(since.elapsed() - lastTick));
        lastTick = since.elapsed();
    });
    // A tick is only delivered while the event loop runs, so a long timer gap shows how long the
    // command kept the loop from running.
    ticks.start(100);
    // Only DbError is caught, and its message is kept for Print. Any other exception leaves
    // Measure, and the clock connection stays in place when that happens.
    try {
        command();
    } catch (const DbError& error) {
        stall.error = error.message;
    }
    stall.command = since.elapsed();
    // This closes the last clock gap at the command's end, so a command during which the text
    // never changes still reports its whole length.
    stall.clock = std::max(stall.clock, double(since.elapsed() - lastClock));
    // The timer's tick due during the command comes once the command is over.
    QTest::qWait(150);
    // This disconnect must happen before return, because the lambda refers to stall, since and
    // lastClock, which die with this frame.
    QObject::disconnect(clock);
    return stall;
}

// Prints one line of the three figures, then the error text, or "(no error)" when the command
// raised none.
void Print(const QString& what, const Stall& stall)
{
    Out() << what.leftJustified(44) << " to the message" << Ms(stall.command) << "   longest clock stall"
          << Ms(stall.clock) << "   longest 100 ms timer gap" << Ms(stall.timer) << Qt::endl;
    Out() << "    " << (stall.error.isEmpty() ? QStringLiteral("(no error)") : stall.error) << Qt::endl;
}

// Measures in nanoseconds and returns milliseconds with a fraction, which is needed for
// sub-millisecond commands.
double Time_Ms(const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    return timer.nsecsElapsed() / 1e6;
}

// The vectors are taken by value, so dropping the first sample leaves the caller's data intact.
// The ratio prints 0 when psql's median is 0. For example, ours 0.80 ms against psql 0.50 ms
// prints a ratio of 1.60.
void Print_Ratio(const QString& what, std::vector<double> ours, std::vector<double> tool)
{
    ours.erase(ours.begin());  // the first prepares its statement, on both sides
    tool.erase(tool.begin());
    const double median = Median(ours);
    const double base = Median(tool);
    Out() << what.leftJustified(30) << " ours median" << QString::number(median, 'f', 3).rightJustified(8)
          << " ms   psql median" << QString::number(base, 'f', 3).rightJustified(8) << " ms   ratio "
          << QString::number(base > 0 ? median / base : 0.0, 'f', 2) << Qt::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already chosen, so the window can be shown without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Enforces a floor of 1000 records. An argument of "500", or text that toInt reads as 0, gives
    // 1000.
    const int records = argc > 1 ? std::max(1000, QByteArray(argv[1]).toInt()) : 100000;
    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    const QString catalogue = server.New_Catalogue();
    Fill_Server_Catalogue(server, catalogue, records);
    Out() << "Server catalogue of " << records << " records" << Qt::endl;

    PlayingForEver player;
    FrmFirst editor(player);
    editor.show();
    // Lets the window show and its clock begin updating before anything is measured.
    QTest::qWait(200);

    Out() << "\nThe server stopped dead (each " << Stalls << " times; the bound of one wait is "
          << Server_Answer_Limit_Ms << " ms)" << Qt::endl;
    // Here only the catalogue's backend processes are stopped. `stopped` lives for one iteration,
    // and the second MoveNext runs on the same record set as the first.
    for (int i = 0; i < Stalls; ++i) {
        auto database = DBEngine::OpenDatabase(catalogue);
        auto set = database->OpenRecordset("main");
        StoppedProcesses stopped(Brindle_Backends(server, catalogue));
        Print("Backend stopped: MoveNext", Measure(editor, [&] { set->MoveNext(); }));
        Print("  then MoveNext (a new connection)", Measure(editor, [&] { set->MoveNext(); }));
    }
    for (int i = 0; i < Stalls; ++i) {
        auto database = DBEngine::OpenDatabase(catalogue);
        auto set = database->OpenRecordset("main");
        // The server process itself is added to the stopped list, so connecting again cannot
        // succeed either.
        StoppedProcesses stopped(Brindle_Backends(server, catalogue) << Server_Process(server));
        Print("Whole server stopped: MoveNext", Measure(editor, [&] { set->MoveNext(); }));
        Print("  then MoveNext (connecting again)", Measure(editor, [&] { set->MoveNext(); }));
        Print("  then opening the catalogue", Measure(editor, [&] { DBEngine::OpenDatabase(catalogue); }));
    }

    Out() << "\nA healthy server, beside psql" << Qt::endl;
    auto database = DBEngine::OpenDatabase(catalogue);
    DbConnection& connection = database->Connection();
    auto set = database->OpenRecordset("Main");
    const QStringList fields = set->FieldNames();
    const Title_Walk_Sql walk = Engine_Title_Walk(connection, fields);
    const QString& select = walk.select;
    const QString& forward = walk.forward;

    std::vector<double> ours;
    QStringList executes;
    // The walk starts from the record whose bookmark is records / 2.
    set->SetBookmark(QByteArray::number(records / 2));
    for (int i = 0; i <= Repeats; ++i) {
        // The title and bookmark are read before MoveNext, so psql's statement starts from the
        // same record the engine leaves.
        const QVariantList key{set->Field("Title"), set->Bookmark().toLongLong()};
        executes << "EXECUTE s" + Args(key) + ";";
        ours.push_back(Time_Ms([&] { set->MoveNext(); }));
    }
    Print_Ratio("MoveNext", ours, Psql_Times(catalogue, {{"s", select + "WHERE " +
                                                          Key_Compare_Sql(connection, ">", 1) + " " + forward}},
                                             executes));

    ours.clear();
    executes.clear();
    for (int i = 0; i <= Repeats; ++i) {
        // The stride of 7919 spreads the bookmarks over the catalogue. With 100000 records, i = 2
        // gives 1 + 15838 = 15839.
        const QByteArray bookmark = QByteArray::number(1 + (i * 7919) % records);
        ours.push_back(Time_Ms([&] { set->SetBookmark(bookmark); }));
        executes << "EXECUTE s('" + bookmark + "');";
    }
    Print_Ratio("SetBookmark", ours, Psql_Times(catalogue, {{"s", select + "WHERE ID = ?1"}}, executes));

    ours.clear();
    executes.clear();
    // The compare list holds ID at ?2 and each field at ?3 onward, which matches the layout of row
    // (bookmark, then fields) after the new comments at ?1.
    QStringList unchanged{"ID = ?2"};
    for (int f = 0; f < fields.size(); ++f)
        unchanged << connection.Same_Value(Sql_Name(fields[f]), QStringLiteral("?%1").arg(f + 3));
    // psql edits the record at records / 3, while the engine's loop edits the one at records / 2.
    set->SetBookmark(QByteArray::number(records / 3));
    QVariantList row{set->Bookmark().toLongLong()};
    for (const QString& field : fields)
        row << set->Field(field);
    // Adds 1 because row[0] holds the bookmark, so field f sits at row[f + 1].
    const int commentsAt = 1 + int(fields.indexOf("comments"));
    set->SetBookmark(QByteArray::number(records / 2));
    for (int i = 0; i <= Repeats; ++i) {
        ours.push_back(Time_Ms([&] {
            set->SetField("comments", "edited " + QString::number(i));
            set->Update();
        }));
        const QString comments = "psql " + QString::number(i);
        executes << "EXECUTE edit" + Args(QVariantList{comments} + row) + ";" << "EXECUTE read('" + row[0].toString() + "');";
        // Keeps row equal to the stored record, so the next EXECUTE edit's compare of every field
        // still matches.
        row[commentsAt] = comments;
    }
    std::vector<double> tool = Psql_Times(catalogue, {{"edit", "UPDATE Main SET comments = ?1 WHERE " + unchanged.join(" AND ") + " RETURNING ID"},
                                                       {"read", select + "WHERE ID = ?1"}}, executes);
    // psql's times alternate edit, read, edit, read. Each pair is summed into one Update, and a
    // trailing odd time is left out.
    std::vector<double> pairs;
    for (size_t i = 0; i + 1 < tool.size(); i += 2)
        pairs.push_back(tool[i] + tool[i + 1]);
    Print_Ratio("Update (one field edited)", ours, pairs);
    Out() << "(catalogue_server_bench gives every command's ratio, before and after alike)" << Qt::endl;
    return 0;
}
