#pragma once

#include <QString>
#include <memory>

#include "store/database.h"
#include "store/db_error.h"

// The entry to the catalogue engine.
class DBEngine {
public:
    // Opens the catalogue on a database server that `catalogue` names (see
    // Is_Server_Catalogue: a PostgreSQL connection string), else the
    // catalogue file of that name.
    static std::unique_ptr<Database> OpenDatabase(const QString& catalogue);
    // Opens an EXISTING catalogue file for reading and writing; never creates
    // a file, table or field, and a refused open leaves the file untouched.
    // Throws DbError when the file is missing (FileNotFound), is not an SQLite
    // database (NotACatalogue), has no table Main (TableNotFound), is read-only
    // (CatalogueReadOnly) or stays locked by another program beyond the busy
    // timeout (CatalogueLocked). The open file uses a WAL journal (on a
    // network file system the rollback journal) with synchronous=FULL: a
    // record is on disk once Update returns. A catalogue made before the
    // indexes PathFilename and TitleText, or the means to find records lacking
    // an artist or a year, gets them (see Add_Missing_Indexes). Counts that
    // SQL run by another program left wrong are mended (Mend_Counts), on a
    // server too.
    static std::unique_ptr<Database> Open_File(const QString& fileName);
};

class SqliteConnection;

// Adds to a catalogue made before them the index PathFilename on Main
// (PathFilename), the title text index TitleText with its triggers, and the
// partial indexes NoArtist and NoYear with the counter MainMissing. A
// catalogue that can't be written now (read-only, locked beyond the busy
// timeout) goes on without them.
void Add_Missing_Indexes(SqliteConnection& connection);
