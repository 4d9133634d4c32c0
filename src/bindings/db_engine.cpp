/*
 * Opens an existing SQLite file as a catalogue in a fixed order: file checks, a read-write open
 * without the create flag, refusal when SQLite could only open it read-only, lock and result-code
 * settings, then a read-only check of table Main before any statement that writes. Only after that
 * does it set the journal and sync modes and add the PathFilename index when missing. Each refusal
 * throws DbError. The shared DbConnection closes the handle in its destructor, including when the
 * open is refused.
 */
#include "bindings/db_engine.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "bindings/db_connection.h"
#include "bindings/file_system_type.h"

namespace {

// How long SQLite retries a locked file before returning BUSY, which Fail reports as
// CatalogueLocked.
constexpr int Busy_Timeout_Ms = 3000;

[[noreturn]] void Refuse(int number, const QString& text, const QString& fileName)
{
    throw DbError{number, text.arg(fileName)};
}

// The file must hold table Main with fields ID and Title; read before anything
// is written, so a refused file stays as it was.
void Check_Catalogue(DbConnection& connection)
{
    auto table = connection.Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Main' COLLATE NOCASE"));
    if (!table.Step())
        Refuse(TableNotFound, QStringLiteral("The catalogue %1 is not a catalogue: it has no table Main."),
               connection.FileName());

    auto columns = connection.Prepare(
        QStringLiteral("SELECT count(*) FROM pragma_table_info('Main') "
                       "WHERE name = 'ID' COLLATE NOCASE OR name = 'Title' COLLATE NOCASE"));
    columns.Step();
    // Both ID and Title must match, case-insensitively, so the count must be exactly 2.
    if (columns.Integer(0) != 2)
        Refuse(NotACatalogue,
               QStringLiteral("The catalogue %1 is not a catalogue: its table Main has no field ID or Title."),
               connection.FileName());
}

}  // namespace

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        Refuse(FileNotFound, QStringLiteral("The catalogue %1 does not exist."), fileName);
    if (!info.isFile())
        Refuse(NotACatalogue, QStringLiteral("The catalogue %1 is not a file."), fileName);

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &handle,
                                   SQLITE_OPEN_READWRITE, nullptr);
    // Wrapped before the result is checked, so a handle SQLite returns from a failed open is still
    // closed when the throw unwinds.
    auto connection = std::make_shared<DbConnection>(handle, fileName);
    if (rc != SQLITE_OK)
        connection->Fail(rc, QStringLiteral("open"));
    // SQLite falls back to reading only when the file can't be written.
    if (sqlite3_db_readonly(handle, "main") != 0)
        Refuse(CatalogueReadOnly, QStringLiteral("The catalogue %1 is read-only."), fileName);
    sqlite3_busy_timeout(handle, Busy_Timeout_Ms);
    // Extended codes carry more detail in errors; Fail masks them back to primary codes.
    sqlite3_extended_result_codes(handle, 1);

    Check_Catalogue(*connection);
    // WAL depends on shared memory that network file systems do not provide, so those files keep
    // the rollback journal.
    connection->Prepare(On_Network_File_System(fileName) ? QStringLiteral("PRAGMA journal_mode = DELETE")
                                                         : QStringLiteral("PRAGMA journal_mode = WAL"))
        .Run();
    connection->Prepare(QStringLiteral("PRAGMA synchronous = FULL")).Run();
    Add_Path_Index(*connection);
    return std::make_unique<Database>(std::move(connection));
}

void Add_Path_Index(DbConnection& connection)
{
    auto present = connection.Prepare(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'PathFilename' COLLATE NOCASE"));
    // When the index already exists, no write lock is taken.
    if (present.Step())
        return;
    try {
        // IMMEDIATE takes the write lock at the start, so a busy file fails here before any change
        // is made.
        connection.Prepare(QStringLiteral("BEGIN IMMEDIATE")).Run();
        connection.Prepare(QStringLiteral("CREATE INDEX IF NOT EXISTS PathFilename ON Main (PathFilename)")).Run();
        connection.Prepare(QStringLiteral("COMMIT")).Run();
    } catch (const DbError&) {
        // Read-only or held by another program: renames then look records up
        // the slow way, and a later open adds it.
        sqlite3_exec(connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}
