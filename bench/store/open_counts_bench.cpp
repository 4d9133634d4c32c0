// Opening a catalogue of N records (argument, default 1000000) in a file and
// on a server. The program's first open of a catalogue checks the counts that
// triggers keep against the records, and here mends them, as SQL run beside
// the program left them wrong (and a file's index of title pieces); later
// opens check nothing. The check's own cost is the tools' count of the records.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "store/db_engine.h"
#include "large_catalogue.h"
#include "large_server_catalogue.h"

namespace {

constexpr int Opens = 9;

double Open_Ms(const QString& catalogue)
{
    QElapsedTimer timer;
    timer.start();
    DBEngine::OpenDatabase(catalogue);
    return timer.nsecsElapsed() / 1e6;
}

void Print(const char* engine, const char* what, const std::vector<double>& times)
{
    std::printf("%-7s %-44s median %9.1f ms  max %9.1f ms\n", engine, what, Median(times),
                *std::max_element(times.begin(), times.end()));
}

void Time_Opens(const char* engine, const QString& catalogue, const std::function<void()>& spoil)
{
    spoil();
    Print(engine, "first open, mending the counts", {Open_Ms(catalogue)});
    std::vector<double> later;
    for (int i = 0; i < Opens; ++i)
        later.push_back(Open_Ms(catalogue));
    Print(engine, "later opens", later);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    std::printf("%d records\n", records);

    QTemporaryDir folder;
    const QString file = folder.filePath("musiclist.mdb");
    Fill_Catalogue(file, records);
    Time_Opens("file", file, [&] { Tool_Wall_Ms(file, "INSERT OR REPLACE INTO Main (ID, Title) VALUES (1, 'Again');"); });
    std::printf("file    (sqlite3 counting the records: %.1f ms)\n", Tool_Each_Ms(file, "SELECT count(*) FROM Main;", 5));

    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    const QString catalogue = server.New_Catalogue();
    Fill_Server_Catalogue(server, catalogue, records);
    server.Run_Sql(catalogue, "VACUUM ANALYZE Main");
    Time_Opens("server", catalogue, [&] { server.Run_Sql(catalogue, "UPDATE MainCount SET Records = Records + 1"); });
    std::vector<double> counted = Psql_Times(catalogue, {{"s", "SELECT count(*) FROM Main"}}, QStringList(6, "EXECUTE s;"));
    counted.erase(counted.begin());
    std::printf("server  (psql counting the records: %.1f ms)\n", Median(counted));
    return 0;
}
