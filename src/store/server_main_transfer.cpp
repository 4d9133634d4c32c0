/*
 * Reads and writes the main table of a catalogue on a PostgreSQL server through one libpq
 * connection, with values in binary form. Read streams a query in single-row mode and hands each
 * row on as a Record. Writing takes three calls in order: Begin_Write opens a transaction, locks
 * main and starts a binary COPY; Write encodes records into copy_ and sends it in chunks; Commit
 * closes the stream, finds the IDs the copy took and commits. Run and Fail turn any unexpected
 * result into a DbError.
 */
#include "store/server_main_transfer.h"

#include <server_schema.h>

#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace {

// The types of the server's columns (pg_type.dat).
constexpr Oid Text_Type = 25;
constexpr Oid Varchar_Type = 1043;
constexpr Oid Double_Type = 701;

// A copy starts with this signature, flags and header extension length
// (COPY's binary format).
constexpr char Copy_Header[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";

template <typename T>
void Append_Big_Endian(QByteArray& data, T value)
{
    value = qToBigEndian(value);
    data.append(reinterpret_cast<const char*>(&value), sizeof value);
}

quint64 Double_Bits(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double Double_From_Big_Endian(const char* bytes)
{
    const quint64 bits = qFromBigEndian<quint64>(bytes);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

Server_Main_Transfer::Server_Main_Transfer(const QString& connectionString, bool reading, int answerLimitMs)
    : connection_(PgConnection::Open_For_Copy(connectionString, answerLimitMs))
{
    if (reading && !Has_Catalogue())
        throw DbError{TableNotFound, "The database " + Name() + " is not a catalogue: it has no table main."};
}

void Server_Main_Transfer::Fail(const QString& what, const char* detail) const
{
    throw DbError{Unexplained, what.arg(Name()) + ": " + QString::fromUtf8(detail).trimmed()};
}

bool Server_Main_Transfer::Has_Catalogue()
{
    const Result table = Run("SELECT to_regclass('main') IS NOT NULL", PGRES_TUPLES_OK, "Cannot read %1");
    // to_regclass gives NULL when no relation named main is visible; the boolean arrives in text
    // form as t or f.
    return PQgetvalue(table.get(), 0, 0) == QByteArray("t");
}

Server_Main_Transfer::Result Server_Main_Transfer::Run(const QByteArray& sql, ExecStatusType expected, const QString& what)
{
    Result result(connection_->Exec(sql), &PQclear);
    if (PQresultStatus(result.get()) != expected)
        Fail(what, PQresultErrorMessage(result.get()));
    return result;
}

void Server_Main_Transfer::Read(const Id_Range& ids, const std::function<void(const Record&)>& take)
{
    QByteArrayList within;
    if (ids.after)
        within << "id > " + QByteArray::number(*ids.after);
    if (ids.through)
        within << "id <= " + QByteArray::number(*ids.through);
    // Both bounds are optional: after 10 and through 20 give WHERE id > 10 AND id <= 20, and
    // neither gives the whole table, always in ID order.
    const QByteArray sql = "SELECT " + Field_List() + " FROM main" +
                           (within.isEmpty() ? QByteArray() : " WHERE " + within.join(" AND ")) + " ORDER BY id";
    // The last argument asks for binary results; single-row mode hands back each row as its own
    // result, followed by an empty final one.
    if (!PQsendQueryParams(Handle(), sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
        !PQsetSingleRowMode(Handle()))
        Fail(QStringLiteral("Cannot read %1"), PQerrorMessage(Handle()));
    QByteArray error;
    bool typesChecked = false;
    // Results are read until none is left, even after an error, because libpq needs every result
    // read before the next command. Only the first error is kept, and it is reported once the
    // stream ends.
    while (Result row{connection_->Next_Result(), &PQclear}) {
        if (PQresultStatus(row.get()) == PGRES_TUPLES_OK || !error.isEmpty())
            continue;
        if (PQresultStatus(row.get()) != PGRES_SINGLE_TUPLE) {
            error = PQresultErrorMessage(row.get());
            continue;
        }
        // Only the first row's column types are checked, since every row of one query has the same
        // types.
        for (int field = 0; field < int(Field_Names.size()) && !typesChecked; ++field) {
            const Oid type = PQftype(row.get(), field);
            if (Is_Number_Field(field) ? type != Double_Type : type != Text_Type && type != Varchar_Type)
                throw DbError{NotACatalogue,
                              QStringLiteral("The database %1 is not a catalogue: its field %2 is not %3.")
                                  .arg(Name(), Field_Names[field], Is_Number_Field(field) ? "double precision" : "text")};
        }
        typesChecked = true;
        Record record;
        for (int field = 0; field < int(record.size()); ++field) {
            if (PQgetisnull(row.get(), 0, field))
                continue;
            const char* bytes = PQgetvalue(row.get(), 0, field);
            // A null leaves the field as Record made it; text is taken with its stated length, not
            // up to a terminator.
            if (Is_Number_Field(field))
                record[field] = {Field::Number, {}, Double_From_Big_Endian(bytes)};
            else
                record[field] = {Field::Text, QByteArray(bytes, PQgetlength(row.get(), 0, field))};
        }
        take(record);
    }
    if (!error.isEmpty())
        Fail(QStringLiteral("Cannot read %1"), error.constData());
}

Main_Transfer::Held Server_Main_Transfer::Begin_Write()
{
    Run("BEGIN", PGRES_COMMAND_OK, "Cannot write %1");
    // A server database without main gets the catalogue schema inside the same transaction, so the
    // schema is undone if the write fails.
    if (!Has_Catalogue())
        Run(Server_Catalogue_Schema, PGRES_COMMAND_OK, "Cannot make a catalogue in %1");
    // Readers go on; writers wait, so the copied records' IDs follow each other.
    Run("LOCK TABLE main IN EXCLUSIVE MODE", PGRES_COMMAND_OK, "Cannot write %1");
    // max(id) is NULL on an empty table, which leaves last_id unset.
    const Result held = Run("SELECT count(*), max(id) FROM main", PGRES_TUPLES_OK, "Cannot read %1");
    Held result;
    result.records = QByteArray(PQgetvalue(held.get(), 0, 0)).toLongLong();
    if (!PQgetisnull(held.get(), 0, 1))
        result.last_id = QByteArray(PQgetvalue(held.get(), 0, 1)).toLongLong();
    lastHeld_ = result.last_id;

    if (!PQsendQuery(Handle(), "COPY main (" + Field_List() + ") FROM STDIN (FORMAT binary)"))
        Fail(QStringLiteral("Cannot write %1"), PQerrorMessage(Handle()));
    const Result copying{connection_->Next_Result(), &PQclear};
    if (PQresultStatus(copying.get()) != PGRES_COPY_IN)
        Fail(QStringLiteral("Cannot write %1"), PQresultErrorMessage(copying.get()));
    copy_ = QByteArray(Copy_Header, sizeof Copy_Header - 1);
    return result;
}

void Server_Main_Transfer::Write(const Record& record)
{
    // Each row of the binary format is a 16-bit field count, then for each field a 32-bit length
    // (-1 for null) followed by its bytes; a double takes 8 bytes.
    Append_Big_Endian(copy_, qint16(record.size()));
    for (const Field& value : record) {
        if (value.kind == Field::Null) {
            Append_Big_Endian(copy_, qint32(-1));
        } else if (value.kind == Field::Number) {
            Append_Big_Endian(copy_, qint32(sizeof(double)));
            Append_Big_Endian(copy_, Double_Bits(value.number));
        } else {
            Append_Big_Endian(copy_, qint32(value.text.size()));
            copy_ += value.text;
        }
    }
    // Rows are sent once the buffer reaches 1 MiB (1 << 20 bytes), which bounds memory on long
    // copies.
    if (copy_.size() >= 1 << 20)
        Send_Copy_Data();
}

void Server_Main_Transfer::Send_Copy_Data()
{
    connection_->Put_Copy_Data(copy_);
    copy_.clear();
}

// The lock taken at the start keeps every other writer out until the
// COMMIT: the records after those held are the copy's.
Main_Transfer::Id_Range Server_Main_Transfer::Commit()
{
    Append_Big_Endian(copy_, qint16(-1));
    Send_Copy_Data();
    connection_->Put_Copy_End();
    const Result copied{connection_->Next_Result(), &PQclear};
    if (PQresultStatus(copied.get()) != PGRES_COMMAND_OK) {
        // The server counts the records of the stream as its lines.
        const char* context = PQresultErrorField(copied.get(), PG_DIAG_CONTEXT);
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("COPY main, line (\\d+)")).match(QString::fromUtf8(context ? context : ""));
        if (line.hasMatch())
            refusedRecord_ = line.captured(1).toLongLong();
        const char* primary = PQresultErrorField(copied.get(), PG_DIAG_MESSAGE_PRIMARY);
        Fail(QStringLiteral("Cannot write %1"), primary && refusedRecord_ ? primary : PQresultErrorMessage(copied.get()));
    }
    // Leftover results are read off so that the connection can take the next command.
    while (Result rest{connection_->Next_Result(), &PQclear}) {
    }
    // Only IDs past those held belong to the copy: with 100 held and five rows copied, max gives
    // 105 and the range runs after 100 through 105. With nothing copied, through stays at the held
    // ID and the range is empty.
    const QByteArray after = lastHeld_ ? " WHERE id > " + QByteArray::number(*lastHeld_) : QByteArray();
    const Result last = Run("SELECT max(id) FROM main" + after, PGRES_TUPLES_OK, "Cannot read %1");
    Id_Range written{lastHeld_, lastHeld_};
    if (!PQgetisnull(last.get(), 0, 0))
        written.through = QByteArray(PQgetvalue(last.get(), 0, 0)).toLongLong();
    try {
        const Result committed = Run("COMMIT", PGRES_COMMAND_OK, "Cannot write %1");
        // A COMMIT in a failed transaction is answered with another tag, such as ROLLBACK, rather
        // than with an error.
        if (QByteArray(PQcmdStatus(committed.get())) != "COMMIT")
            Fail(QStringLiteral("Cannot write %1"), "the server rolled the transaction back");
    } catch (const DbError& error) {
        // Once the connection is gone, nobody knows whether the COMMIT took effect, so the error
        // goes up as Reply_Lost instead.
        if (error.number == ServerUnreachable || PQstatus(Handle()) != CONNECTION_OK)
            throw Reply_Lost(error, QStringLiteral("committed"));
        throw;
    }
    return written;
}
