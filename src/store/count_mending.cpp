#include "store/count_mending.h"

#include "store/db_connection.h"

namespace {

QString Missing_Count(Missing what)
{
    return QStringLiteral("(SELECT count(*) FROM Main WHERE %1)").arg(Missing_Condition(what));
}

// One statement, so that the counts and the records are read at one moment.
bool Counts_Right(DbConnection& connection, bool counted, bool missingCounted)
{
    QStringList right;
    if (counted)
        right << QStringLiteral("(SELECT Records FROM MainCount) = (SELECT count(*) FROM Main)");
    if (missingCounted)
        right << QStringLiteral("(SELECT Artists FROM MainMissing) = %1").arg(Missing_Count(Missing::Artist))
              << QStringLiteral("(SELECT Years FROM MainMissing) = %1").arg(Missing_Count(Missing::Year));
    auto check = connection.Prepare(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END")
                                        .arg(right.join(QStringLiteral(" AND "))));
    check.Step();
    return check.Integer(0) == 1;
}

}  // namespace

// Recounting costs a pass over the table's smallest index, and the file's
// title pieces a rebuild: only when a count is wrong. A REPLACE always leaves
// the record count one too high, so a wrong piece index never goes unseen.
void Mend_Counts(DbConnection& connection)
{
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
        if (counted)
            connection.Prepare(QStringLiteral("UPDATE MainCount SET Records = (SELECT count(*) FROM Main)")).Run();
        if (missingCounted)
            connection.Prepare(QStringLiteral("UPDATE MainMissing SET Artists = %1, Years = %2")
                                   .arg(Missing_Count(Missing::Artist), Missing_Count(Missing::Year)))
                .Run();
        if (const QString rebuild = connection.Rebuild_Title_Pieces(); !rebuild.isEmpty())
            connection.Prepare(rebuild).Run();
        connection.Commit();
    } catch (const DbError&) {
        connection.Rollback();
    }
}
