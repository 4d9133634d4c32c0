/*
 * Thin SQLite layer: DbConnection owns the handle and caches one prepared statement per SQL text,
 * and Prepare hands out a DbStatement that borrows the cached statement for one bind-step-read
 * cycle. When the DbStatement dies it resets and clears that statement, ready for the next Prepare
 * of the same text. Two live DbStatements for the same text therefore share one sqlite3_stmt.
 * Every SQLite failure goes through Fail, which turns the result code into a thrown DbError naming
 * the file.
 */
#include "bindings/db_connection.h"

#include <sqlite3.h>

DbStatement::DbStatement(DbConnection& connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement)
{
}

DbStatement::~DbStatement()
{
    // Resetting ends the statement's run and lets go of any read lock; clearing bindings keeps one
    // use's values from leaking into the next.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

DbStatement& DbStatement::Bind(int index, const QVariant& value)
{
    int rc;
    // Both an invalid QVariant and a null one of any type bind as SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(statement_, index);
    } else {
        switch (value.typeId()) {
        // Bool binds as an integer: true is 1, false is 0.
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because `bytes` dies
            // at the end of this case.
            rc = sqlite3_bind_blob64(statement_, index, bytes.constData(), bytes.size(),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Every other type, including ULongLong and QString, binds as its toString() text in
        // UTF-8, copied for the same reason as the blob.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement_, index, text.constData(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        connection_.Fail(rc, QStringLiteral("write to"));
    return *this;
}

bool DbStatement::Step()
{
    // ROW means a row can be read, DONE means the statement finished; any other code throws
    // through Fail.
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection_.Fail(rc, QStringLiteral("read or write"));
}

void DbStatement::Run()
{
    // Rows are stepped past and discarded, so this suits statements whose results are not read.
    while (Step()) {
    }
}

QVariant DbStatement::Column(int index) const
{
    // Picks the QVariant type from the column's storage class; a NULL value returns an invalid
    // QVariant.
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, index));
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, the order in which the count matches the
        // UTF-8 text returned.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement_, index)));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, index));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement_, index)));
    }
    default:
        return QVariant();
    }
}

long long DbStatement::Integer(int index) const
{
    // Uses SQLite's own conversion, so a NULL reads as 0.
    return sqlite3_column_int64(statement_, index);
}

DbConnection::DbConnection(sqlite3* handle, QString fileName)
    : handle_(handle), fileName_(std::move(fileName))
{
}

DbConnection::~DbConnection()
{
    // Cached statements are finalized before the handle is closed, so nothing stays open against
    // it.
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    sqlite3_close_v2(handle_);
}

DbStatement DbConnection::Prepare(const QString& sql)
{
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        // A failed prepare throws before the emplace, so bad SQL is never cached; PERSISTENT tells
        // SQLite the statement will be reused many times.
        const int rc = sqlite3_prepare_v3(handle_, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc, QStringLiteral("read"));
        found = statements_.emplace(sql, statement).first;
    }
    return DbStatement(*this, found->second);
}

ChangeStamp DbConnection::Changes()
{
    // data_version moves when another connection commits; total_changes64 counts rows this
    // connection wrote. One insert here takes `changes` from 5 to 6 while dataVersion stays put,
    // so the two together catch both kinds of change.
    auto version = Prepare(QStringLiteral("PRAGMA data_version"));
    version.Step();
    // Both integers are read before `version` is destroyed and reset.
    return {version.Integer(0), sqlite3_total_changes64(handle_)};
}

void DbConnection::Fail(int code, const QString& doing) const
{
    // The message is read before anything else can replace SQLite's last error.
    const QString reason = QString::fromUtf8(sqlite3_errmsg(handle_));
    // The low byte strips extended codes: SQLITE_BUSY_SNAPSHOT (517) & 0xff is 5, SQLITE_BUSY, so
    // it is reported as locked.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DbError{CatalogueLocked,
                      QStringLiteral("The catalogue %1 is locked by another program.").arg(fileName_)};
    case SQLITE_READONLY:
        throw DbError{CatalogueReadOnly,
                      QStringLiteral("The catalogue %1 is read-only.").arg(fileName_)};
    case SQLITE_NOTADB:
        throw DbError{NotACatalogue,
                      QStringLiteral("The catalogue %1 is not a catalogue: %2").arg(fileName_, reason)};
    default:
        throw DbError{code & 0xff, QStringLiteral("Could not %1 the catalogue %2: %3")
                                       .arg(doing, fileName_, reason)};
    }
}

QString Sql_Name(const QString& name)
{
    // Embedded quotes are doubled before wrapping: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
