/*
 * Each function opens its own sqlite3 connection on the file, does one job and closes it.
 * Make_Catalogue runs the schema file whose path is compiled in as BRINDLE_CATALOGUE_SCHEMA and
 * aborts the program on any failure. Run_Sql and Query_Sql open the file without creating it and
 * turn SQL errors into test failures, so the test goes on.
 */
#include "support/catalogue_fixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

sqlite3* Open(const QString& fileName, int flags)
{
    sqlite3* db = nullptr;
    // sqlite3_errmsg reads the reason from the handle, which sqlite sets even when opening fails.
    if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, flags, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << fileName.toStdString() << ": " << sqlite3_errmsg(db);
    return db;
}

}  // namespace

QString Make_Catalogue(const QString& fileName)
{
    QFile schema(QStringLiteral(BRINDLE_CATALOGUE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        qFatal("cannot read the catalogue schema %s", BRINDLE_CATALOGUE_SCHEMA);
    sqlite3* db = Open(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* error = nullptr;
    // The schema text may hold many statements; sqlite3_exec runs them in order and stops at the
    // first error.
    if (sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("cannot make the catalogue: %s", error);
    sqlite3_close(db);
    return fileName;
}

void Run_Sql(const QString& fileName, const QString& sql)
{
    sqlite3* db = Open(fileName, SQLITE_OPEN_READWRITE);
    // Without SQLITE_OPEN_CREATE, a missing file fails to open instead of being made empty.
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed: " << error << " in " << sql.toStdString();
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

QStringList Query_Sql(const QString& fileName, const QString& sql)
{
    sqlite3* db = Open(fileName, SQLITE_OPEN_READWRITE);
    QStringList rows;
    // Called once per row. Only the first column is kept, and a NULL becomes the text "NULL".
    // Returning 0 lets sqlite go on to the next row.
    auto collect = [](void* list, int, char** values, char**) {
        *static_cast<QStringList*>(list) << (values[0] ? QString::fromUtf8(values[0]) : QStringLiteral("NULL"));
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), collect, &rows, &error) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed: " << error << " in " << sql.toStdString();
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return rows;
}
