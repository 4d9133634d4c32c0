// Writers at once on one server catalogue of 10,000 records: 1, then 8
// sessions, each for S seconds (argument 1, default 5), committing single
// writes: an add (every 7th without an artist), a comment changed, an artist
// changed. Each write commits at once, as the catalogue window's do, or
// stays open for 20 ms more, as a folder add's batch does over a link of
// 20 ms. Each count runs twice: with the catalogue's counters (MainCount,
// MainMissing), and with their triggers dropped. A schema file (argument 2)
// replaces the built-in one, to set an earlier catalogue's counters beside
// today's.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/pg_server.h"

namespace {

// The IDs that updates draw from run from 1 to Records, the same count of rows Run seeds with
// generate_series before any writer starts.
constexpr int Records = 10000;

// One Tally is shared by reference by all writer threads of a run, so both counters are atomics
// that each thread adds to without a lock.
struct Tally {
    std::atomic<long long> writes = 0;
    std::atomic<long long> refused = 0;
};

// Runs one session until the shared clock passes deadlineMs, issuing one statement per turn:
// bounded(3) picks an insert, a Comments update or an Artist update, each about a third of the
// time.
void Write_Until(const QByteArray& connection, int heldMs, qint64 deadlineMs, const QElapsedTimer& clock,
                 Tally& tally, quint32 seed)
{
    PGconn* session = PQconnectdb(connection.constData());
    if (PQstatus(session) != CONNECTION_OK)
        qFatal("cannot connect: %s", PQerrorMessage(session));
    // A statement that waits more than 3 s for a lock fails instead of blocking, so it is counted
    // as refused and the writer goes on to the deadline.
    PQclear(PQexec(session, "SET lock_timeout = '3s'"));
    // Seeds are 17 + thread index, so each thread repeats its own statement sequence from run to
    // run.
    QRandomGenerator random(seed);
    while (clock.elapsed() < deadlineMs) {
        // The ID is drawn on every turn, even for an insert that ignores it, which keeps the
        // random sequence the same whichever case is chosen.
        const QByteArray id = QByteArray::number(random.bounded(1, Records + 1));
        QByteArray sql;
        switch (random.bounded(3)) {
        case 0:
            sql = "INSERT INTO Main (Title, Artist) VALUES ('Added " + QByteArray::number(random.generate()) + "', " +
                  (random.bounded(7) == 0 ? "NULL" : "'Someone'") + ")";
            break;
        case 1:
            sql = "UPDATE Main SET Comments = 'note " + QByteArray::number(random.generate()) + "' WHERE ID = " + id;
            break;
        default:
            sql = "UPDATE Main SET Artist = " + QByteArray(random.bounded(7) == 0 ? "NULL" : "'Other'") +
                  " WHERE ID = " + id;
        }
        // With a hold, the statement runs inside an explicit transaction, so its row locks and
        // whatever the triggers touched stay held through the sleep; with heldMs 0 it commits on
        // its own.
        if (heldMs > 0)
            PQclear(PQexec(session, "BEGIN"));
        PGresult* result = PQexec(session, sql.constData());
        // Only the statement's own status is counted; the COMMIT's result is not checked. A failed
        // statement leaves the transaction aborted, so it is rolled back.
        const bool written = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (heldMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            PQclear(PQexec(session, written ? "COMMIT" : "ROLLBACK"));
        }
        (written ? tally.writes : tally.refused) += 1;
    }
    PQfinish(session);
}

// Each run gets a fresh catalogue, so one run's writes do not change the next run's row counts.
// Order matters: schema, seed rows, optional trigger drops, VACUUM, then the timed writers.
void Run(PgServer& server, const QString& schema, bool counted, int writers, int heldMs, int seconds)
{
    const QString catalogue = schema.isEmpty() ? server.New_Catalogue() : server.New_Database();
    if (!schema.isEmpty()) {
        QFile file(schema);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(schema));
        server.Run_Sql(catalogue, QString::fromUtf8(file.readAll()));
    }
    // Rows with i % 7 = 0 get no artist: of 10,000, that is 1,428 rows.
    server.Run_Sql(catalogue, QStringLiteral("INSERT INTO Main (Title, Artist, Year) SELECT 'Song ' || i, "
                                             "CASE WHEN i % 7 = 0 THEN NULL ELSE 'Artist' END, '1990' "
                                             "FROM generate_series(1, %1) AS i")
                                  .arg(Records));
    // DROP TRIGGER without IF EXISTS fails on a missing name, so a schema file must define
    // triggers with all five of these names.
    if (!counted)
        server.Run_Sql(catalogue, "DROP TRIGGER MainCountInsert ON Main; DROP TRIGGER MainCountDelete ON Main; "
                                  "DROP TRIGGER MainMissingInsert ON Main; DROP TRIGGER MainMissingDelete ON Main; "
                                  "DROP TRIGGER MainMissingUpdate ON Main");
    // Runs as a call of its own because PostgreSQL refuses VACUUM inside a transaction block.
    server.Run_Sql(catalogue, "VACUUM ANALYZE Main");

    Tally tally;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    const QByteArray connection = catalogue.toUtf8();
    for (int i = 0; i < writers; ++i)
        threads.emplace_back(Write_Until, connection, heldMs, seconds * 1000LL, std::cref(clock), std::ref(tally),
                             17u + i);
    for (std::thread& thread : threads)
        thread.join();
    // Measured after the joins, so it includes statements and holds that end after the deadline.
    // For example, 40,000 writes in 5.0 s prints 8000 a second.
    const double elapsed = clock.elapsed() / 1000.0;
    std::printf("%d writer%s, %-10s %-12s %8lld writes in %4.1f s (%7.0f a second), %lld refused\n", writers,
                writers == 1 ? " " : "s", heldMs > 0 ? "held 20 ms," : "at once,", counted ? "counted:" : "no counters:",
                tally.writes.load(), elapsed, tally.writes / elapsed, tally.refused.load());
    if (counted) {
        // Checks that the trigger-kept sums still match real counts: MainCount's Records against
        // all rows, MainMissing's Artists against rows whose artist is NULL or blank.
        const QStringList right = server.Query_Sql(
            catalogue, "SELECT (SELECT sum(Records) FROM MainCount) = (SELECT count(*) FROM Main) AND "
                       "(SELECT sum(Artists) FROM MainMissing) = "
                       "(SELECT count(*) FROM Main WHERE Artist IS NULL OR trim(Artist) = '')");
        // The second figure is the number of rows in MainCount.
        std::printf("          counts right afterwards: %s; counter rows: %s\n", qPrintable(right.value(0)),
                    qPrintable(server.Query_Sql(catalogue, "SELECT count(*) FROM MainCount").value(0)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString schema = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::printf("%s schema, %d s each, %u processors\n", schema.isEmpty() ? "Built-in" : qPrintable(schema), seconds,
                std::thread::hardware_concurrency());
    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    for (const int heldMs : {0, 20})
        for (const int writers : {1, 8})
            for (const bool counted : {true, false})
                Run(server, schema, counted, writers, heldMs, seconds);
    return 0;
}
