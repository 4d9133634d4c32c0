/*
 * Reads table Main of an SQLite catalogue file in ID ranges, or writes records into it, for a copy
 * between catalogues. The constructor opens the file, or makes a new one under a name of its own,
 * and prepares one select by ID range that Read and Compare_Stored share. Writing goes
 * Begin_Write, then Write for each record, then Commit. Records wait in a temporary table, enter
 * Main in one statement, and are read back and compared with what came before anything is
 * committed. Every failure throws DbError; Close, which the destructor also runs, rolls back an
 * open write and removes a file it made.
 */
#include "store/file_main_transfer.h"

#include <file_schema.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>

namespace {

// The program may hold the file for a moment while it saves a record.
constexpr int Copy_Busy_Timeout_Ms = 10'000;

// A value of the file as both engines hold it; a value that the server
// could not hold fails the copy rather than change on the way.
Field Read_Field(sqlite3_stmt* select, int field, const QString& path)
{
    // Column 0 is the ID, so field n is read from column n + 1.
    const int column = field + 1;  // after the ID
    const int type = sqlite3_column_type(select, column);
    if (type == SQLITE_NULL)
        return {};
    // A number field takes an integer or a float alike, as a double.
    if (Is_Number_Field(field) && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
        return {Field::Number, {}, sqlite3_column_double(select, column)};
    // An integer in a text field becomes its decimal text: 1999 becomes "1999".
    if (!Is_Number_Field(field) && type == SQLITE_INTEGER)
        return {Field::Text, QByteArray::number(sqlite3_column_int64(select, column))};
    if (!Is_Number_Field(field) && type == SQLITE_FLOAT)
        return {Field::Text, Shortest_Number_Text(sqlite3_column_double(select, column))};
    // The text is asked for before its byte count, as SQLite gives the length of the text form
    // only after sqlite3_column_text.
    const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(select, column)),
                          sqlite3_column_bytes(select, column));
    if (!Is_Number_Field(field) && type == SQLITE_TEXT)
        return {Field::Text, text};
    // What remains is text in a number field or a blob in any field; both throw SQLITE_MISMATCH,
    // naming the record's ID.
    const QString held =
        type == SQLITE_TEXT ? "the text \"" + QString::fromUtf8(text) + '"' : QStringLiteral("binary data");
    throw DbError{SQLITE_MISMATCH,
                  QStringLiteral("In %1 the record with ID %2 has %3 as its %4, which a catalogue holds as %5.")
                      .arg(path)
                      .arg(sqlite3_column_int64(select, 0))
                      .arg(held, Field_Names[field], Is_Number_Field(field) ? "a number" : "text")};
}

// How many changed records the failure message names at most.
constexpr std::size_t Changes_Named = 3;

QString Value_Text(const Field& value)
{
    switch (value.kind) {
    case Field::Null:
        return QStringLiteral("nothing");
    case Field::Number:
        return QString::fromLatin1(Shortest_Number_Text(value.number));
    case Field::Text:
        break;
    }
    return u'"' + QString::fromUtf8(value.text) + u'"';
}

bool Same(const Field& a, const Field& b)
{
    // Numbers are compared through their shortest text rather than with ==.
    return a.kind == b.kind && a.text == b.text && Shortest_Number_Text(a.number) == Shortest_Number_Text(b.number);
}

QString Change(const Record& record, int field, const QString& held)
{
    // The record is named by the value of its first field.
    return QStringLiteral("the record %1 has %2 as its %3, which the file would hold as %4")
        .arg(Value_Text(record[0]), Value_Text(record[field]), Field_Names[field], held);
}

}  // namespace

File_Main_Transfer::File_Main_Transfer(const QString& path, bool make) : path_(path)
{
    // A throwing constructor runs no destructor, so Close frees the handle and statements here and
    // removes a made file.
    try {
        Open(make);
    } catch (...) {
        Close();
        throw;
    }
}

