/*
 * Implements DbConnection on an SQLite handle. New_Cursor prepares SQL into a SqliteCursor, which
 * binds QVariants, steps through rows and reads columns back as QVariants. Every failing SQLite
 * call goes through Fail, which maps the result code to a DbError. The other methods give the
 * SQLite forms of the SQL pieces and schema checks the base class asks for: NOCASE title
 * comparisons, transactions, and a full-text table of title pieces.
 */
#include "store/sqlite_connection.h"

#include <sqlite3.h>

#include "store/stored_text.h"

namespace {

// Holds a reference to its connection, which must therefore outlive it, and owns the prepared
// statement, which is finalized on destruction.
class SqliteCursor final : public DbCursor {
public:
    SqliteCursor(SqliteConnection& connection, sqlite3_stmt* statement)
        : connection_(connection), statement_(statement)
    {
    }
    ~SqliteCursor() override { sqlite3_finalize(statement_); }

    void Bind(int index, const QVariant& value) override;
    bool Step() override;
    QVariant Column(int index) const override;
    void Reset() override
    {
        sqlite3_reset(statement_);
        // Bindings are cleared as well, so a rerun starts with every parameter NULL.
        sqlite3_clear_bindings(statement_);
    }

private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_;
};

void SqliteCursor::Bind(int index, const QVariant& value)
{
    int rc;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(statement_, index);
    } else {
        // Integer kinds bind as 64-bit integers, with Bool as 0 or 1; byte arrays bind as blobs;
        // every other type binds as UTF-8 text through Text_Bytes. SQLITE_TRANSIENT makes SQLite
        // copy the bytes, since the local arrays die at the end of their case.
        switch (value.typeId()) {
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
            rc = sqlite3_bind_blob64(statement_, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = Text_Bytes(value);
            rc = sqlite3_bind_text64(statement_, index, text.constData(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        connection_.Fail(rc, QStringLiteral("write to"));
}

bool SqliteCursor::Step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection_.Fail(rc, QStringLiteral("read or write"));
}

QVariant SqliteCursor::Column(int index) const
{
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        // The text pointer is fetched before its byte count, the order SQLite asks for so that the
        // count matches that form.
        return Text_Value(QByteArrayView(text, sqlite3_column_bytes(statement_, index)));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, index));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement_, index)));
    }
    default:
        // SQL NULL comes back as an invalid QVariant.
        return QVariant();
    }
}

}  // namespace

SqliteConnection::SqliteConnection(sqlite3* handle, QString fileName)
    : DbConnection(std::move(fileName)), handle_(handle)
{
}

SqliteConnection::~SqliteConnection()
{
    // Statements still prepared are finalized first, so sqlite3_close_v2 can close at once instead
    // of deferring the close.
    Drop_Statements();
    sqlite3_close_v2(handle_);
}

std::unique_ptr<DbCursor> SqliteConnection::New_Cursor(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement is kept for reuse.
    const int rc = sqlite3_prepare_v3(handle_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc, QStringLiteral("read"));
    return std::make_unique<SqliteCursor>(*this, statement);
}

ChangeStamp SqliteConnection::Changes()
{
    auto version = Prepare(QStringLiteral("PRAGMA data_version"));
    version.Step();
    // data_version changes when another connection commits, and the total counts this connection's
    // own changes, so the pair moves on either kind of change.
    return {version.Integer(0), sqlite3_total_changes64(handle_)};
}

// Title is a NOCASE field: it compares as the index orders.
QString SqliteConnection::Title_Key() const
{
    return QStringLiteral("Title");
}

QString SqliteConnection::Title_Key_Of(const QString& place) const
{
    return place;
}

QString SqliteConnection::Title_Begins_With(const QString& place) const
{
    // Compares the leading characters under NOCASE: a bound ab matches a title ABc.
    return QStringLiteral("substr(Title, 1, length(%1)) = %1 COLLATE NOCASE").arg(place);
}

// SQLite's LIKE folds the ASCII letters only, as NOCASE does.
QString SqliteConnection::Title_Like(const QString& place) const
{
    return QStringLiteral("Title LIKE %1 ESCAPE '\\'").arg(place);
}

QString SqliteConnection::Same_Value(const QString& field, const QString& place) const
{
    // IS makes two NULLs equal, and BINARY overrides the column's NOCASE, so a differs from A.
    return QStringLiteral("%1 IS %2 COLLATE BINARY").arg(field, place);
}

bool SqliteConnection::Key_Less(const RecordKey& a, const RecordKey& b)
{
    // A row-value comparison: titles first under NOCASE, then IDs, so (apple, 5) is less than
    // (Apple, 7).
    auto statement = Prepare(QStringLiteral("SELECT (?1 COLLATE NOCASE, ?2) < (?3, ?4)"));
    statement.Bind(1, a.title).Bind(2, a.id).Bind(3, b.title).Bind(4, b.id);
    statement.Step();
    return statement.Integer(0) != 0;
}

QString SqliteConnection::Every_Nth_Key() const
{
    return {};
}

void SqliteConnection::Begin_Write()
{
    // IMMEDIATE takes the write lock at BEGIN, so a busy catalogue fails here rather than at the
    // first write.
    Prepare(QStringLiteral("BEGIN IMMEDIATE")).Run();
}

