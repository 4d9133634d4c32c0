#include "store/count_mending.h"

#include "store/db_connection.h"

#include <QMutex>
#include <QSet>

namespace {

// Whether this is the program's first open of the catalogue.
bool First_Open(const QString& catalogue)
{
    static QMutex mutex;
    static QSet<QString> opened;
    const QMutexLocker lock(&mutex);
    if (opened.contains(catalogue))
        return false;
    opened.insert(catalogue);
    return true;
}

QString Missing_Count(Missing what)
{
    return QStringLiteral("(SELECT count(*) FROM Main WHERE %1)").arg(Missing_Condition(what));
}

// One statement, so that the counts and the records are read at one moment.
bool Counts_Right(DbConnection& connection, bool counted, bool missingCounted)
{
    QStringList right;
    if (counted)
        right << QStringLiteral("(SELECT sum(Records) FROM MainCount) = (SELECT count(*) FROM Main)");
    if (missingCounted)
        right << QStringLiteral("(SELECT sum(Artists) FROM MainMissing) = %1").arg(Missing_Count(Missing::Artist))
              << QStringLiteral("(SELECT sum(Years) FROM MainMissing) = %1").arg(Missing_Count(Missing::Year));
    auto check = connection.Prepare(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END")
                                        .arg(right.join(QStringLiteral(" AND "))));
    check.Step();
    return check.Integer(0) == 1;
}

}  // namespace

// Checking costs a count of every record (0.4 s at a million on a server):
// once a program run, not at each rename's open. Recounting costs as much
// again, and the file's title pieces a rebuild: only when a count is wrong. A
// REPLACE always leaves the record count one too high, so a wrong piece index
// never goes unseen.
void Mend_Counts(DbConnection& connection)
{
    if (!First_Open(connection.FileName()))
        return;
    const bool counted = connection.Count_Kept();
    const bool missingCounted = connection.Missing_Counted();
    try {
        if ((!counted && !missingCounted) || Counts_Right(connection, counted, missingCounted))
            return;
        connection.Begin_Write();
    } catch (const DbError&) {
        return;
    }
    try {
        // Into one row: a server's catalogue may spread its counts over several.
        if (counted) {
            connection.Prepare(QStringLiteral("DELETE FROM MainCount")).Run();
            connection.Prepare(QStringLiteral("INSERT INTO MainCount (Records) SELECT count(*) FROM Main")).Run();
        }
        if (missingCounted) {
            connection.Prepare(QStringLiteral("DELETE FROM MainMissing")).Run();
            connection.Prepare(QStringLiteral("INSERT INTO MainMissing (Artists, Years) VALUES (%1, %2)")
                                   .arg(Missing_Count(Missing::Artist), Missing_Count(Missing::Year)))
                .Run();
        }
        if (const QString rebuild = connection.Rebuild_Title_Pieces(); !rebuild.isEmpty())
            connection.Prepare(rebuild).Run();
        connection.Commit();
    } catch (const DbError&) {
        connection.Rollback();
    }
}
