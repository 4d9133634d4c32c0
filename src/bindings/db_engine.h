#pragma once

#include <QString>
#include <memory>

#include "bindings/database.h"
#include "bindings/db_error.h"

// The entry to the catalogue engine.
class DBEngine {
public:
    // Opens an EXISTING catalogue file for reading and writing; never creates
    // a file, table or field, and a refused open leaves the file untouched.
    // Throws DbError when the file is missing (FileNotFound), is not an SQLite
    // database (NotACatalogue), has no table Main (TableNotFound), is read-only
    // (CatalogueReadOnly) or stays locked by another program beyond the busy
    // timeout (CatalogueLocked). The open file uses a WAL journal with
    // synchronous=FULL: a record is on disk once Update returns.
    static std::unique_ptr<Database> OpenDatabase(const QString& fileName);
};
