#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <string>

#include "bindings/db_error.h"

struct sqlite3;
struct sqlite3_stmt;
class DbConnection;

// Where the file stands: it moves whenever any connection, this one too,
// changed the file.
struct ChangeStamp {
    long long dataVersion = -1;  // other connections' commits
    long long changes = -1;      // rows this connection wrote
    bool operator==(const ChangeStamp&) const = default;
};

// One use of a cached prepared statement: bind, step, read. Reset (and its
// read lock let go) when it goes out of scope, so no statement stays open
// between commands.
class DbStatement {
public:
    DbStatement(DbConnection& connection, sqlite3_stmt* statement);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    DbStatement& Bind(int index, const QVariant& value);  // 1-based
    bool Step();  // true while a row is ready
    QVariant Column(int index) const;  // 0-based
    long long Integer(int index) const;
    // Steps to the end; throws like Step.
    void Run();

private:
    DbConnection& connection_;
    sqlite3_stmt* statement_;
};

// An open SQLite connection to one catalogue file, with its prepared
// statements kept for reuse. Shared by a Database and its record sets.
class DbConnection {
public:
    DbConnection(sqlite3* handle, QString fileName);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    sqlite3* Handle() const { return handle_; }
    const QString& FileName() const { return fileName_; }
    DbStatement Prepare(const QString& sql);
    ChangeStamp Changes();

    // Throws the DbError for SQLite's result `code`; `doing` names the
    // operation ("store the record").
    [[noreturn]] void Fail(int code, const QString& doing) const;

private:
    sqlite3* handle_;
    QString fileName_;
    std::map<QString, sqlite3_stmt*> statements_;
};

// Quotes a name for use in SQL.
QString Sql_Name(const QString& name);
