#pragma once

#include "store/main_transfer.h"
#include "store/sqlite_connection.h"

#include <map>

struct sqlite3_stmt;

// Table Main of a catalogue file. The records written wait in a temporary
// table and go into Main in one statement at the commit, which first reads
// every one back: a value that Main's types would change (the text "07" in
// the NUMERIC Year becomes 7, a NaN time nothing) fails the commit, naming
// the first records so changed.
class File_Main_Transfer final : public Main_Transfer {
public:
    // A missing file is made from the catalogue's schema when `make` is set.
    File_Main_Transfer(const QString& path, bool make);
    ~File_Main_Transfer() override;
    File_Main_Transfer(const File_Main_Transfer&) = delete;
    File_Main_Transfer& operator=(const File_Main_Transfer&) = delete;

    void Read(const Id_Range& ids, const std::function<void(const Record&)>& take) override;
    Held Begin_Write() override;
    void Write(const Record& record) override;
    Id_Range Commit() override;
    QString Name() const override { return path_; }

private:
    void Open(bool make);
    void Close();  // rolls back what is not committed
    sqlite3* Handle() const;
    // `what` says what failed, with %1 for the file's name; SQLite says why.
    [[noreturn]] void Fail(const QString& what) const;
    sqlite3_stmt* Prepare(const QByteArray& sql, const QString& what);
    void Execute(const char* sql, const QString& what);
    // Records `number` (counted from 1 in the order written) as changed by the file.
    void Note_Change(qint64 number, const QString& change);
    void Compare_Stored();
    void Take_Target_Name();

    QString path_;
    QString opened_;  // path_, or the name a new file has until it is committed
    std::unique_ptr<SqliteConnection> connection_;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool made_ = false;  // by us, and to be removed unless the copy commits
    bool writing_ = false;
    std::optional<qint64> after_;  // Main's last ID when the write began
    qint64 written_ = 0;
    qint64 changed_ = 0;
    std::map<qint64, QString> firstChanges_;  // by number, the first few only
};
