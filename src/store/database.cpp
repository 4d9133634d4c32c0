/*
 * Turns an open catalogue connection into record sets over table Main. OpenRecordset refuses any
 * other table name, lists Main's fields without ID together with whether each stores a text as a
 * number, and hands both lists with the shared connection to a new Recordset, which it requeries
 * before returning it.
 */
#include "store/database.h"

#include "store/db_connection.h"

namespace {

// REAL and INTEGER columns store a text as its number; NUMERIC ones (Year)
// keep a text that is no number, as SQLite's affinity does.
bool Takes_Numbers(const QString& declaredType)
{
    // Upper-cased so that a declared "bigint" matches "INT"; "NUMERIC" or "TEXT" matches none of
    // the four and gives false.
    const QString type = declaredType.toUpper();
    return type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
        || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"));
}

}  // namespace

Database::Database(std::shared_ptr<DbConnection> connection) : connection_(std::move(connection))
{
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& tableName)
{
    if (tableName.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0)
        throw DbError{TableNotFound, QStringLiteral("The catalogue %1 has no table %2.")
                                         .arg(connection_->FileName(), tableName)};

    QStringList names;
    QVector<bool> numeric;
    for (const DbConnection::Field& field : connection_->Main_Fields()) {
        if (field.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        names << field.name;
        numeric << Takes_Numbers(field.type);
    }
    auto recordset = std::make_unique<Recordset>(connection_, names, numeric);
    recordset->Requery();
    return recordset;
}

QString Database::FileName() const
{
    return connection_->FileName();
}
