#pragma once

#include "catalogue_tool/catalogue_side.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A catalogue file, through SQLite.
class File_Catalogue : public Catalogue_Side {
public:
    // A missing file is made from the catalogue's schema when `make` is set.
    File_Catalogue(const QString& path, bool make);
    ~File_Catalogue() override;
    File_Catalogue(const File_Catalogue&) = delete;
    File_Catalogue& operator=(const File_Catalogue&) = delete;

    void Read(std::optional<qint64> after, const std::function<void(const Record&)>& take) override;
    Held Begin_Write() override;
    void Write(const Record& record) override;
    void Commit() override;

private:
    void Open(bool make);
    void Close();  // rolls back what is not committed
    // `what` says what failed, with %1 for the file's name; SQLite says why.
    [[noreturn]] void Fail(const QString& what) const;
    sqlite3_stmt* Prepare(const QByteArray& sql, const QString& what);
    void Execute(const char* sql, const QString& what);

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool made_ = false;  // by us, and to be removed unless the copy commits
    bool writing_ = false;
};
