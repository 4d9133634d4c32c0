// Copying a catalogue of N records (argument, default 100000) between a file
// and a server: the engine's bulk paths (binary COPY to the server; one
// INSERT ... SELECT from a temporary table into the file) beside a plain
// INSERT a record through the engine's prepared statements, in one
// transaction. Further arguments name brindle-catalogue programs, each timed
// copying the same catalogue both ways.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <functional>

#include "large_catalogue.h"
#include "store/db_engine.h"
#include "store/main_transfer.h"
#include "support/pg_server.h"
#include "support/test_folder.h"

namespace {

// The answer limit in milliseconds, passed to every transfer opened here.
constexpr int Answer_Limit_Ms = 20000;

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// Times the whole copy by wall clock and prints whole milliseconds after a label padded to 52
// characters.
void Report(const QString& what, const std::function<void()>& copy)
{
    QElapsedTimer timer;
    timer.start();
    copy();
    Out() << what.leftJustified(52) << QString::number(timer.nsecsElapsed() / 1e6, 'f', 0).rightJustified(8)
          << " ms" << Qt::endl;
}

// The source is opened for reading (true) and the target for writing (false). Every record read is
// written between Begin_Write and Commit, so the write happens in one transaction.
void Bulk_Copy(const QString& source, const QString& target)
{
    const auto read = Open_Main_Transfer(source, true, Answer_Limit_Ms);
    const auto written = Open_Main_Transfer(target, false, Answer_Limit_Ms);
    written->Begin_Write();
    read->Read({}, [&](const Record& record) { written->Write(record); });
    written->Commit();
}

// Text is decoded from UTF-8. Any kind other than Number or Text binds as a null QVariant.
QVariant Value_Of(const Field& field)
{
    switch (field.kind) {
    case Field::Number:
        return field.number;
    case Field::Text:
        return QString::fromUtf8(field.text);
    default:
        return {};
    }
}

// The target is an open catalogue: its own INSERT, prepared once, a record.
void Plain_Copy(const QString& source, const QString& target)
{
    const auto read = Open_Main_Transfer(source, true, Answer_Limit_Ms);
    const std::unique_ptr<Database> database = DBEngine::OpenDatabase(target);
    DbConnection& connection = database->Connection();
    QString places;
    // Builds numbered placeholders. With three fields this gives "?1, ?2, ?3".
    for (int field = 1; field <= int(Field_Names.size()); ++field)
        places += QStringLiteral("%1?%2").arg(field > 1 ? ", " : "").arg(field);
    const QString insert =
        QStringLiteral("INSERT INTO Main (%1) VALUES (%2)").arg(QString::fromLatin1(Field_List()), places);
    // All the inserts share one write transaction, committed after the last record.
    connection.Begin_Write();
    read->Read({}, [&](const Record& record) {
        auto statement = connection.Prepare(insert);
        // Values bind by position, so a record's field order must match Field_List.
        for (int field = 0; field < int(record.size()); ++field)
            statement.Bind(field + 1, Value_Of(record[field]));
        statement.Run();
    });
    connection.Commit();
}

// Creates a catalogue file that holds no records, so Plain_Copy can open it as a database.
QString Empty_File(const QString& file)
{
    Finish_Filling(Start_Filling(file));
    return file;
}

void Run_Tool(const QString& tool, const QString& source, const QString& target)
{
    QProcess process;
    process.start(tool, {"copy", source, target});
    // Waits without a time limit. A failure to start or a non-zero exit code aborts the run with
    // the tool's error output.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int records = arguments.size() > 1 ? arguments[1].toInt() : 100000;
    PgServer& server = PgServer::Shared();
    if (!server.Running())
        qFatal("no test server: %s", qPrintable(server.Error()));
    TestFolder folder;
    const QString file = folder.file(QStringLiteral("source.mdb"));
    Fill_Catalogue(file, records);
    Out() << records << " records" << Qt::endl;

    // The server filled here also serves as the source of both server-to-file copies, so the
    // file-to-server report must run first.
    const QString bulkServer = server.New_Database();
    Report("file -> server, binary COPY", [&] { Bulk_Copy(file, bulkServer); });
    Report("file -> server, an INSERT a record", [&] { Plain_Copy(file, server.New_Catalogue()); });
    int made = 0;
    // Each call makes a new file name: copy1.mdb, then copy2.mdb, and so on.
    auto new_file = [&] { return folder.file(QStringLiteral("copy%1.mdb").arg(++made)); };
    Report("server -> file, one INSERT ... SELECT", [&] { Bulk_Copy(bulkServer, new_file()); });
    Report("server -> file, an INSERT a record", [&] { Plain_Copy(bulkServer, Empty_File(new_file())); });

    // Arguments from index 2 on are programs, each run as "tool copy source target" in both
    // directions.
    for (int i = 2; i < arguments.size(); ++i) {
        const QString& tool = arguments[i];
        Report(tool + ": file -> server", [&] { Run_Tool(tool, file, server.New_Database()); });
        Report(tool + ": server -> file", [&] { Run_Tool(tool, bulkServer, new_file()); });
    }
    return 0;
}
