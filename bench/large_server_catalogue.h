#pragma once

// Shared by the server benchmarks: a server catalogue of many records, and
// psql's own timing of the same SQL.

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QVariant>
#include <map>
#include <vector>

#include "large_catalogue.h"
#include "store/db_connection.h"
#include "support/pg_server.h"

// A value as psql takes it for a place: quoted, so it takes the place's type
// as the engine's text parameters do.
inline QString Literal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    QString text;
    if (value.typeId() == QMetaType::Double)
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    else
        text = value.toString();
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

inline QString Args(const QVariantList& values)
{
    QStringList literals;
    for (const QVariant& value : values)
        literals << Literal(value);
    return u'(' + literals.join(u", ") + u')';
}

inline QString Server_Places(QString sql)
{
    static const QRegularExpression place(QStringLiteral("\\?(\\d)"));
    return sql.replace(place, QStringLiteral("$\\1"));
}

// psql's \timing of every statement of the script after the PREPAREs.
inline std::vector<double> Psql_Times(const QString& connection, const std::map<QString, QString>& prepared,
                               const QStringList& statements)
{
    QString script;
    for (const auto& [name, sql] : prepared)
        script += QStringLiteral("PREPARE %1 AS %2;\n").arg(name, Server_Places(sql));
    script += QStringLiteral("\\timing on\n") + statements.join(u'\n') + u'\n';
    QProcess psql;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    psql.setProcessEnvironment(environment);
    psql.start(QStringLiteral("psql"), {"-X", "-q", "-o", "/dev/null", "-v", "ON_ERROR_STOP=1", "-d", connection});
    psql.write(script.toUtf8());
    psql.closeWriteChannel();
    psql.waitForFinished(-1);
    if (psql.exitCode() != 0)
        qFatal("psql failed: %s", psql.readAllStandardError().constData());
    std::vector<double> times;
    static const QRegularExpression time(QStringLiteral("^Time: ([0-9.]+) ms"), QRegularExpression::MultilineOption);
    for (auto match = time.globalMatch(QString::fromUtf8(psql.readAllStandardOutput())); match.hasNext();)
        times.push_back(match.next().captured(1).toDouble());
    if (times.size() != size_t(statements.size()))
        qFatal("psql timed %d of %d statements", int(times.size()), int(statements.size()));
    return times;
}

// The engine's statements that walk Main by title, as recordset.cpp writes
// them, for psql to run beside the engine.
struct Title_Walk_Sql {
    QString select;    // every field, then the clauses
    QString forward;   // the first record after the place
    QString backward;  // the first record before it
};

inline Title_Walk_Sql Engine_Title_Walk(const DbConnection& connection, const QStringList& fields)
{
    QStringList columns{"ID"};
    for (const QString& field : fields)
        columns << Sql_Name(field);
    const QString key = connection.Title_Key();
    return {QStringLiteral("SELECT %1 FROM Main ").arg(columns.join(", ")),
            QStringLiteral("ORDER BY %1, ID LIMIT 1").arg(key),
            QStringLiteral("ORDER BY %1 DESC, ID DESC LIMIT 1").arg(key)};
}

// Titles of two to five words and a number, some capitalized, filled and
// indexed by the server itself.
inline void Fill_Server_Catalogue(PgServer& server, const QString& connection, int records)
{
    const QString words = "ARRAY['" + Title_Words().join("','") + "']";
    const QString word = QStringLiteral("w[1 + floor(random() * %1)::int]").arg(Title_Words().size());
    const QString title = QStringLiteral(
        "%1 || ' ' || %2 || CASE WHEN random() < 0.75 THEN ' ' || %3 ELSE '' END"
        " || CASE WHEN random() < 0.5 THEN ' ' || %4 ELSE '' END || ' ' || floor(random() * 100000)::int")
                              .arg(word, word, word, word);
    server.Run_Sql(connection, QStringLiteral(
        "INSERT INTO Main (Title, Artist, Year, Tempo, SongEnd, MFGO, Race, Duration, IntroTime, Ovlaptime, "
        "PlayTime, PathFilename) "
        "SELECT CASE WHEN i % 2 = 0 THEN initcap(t) ELSE t END, 'Artist ' || i % 5000, '1990', 'M-M', 'Fade', "
        "'Group', 'White', 200, 8.3, 12.5, 187.5, '/music/' || i % 5000 || '/' || t || '.mp3' "
        "FROM (SELECT i, %1 AS t FROM generate_series(1, %2) AS i, (SELECT %3 AS w) AS words) AS made")
                                           .arg(title)
                                           .arg(records)
                                           .arg(words));
    server.Run_Sql(connection, QStringLiteral("VACUUM ANALYZE Main"));
}