// A file made for the copy is made under a name of its own beside the
// target and takes the target's name only once committed: a copy killed
// half way leaves no catalogue that looks whole.
void File_Main_Transfer::Open(bool make)
{
    const bool exists = QFileInfo::exists(path_);
    if (!exists && !make)
        throw DbError{FileNotFound, "The catalogue file " + path_ + " does not exist."};
    const QFileInfo target(path_);
    // A new file is made beside the target under a hidden name that carries the process ID:
    // /music/cat.db is made as /music/.cat.db.copying-4242.
    opened_ = exists ? path_
                     : target.absolutePath() + "/." + target.fileName() + ".copying-" +
                           QString::number(QCoreApplication::applicationPid());
    const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(opened_).constData(), &handle, flags, nullptr);
    // Made even when the open failed, so that Fail can read SQLite's reason from its handle.
    connection_ = std::make_unique<SqliteConnection>(handle, path_);
    // True only for a file this object created, so Close never removes a file that was there
    // before.
    made_ = !exists && opened == SQLITE_OK;
    if (opened != SQLITE_OK)
        Fail(QStringLiteral("Cannot open %1"));
    sqlite3_busy_timeout(handle, Copy_Busy_Timeout_Ms);
    if (made_)
        Execute(File_Catalogue_Schema, QStringLiteral("Cannot make the catalogue %1"));
    // Preparing fails on a file that lacks Main or any of the listed fields, which is reported as
    // not a catalogue.
    select_ = Prepare("SELECT ID, " + Field_List() + " FROM Main WHERE ID > ?1 AND ID <= ?2 ORDER BY ID",
                      QStringLiteral("%1 is not a catalogue"));
}

File_Main_Transfer::~File_Main_Transfer()
{
    Close();
}

void File_Main_Transfer::Close()
{
    // Close may run twice, from Take_Target_Name and from the destructor. The statements are
    // nulled, and finalizing a null statement does nothing.
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
    select_ = insert_ = nullptr;
    // An unfinished write is rolled back before the connection goes, so nothing staged reaches
    // Main.
    if (writing_)
        connection_->Rollback();
    connection_.reset();
    if (made_) {
        // The journal files beside a made file are removed too, whichever journal mode left them.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(opened_ + suffix);
    }
}

sqlite3* File_Main_Transfer::Handle() const
{
    return connection_->Handle();
}

void File_Main_Transfer::Fail(const QString& what) const
{
    // The mask keeps SQLite's primary result code, below 256, as DbError numbers are.
    throw DbError{sqlite3_errcode(Handle()) & 0xff,
                  what.arg(path_) + ": " + QString::fromUtf8(sqlite3_errmsg(Handle())) + '.'};
}

sqlite3_stmt* File_Main_Transfer::Prepare(const QByteArray& sql, const QString& what)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Handle(), sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        Fail(what);
    return statement;
}