void SqliteConnection::Commit()
{
    Prepare(QStringLiteral("COMMIT")).Run();
}

void SqliteConnection::Rollback()
{
    // The result is ignored, so this can run after a failure whether or not a transaction is still
    // open.
    sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Begin_Snapshot()
{
    // Outside a transaction a savepoint starts one, which holds a single read snapshot until
    // RELEASE.
    Prepare(QStringLiteral("SAVEPOINT Snapshot")).Run();
}

void SqliteConnection::End_Snapshot()
{
    Prepare(QStringLiteral("RELEASE Snapshot")).Run();
}

QList<DbConnection::Field> SqliteConnection::Main_Fields()
{
    QList<Field> fields;
    // The list is empty when there is no table Main.
    auto columns = Prepare(QStringLiteral("SELECT name, type FROM pragma_table_info('Main')"));
    while (columns.Step())
        fields.append({columns.Column(0).toString(), columns.Column(1).toString()});
    return fields;
}

std::optional<QString> SqliteConnection::Main_Index(const QString& name)
{
    auto statement = Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Main' COLLATE NOCASE "
        "AND name = ?1 COLLATE NOCASE"));
    statement.Bind(1, name);
    if (!statement.Step())
        return std::nullopt;
    return statement.Column(0).toString();
}

// A catalogue made by another tool may lack the counter.
bool SqliteConnection::Count_Kept()
{
    auto parts = Prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = 'MainCount') "
        "OR (type = 'trigger' AND tbl_name = 'Main' AND name IN ('MainCountInsert', 'MainCountDelete'))"));
    parts.Step();
    // Names in sqlite_master are unique, so 3 means the table and both triggers are present.
    return parts.Integer(0) == 3;
}

bool SqliteConnection::Missing_Counted()
{
    auto parts = Prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = 'MainMissing') OR (type = 'trigger' "
        "AND tbl_name = 'Main' AND name IN ('MainMissingInsert', 'MainMissingDelete', 'MainMissingUpdate'))"));
    parts.Step();
    // 4 means the table and all three triggers are present.
    return parts.Integer(0) == 4;
}

bool SqliteConnection::Has_Title_Pieces()
{
    return In_Schema(QStringLiteral("table"), QStringLiteral("TitleText"));
}

// Kept by triggers, which SQL run by another program may pass by.
QString SqliteConnection::Rebuild_Title_Pieces()
{
    // Runs the full-text table's rebuild command; gives an empty string when that table is absent.
    return Has_Title_Pieces() ? QStringLiteral("INSERT INTO TitleText (TitleText) VALUES ('rebuild')") : QString();
}

// Pieces of three letters that together cover the text, each quoted so that
// no sign in it is a query word. The index keeps no positions: a title with
// all the pieces may still not hold the text, so LIKE has the last word.
QString SqliteConnection::Title_Pieces(const QString& text) const
{
    // Letters are code points, not UTF-16 units. With seven letters, pieces start at 0 and 3, and
    // one more at 4 covers the tail by overlapping, so abcdefg gives abc, def and efg. A quote
    // inside a piece is doubled.
    const QList<uint> letters = text.toUcs4();
    QStringList pieces;
    auto piece = [&](qsizetype at) {
        QString letters3 = QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData() + at),
                                             Title_Piece_Letters);
        pieces << u'"' + letters3.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    for (qsizetype at = 0; at + Title_Piece_Letters <= letters.size(); at += Title_Piece_Letters)
        piece(at);
    if (letters.size() % Title_Piece_Letters != 0)
        piece(letters.size() - Title_Piece_Letters);
    return pieces.join(QStringLiteral(" AND "));
}

QString SqliteConnection::Titles_With_Pieces_Count() const
{
    // LIMIT ?2 caps the count, so the scan stops once that many titles match.
    return QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM TitleText WHERE TitleText MATCH ?1 LIMIT ?2)");
}

QString SqliteConnection::Title_Has_Pieces(const QString& place) const
{
    // The full-text table's rowid is Main's ID.
    return QStringLiteral("ID IN (SELECT rowid FROM TitleText WHERE TitleText MATCH %1)").arg(place);
}

bool SqliteConnection::In_Schema(const QString& type, const QString& name)
{
    auto present = Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE"));
    present.Bind(1, type);
    present.Bind(2, name);
    return present.Step();
}

void SqliteConnection::Fail(int code, const QString& doing) const
{
    const QString reason = QString::fromUtf8(sqlite3_errmsg(handle_));
    // Extended codes are reduced to their primary code, so SQLITE_BUSY_SNAPSHOT counts as
    // SQLITE_BUSY, a lock. Any other code goes into the DbError as its number.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DbError{CatalogueLocked,
                      QStringLiteral("The catalogue %1 is locked by another program.").arg(FileName())};
    case SQLITE_READONLY:
        throw DbError{CatalogueReadOnly, QStringLiteral("The catalogue %1 is read-only.").arg(FileName())};
    case SQLITE_NOTADB:
        throw DbError{NotACatalogue,
                      QStringLiteral("The catalogue %1 is not a catalogue: %2").arg(FileName(), reason)};
    default:
        throw DbError{code & 0xff,
                      QStringLiteral("Could not %1 the catalogue %2: %3").arg(doing, FileName(), reason)};
    }
}
