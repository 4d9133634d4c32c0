/*
 * Opens a catalogue. A server connection string goes to PgConnection, and anything else is opened
 * as an existing SQLite file. A file is checked for table Main with ID and Title before anything
 * is written to it. It then gets its journal mode and synchronous setting, then the indexes and
 * counters it lacks, each group in a transaction of its own. Both kinds of catalogue have their
 * counts mended last, just before the Database is made around the shared connection.
 */
#include "store/db_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#include "common/file_system_type.h"
#include "store/count_mending.h"
#include "store/pg_connection.h"
#include "store/sqlite_connection.h"

namespace {

// How long SQLite waits out another program's lock before a statement fails as busy: three
// seconds.
constexpr int Busy_Timeout_Ms = 3000;

[[noreturn]] void Refuse(int number, const QString& text, const QString& fileName)
{
    throw DbError{number, text.arg(fileName)};
}

// The file must hold table Main with fields ID and Title; read before anything
// is written, so a refused file stays as it was.
void Check_Catalogue(SqliteConnection& connection)
{
    // NOCASE, as OpenRecordset accepts Main in any case.
    auto table = connection.Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Main' COLLATE NOCASE"));
    if (!table.Step())
        Refuse(TableNotFound, QStringLiteral("The catalogue %1 is not a catalogue: it has no table Main."),
               connection.FileName());

    auto columns = connection.Prepare(
        QStringLiteral("SELECT count(*) FROM pragma_table_info('Main') "
                       "WHERE name = 'ID' COLLATE NOCASE OR name = 'Title' COLLATE NOCASE"));
    // count(*) always gives one row, so the step's result is not checked. A table with Title but
    // no ID gives 1 and is refused.
    columns.Step();
    if (columns.Integer(0) != 2)
        Refuse(NotACatalogue,
               QStringLiteral("The catalogue %1 is not a catalogue: its table Main has no field ID or Title."),
               connection.FileName());
}

// An FTS5 table over Main's titles that keeps no copy of them (content='Main'), keyed by ID; the
// trigram tokenizer gives the three-letter pieces. The rebuild fills it from the records already
// there, and the triggers keep it in step. They remove a title by its old ID and text, as the
// table holds no copy to look them up in.
const char* const Title_Text_Schema[] = {
    "CREATE VIRTUAL TABLE TitleText USING fts5(Title, content='Main', content_rowid='ID', tokenize='trigram', "
    "detail='none', columnsize=0)",
    "INSERT INTO TitleText (TitleText) VALUES ('rebuild')",
    "CREATE TRIGGER TitleTextInsert AFTER INSERT ON Main BEGIN "
    "INSERT INTO TitleText (rowid, Title) VALUES (new.ID, new.Title); END",
    "CREATE TRIGGER TitleTextDelete AFTER DELETE ON Main BEGIN "
    "INSERT INTO TitleText (TitleText, rowid, Title) VALUES ('delete', old.ID, old.Title); END",
    "CREATE TRIGGER TitleTextUpdate AFTER UPDATE OF ID, Title ON Main BEGIN "
    "INSERT INTO TitleText (TitleText, rowid, Title) VALUES ('delete', old.ID, old.Title); "
    "INSERT INTO TitleText (rowid, Title) VALUES (new.ID, new.Title); END",
};

// A counter left without its triggers (or the reverse) is made anew, counted
// from the records.
const char* const Missing_Schema[] = {
    "CREATE INDEX IF NOT EXISTS NoArtist ON Main (Title, ID) WHERE Artist IS NULL OR trim(Artist) = ''",
    "CREATE INDEX IF NOT EXISTS NoYear ON Main (Title, ID) WHERE Year IS NULL OR trim(Year) = ''",
    "DROP TRIGGER IF EXISTS MainMissingInsert",
    "DROP TRIGGER IF EXISTS MainMissingDelete",
    "DROP TRIGGER IF EXISTS MainMissingUpdate",
    "DROP TABLE IF EXISTS MainMissing",
    "CREATE TABLE MainMissing (Artists INTEGER NOT NULL, Years INTEGER NOT NULL)",
    "INSERT INTO MainMissing SELECT count(*) FILTER (WHERE Artist IS NULL OR trim(Artist) = ''), "
    "count(*) FILTER (WHERE Year IS NULL OR trim(Year) = '') FROM Main",
    "CREATE TRIGGER MainMissingInsert AFTER INSERT ON Main BEGIN "
    "UPDATE MainMissing SET Artists = Artists + (new.Artist IS NULL OR trim(new.Artist) = ''), "
    "Years = Years + (new.Year IS NULL OR trim(new.Year) = ''); END",
    "CREATE TRIGGER MainMissingDelete AFTER DELETE ON Main BEGIN "
    "UPDATE MainMissing SET Artists = Artists - (old.Artist IS NULL OR trim(old.Artist) = ''), "
    "Years = Years - (old.Year IS NULL OR trim(old.Year) = ''); END",
    "CREATE TRIGGER MainMissingUpdate AFTER UPDATE OF Artist, Year ON Main BEGIN "
    "UPDATE MainMissing SET Artists = Artists + (new.Artist IS NULL OR trim(new.Artist) = '') "
    "- (old.Artist IS NULL OR trim(old.Artist) = ''), Years = Years + (new.Year IS NULL OR trim(new.Year) = '') "
    "- (old.Year IS NULL OR trim(old.Year) = ''); END",
};

}  // namespace

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& catalogue)
{
    // A name that Is_Server_Catalogue takes goes to the server and skips the file checks and
    // Add_Missing_Indexes.
    if (!Is_Server_Catalogue(catalogue))
        return Open_File(catalogue);
    std::shared_ptr<PgConnection> connection = PgConnection::Open(catalogue);
    Mend_Counts(*connection);
    return std::make_unique<Database>(std::move(connection));
}

