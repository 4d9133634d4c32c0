/*
 * Keeps the connection's cache of prepared statements and the helpers that build the SQL pieces
 * both engines share.
 */
#include "store/db_connection.h"

DbStatement DbConnection::Prepare(const QString& sql)
{
    // Cached by the exact SQL text. The DbStatement resets the cursor when it goes, so the next
    // Prepare of the same text reuses it.
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(sql, New_Cursor(sql)).first;
    return DbStatement(*found->second);
}

QString Missing_Condition(Missing what)
{
    return what == Missing::Artist ? QStringLiteral("(Artist IS NULL OR trim(Artist) = '')")
                                   : QStringLiteral("(Year IS NULL OR trim(Year) = '')");
}

QString Key_Compare_Sql(const DbConnection& connection, const QString& comparison, int first)
{
    // With first = 3 this gives (key of Title, ID) < (key of ?3, ?4): the first arg fills %1 to
    // %3, and the second fills %4 with 4.
    return QStringLiteral("(%1, ID) %2 (%3, ?%4)")
        .arg(connection.Title_Key(), comparison, connection.Title_Key_Of(QStringLiteral("?%1").arg(first)))
        .arg(first + 1);
}

QString Like_Pattern_Holding(const QString& text)
{
    QString pattern = text;
    // Backslashes are escaped first so that the escapes added for % and _ are not doubled: 50%_
    // becomes %50\%\_%.
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + pattern + u'%';
}

DbError Reply_Lost(const DbError& unreachable, const QString& done)
{
    return {ReplyLost,
            unreachable.message + QStringLiteral(" The reply to the change was lost: it may have been %1.").arg(done)};
}

QString Sql_Name(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