void File_Main_Transfer::Execute(const char* sql, const QString& what)
{
    if (sqlite3_exec(Handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(what);
}

void File_Main_Transfer::Read(const Id_Range& ids, const std::function<void(const Record&)>& take)
{
    sqlite3_reset(select_);
    // A missing bound reads from the first ID or up to the last one; after 100 through 200 reads
    // IDs 101 to 200.
    sqlite3_bind_int64(select_, 1, ids.after.value_or(std::numeric_limits<qint64>::min()));
    sqlite3_bind_int64(select_, 2, ids.through.value_or(std::numeric_limits<qint64>::max()));
    int step = 0;
    while ((step = sqlite3_step(select_)) == SQLITE_ROW) {
        Record record;
        for (int field = 0; field < int(record.size()); ++field)
            record[field] = Read_Field(select_, field, path_);
        take(record);
    }
    if (step != SQLITE_DONE)
        Fail(QStringLiteral("Cannot read %1"));
    // Reset again so that the statement holds no read lock between calls.
    sqlite3_reset(select_);
}

Main_Transfer::Held File_Main_Transfer::Begin_Write()
{
    // IMMEDIATE takes the write lock at once, so the count and last ID read next stay true until
    // the commit.
    Execute("BEGIN IMMEDIATE", QStringLiteral("Cannot write %1"));
    writing_ = true;
    sqlite3_stmt* held = Prepare("SELECT count(*), max(ID) FROM Main", QStringLiteral("Cannot read %1"));
    Held result;
    if (sqlite3_step(held) == SQLITE_ROW) {
        result.records = sqlite3_column_int64(held, 0);
        // An empty Main gives max(ID) NULL, which leaves last_id empty.
        if (sqlite3_column_type(held, 1) != SQLITE_NULL)
            result.last_id = sqlite3_column_int64(held, 1);
    }
    sqlite3_finalize(held);
    // Compare_Stored and Commit take the records with IDs above this one as the ones written.
    after_ = result.last_id;

    // The records wait in a table without types, so each value stays as it
    // came, and go into Main in one statement at the commit: FTS5 writes its
    // pending title pieces to the file at every statement, some nine page
    // writes a record when each record had an INSERT of its own.
    Execute(("CREATE TEMP TABLE Copied (" + Field_List() + ")").constData(), QStringLiteral("Cannot write %1"));
    QByteArray places;
    // With three fields the places are "?1, ?2, ?3".
    for (int field = 1; field <= int(Field_Names.size()); ++field)
        places += (field > 1 ? ", ?" : "?") + QByteArray::number(field);
    insert_ = Prepare("INSERT INTO temp.Copied VALUES (" + places + ")", QStringLiteral("Cannot write %1"));
    return result;
}

void File_Main_Transfer::Write(const Record& record)
{
    // Counts from 1, like Copied's rowids, so a change noted here and one found in Compare_Stored
    // carry the same record number.
    ++written_;
    for (int field = 0; field < int(record.size()); ++field) {
        const Field& value = record[field];
        const int place = field + 1;
        // SQLite stores a NaN as NULL, so it is noted as a change. Any note makes Compare_Stored
        // throw, though the record is still staged here.
        if (value.kind == Field::Number && std::isnan(value.number))
            Note_Change(written_, Change(record, field, QStringLiteral("nothing")));
        // SQLITE_STATIC needs the record's text to live only until the step and reset below.
        if (value.kind == Field::Null)
            sqlite3_bind_null(insert_, place);
        else if (value.kind == Field::Number)
            sqlite3_bind_double(insert_, place, value.number);
        else
            sqlite3_bind_text(insert_, place, value.text.constData(), int(value.text.size()), SQLITE_STATIC);
    }
    const int step = sqlite3_step(insert_);
    // Reset before the check, so the statement is ready again even after a failure.
    sqlite3_reset(insert_);
    if (step != SQLITE_DONE)
        Fail(QStringLiteral("Cannot write %1"));
}

void File_Main_Transfer::Note_Change(qint64 number, const QString& change)
{
    // A record is counted once, however many of its fields differ.
    if (firstChanges_.count(number) != 0)
        return;
    ++changed_;
    firstChanges_.emplace(number, change);
    // Only the three lowest record numbers are kept: with notes at 5, 9 and 12, a note at 2 drops
    // 12.
    if (firstChanges_.size() > Changes_Named)
        firstChanges_.erase(std::prev(firstChanges_.end()));
}

// Main's records after those held when the write began, beside the records
// as they came, both in the order written.
void File_Main_Transfer::Compare_Stored()
{
    // Copied's rowids count from 1 in staging order, matching written_.
    sqlite3_stmt* came = Prepare("SELECT rowid, " + Field_List() + " FROM temp.Copied ORDER BY rowid",
                                 QStringLiteral("Cannot read %1"));
    sqlite3_reset(select_);
    sqlite3_bind_int64(select_, 1, after_.value_or(std::numeric_limits<qint64>::min()));
    sqlite3_bind_int64(select_, 2, std::numeric_limits<qint64>::max());
    try {
        for (qint64 number = 1; sqlite3_step(came) == SQLITE_ROW; ++number) {
            // Fewer records in Main than were staged fails the copy.
            if (sqlite3_step(select_) != SQLITE_ROW)
                Fail(QStringLiteral("Cannot read back what was written to %1"));
            Record record;
            for (int field = 0; field < int(record.size()); ++field)
                record[field] = Read_Field(came, field, path_);
            for (int field = 0; field < int(record.size()); ++field) {
                const Field stored = Read_Field(select_, field, path_);
                // Only the first differing field of a record is named.
                if (!Same(stored, record[field])) {
                    Note_Change(number, Change(record, field, Value_Text(stored)));
                    break;
                }
            }
        }
    } catch (...) {
        // The statements are let go and the error passes on; the transaction stays open for Close
        // to roll back.
        sqlite3_finalize(came);
        sqlite3_reset(select_);
        throw;
    }
    sqlite3_finalize(came);
    sqlite3_reset(select_);
    // With any change the error is thrown before COMMIT, so Main gains none of the copy.
    if (changed_ == 0)
        return;
    QStringList named;
    for (const auto& [number, change] : firstChanges_)
        named << QStringLiteral("Record %1 of the copy: %2.").arg(QString::number(number), change);
    throw DbError{SQLITE_MISMATCH,
                  QStringLiteral("The catalogue file %1 would not hold %2 of the %3 records as they came, so "
                                 "none was written. %4")
                      .arg(path_, QString::number(changed_), QString::number(written_), named.join(u' '))};
}

Main_Transfer::Id_Range File_Main_Transfer::Commit()
{
    Execute(("INSERT INTO Main (" + Field_List() + ") SELECT * FROM temp.Copied ORDER BY rowid").constData(),
            QStringLiteral("Cannot write %1"));
    // Compared before COMMIT, so a mismatch leaves the file as it was.
    Compare_Stored();
    // Starts empty, from after_ to after_, and reaches the new max(ID) when any record went in.
    Id_Range written{after_, after_};
    sqlite3_stmt* last = Prepare("SELECT max(ID) FROM Main", QStringLiteral("Cannot read %1"));
    if (sqlite3_step(last) == SQLITE_ROW && sqlite3_column_type(last, 0) != SQLITE_NULL)
        written.through = sqlite3_column_int64(last, 0);
    sqlite3_finalize(last);
    Execute("COMMIT", QStringLiteral("Cannot write %1"));
    writing_ = false;
    if (made_)
        Take_Target_Name();
    return written;
}

// Closed first, so that the file holds every page and no journal is left
// beside it; then named as the target, unless another program made one
// meanwhile, and opened again to be read back.
void File_Main_Transfer::Take_Target_Name()
{
    // Cleared before Close so that the committed file is not removed.
    made_ = false;
    Close();
    const QByteArray from = QFile::encodeName(opened_);
    const QByteArray to = QFile::encodeName(path_);
    // RENAME_NOREPLACE fails with EEXIST when the target exists, rather than replacing it.
    int named = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (named != 0 && errno == EINVAL)  // a file system that cannot refuse to replace
        named = QFileInfo::exists(path_) ? (errno = EEXIST, -1) : std::rename(from.constData(), to.constData());
    if (named != 0) {
        const QString reason = errno == EEXIST ? QStringLiteral("another program made a file of that name meanwhile")
                                               : QString::fromLocal8Bit(std::strerror(errno));
        // The made file is removed when it cannot take the target's name.
        QFile::remove(opened_);
        throw DbError{CatalogueLocked, QStringLiteral("Cannot make the catalogue file %1: %2.").arg(path_, reason)};
    }
    // The target now exists, so it is opened as it is, with no schema made, and the select is
    // prepared anew.
    Open(false);
}
