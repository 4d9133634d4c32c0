/*
 * Declares the DbConnection implementation for a catalogue file held in SQLite. It is built from a
 * sqlite3 handle and the file's name, and it overrides the interface's pieces of SQL text, key
 * ordering, transactions, snapshots, schema checks and title-piece helpers. Cursors come from SQL
 * text through New_Cursor. Failures are raised through Fail, which throws a DbError built from
 * SQLite's result code.
 */
#pragma once

#include "store/db_connection.h"

// Declared only, so this header needs no sqlite3.h; the class holds just a pointer.
struct sqlite3;

// A catalogue file, through SQLite's C API.
class SqliteConnection final : public DbConnection {
public:
    SqliteConnection(sqlite3* handle, QString fileName);
    ~SqliteConnection() override;

    // Hands out the raw handle for direct SQLite calls; the pointer stays held by this object.
    sqlite3* Handle() const { return handle_; }
    ChangeStamp Changes() override;

    QString Title_Key() const override;
    QString Title_Key_Of(const QString& place) const override;
    QString Title_Begins_With(const QString& place) const override;
    QString Title_Like(const QString& place) const override;
    QString Same_Value(const QString& field, const QString& place) const override;
    bool Key_Less(const RecordKey& a, const RecordKey& b) override;
    // A fixed answer for this connection, with no check of the file or its contents.
    bool Keeps_Undecoded_Text() const override { return true; }
    QString Every_Nth_Key() const override;

    void Begin_Write() override;
    void Commit() override;
    void Rollback() override;
    void Begin_Snapshot() override;
    void End_Snapshot() override;

    QList<Field> Main_Fields() override;
    std::optional<QString> Main_Index(const QString& name) override;
    bool Count_Kept() override;
    bool Missing_Counted() override;
    bool Has_Title_Pieces() override;
    QString Rebuild_Title_Pieces() override;
    QString Title_Pieces(const QString& text) const override;
    QString Titles_With_Pieces_Count() const override;
    QString Title_Has_Pieces(const QString& place) const override;

    // Throws the DbError for SQLite's result `code`; `doing` names the
    // operation ("store the record").
    [[noreturn]] void Fail(int code, const QString& doing) const;

protected:
    std::unique_ptr<DbCursor> New_Cursor(const QString& sql) override;

private:
    bool In_Schema(const QString& type, const QString& name);

    sqlite3* handle_;
};