std::unique_ptr<Database> DBEngine::Open_File(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Checked first, as the open below has no SQLITE_OPEN_CREATE and so never makes a missing
    // file.
    if (!info.exists())
        Refuse(FileNotFound, QStringLiteral("The catalogue %1 does not exist."), fileName);
    if (!info.isFile())
        Refuse(NotACatalogue, QStringLiteral("The catalogue %1 is not a file."), fileName);

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &handle,
                                   SQLITE_OPEN_READWRITE, nullptr);
    // Made before the result is checked, so that the connection's Fail can report the failed open.
    auto connection = std::make_shared<SqliteConnection>(handle, fileName);
    if (rc != SQLITE_OK)
        connection->Fail(rc, QStringLiteral("open"));
    // SQLite falls back to reading only when the file can't be written.
    if (sqlite3_db_readonly(handle, "main") != 0)
        Refuse(CatalogueReadOnly, QStringLiteral("The catalogue %1 is read-only."), fileName);
    sqlite3_busy_timeout(handle, Busy_Timeout_Ms);
    sqlite3_extended_result_codes(handle, 1);

    Check_Catalogue(*connection);
    // WAL shares an index in memory between programs on one host, which a network file system does
    // not give; there the rollback journal is used instead.
    connection->Prepare(On_Network_File_System(fileName) ? QStringLiteral("PRAGMA journal_mode = DELETE")
                                                         : QStringLiteral("PRAGMA journal_mode = WAL"))
        .Run();
    connection->Prepare(QStringLiteral("PRAGMA synchronous = FULL")).Run();
    // The indexes and the MainMissing counter are added before Mend_Counts checks the counters and
    // title pieces that triggers keep.
    Add_Missing_Indexes(*connection);
    Mend_Counts(*connection);
    return std::make_unique<Database>(std::move(connection));
}

namespace {

// False when the catalogue can't be written now: read-only, held by another
// program beyond the busy timeout, or an SQLite without FTS5.
bool Add_In_One_Transaction(SqliteConnection& connection, const QStringList& statements)
{
    // Any DbError, from a statement or from the commit, rolls back the whole group, so no
    // half-made index or trigger set is left behind.
    try {
        connection.Begin_Write();
        for (const QString& statement : statements)
            connection.Prepare(statement).Run();
        connection.Commit();
        return true;
    } catch (const DbError&) {
        connection.Rollback();
        return false;
    }
}

}  // namespace

// Each index in a transaction of its own: a title text index that can't be
// made must not cost the path index. Without them, renames and finds read
// records the slow way, and a later open tries again.
void Add_Missing_Indexes(SqliteConnection& connection)
{
    if (!connection.Main_Index(QStringLiteral("PathFilename"))
        && !Add_In_One_Transaction(connection, {QStringLiteral("CREATE INDEX PathFilename ON Main (PathFilename)")}))
        return;  // nor would the other be written now
    // Tried even when PathFilename was already there. A failure here, as on an SQLite without
    // FTS5, does not stop the counters below from being added.
    if (!connection.Has_Title_Pieces()) {
        QStringList statements;
        for (const char* statement : Title_Text_Schema)
            statements << QString::fromLatin1(statement);
        Add_In_One_Transaction(connection, statements);
    }
    // Any one of the three missing remakes the whole group. The indexes are created only where
    // absent, and MainMissing is dropped and counted anew. So with NoYear present but no counter,
    // NoYear stays and the counts come fresh from the records.
    if (!connection.Main_Index(QStringLiteral("NoArtist")) || !connection.Main_Index(QStringLiteral("NoYear"))
        || !connection.Missing_Counted()) {
        QStringList statements;
        for (const char* statement : Missing_Schema)
            statements << QString::fromLatin1(statement);
        Add_In_One_Transaction(connection, statements);
    }
}
