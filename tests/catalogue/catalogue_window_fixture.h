#pragma once

// A fresh catalogue folder per test, a fixed day, and message boxes answered
// by the test. The catalogue file is real SQLite, read and written here
// through the C API as another program would.

#include "bindings/clock.h"
#include "bindings/message_box.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

using Record = QMap<QString, QVariant>;

class Sql {
public:
    explicit Sql(const QString& fileName)
    {
        if (sqlite3_open(fileName.toUtf8().constData(), &db_) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << fileName.toStdString();
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void Exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << error;
        sqlite3_free(error);
    }

    void Insert(const Record& record)
    {
        QStringList names, marks;
        for (auto it = record.begin(); it != record.end(); ++it) {
            names << it.key();
            marks << "?";
        }
        sqlite3_stmt* statement = nullptr;
        const QString sql =
            "INSERT INTO Main (" + names.join(',') + ") VALUES (" + marks.join(',') + ")";
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
        int column = 1;
        for (const QVariant& value : record) {
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
                sqlite3_bind_double(statement, column++, value.toDouble());
            else
                sqlite3_bind_text(statement, column++, value.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            ADD_FAILURE() << "insert: " << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    // Every record in title order, without the hidden ID.
    QList<Record> Records()
    {
        QList<Record> records;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT * FROM Main ORDER BY Title, ID", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Record record;
            for (int i = 1; i < sqlite3_column_count(statement); ++i) {
                const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER: record[name] = sqlite3_column_int64(statement, i); break;
                case SQLITE_FLOAT: record[name] = sqlite3_column_double(statement, i); break;
                case SQLITE_NULL: record[name] = QVariant(); break;
                default:
                    record[name] = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
                }
            }
            records << record;
        }
        sqlite3_finalize(statement);
        return records;
    }

private:
    sqlite3* db_ = nullptr;
};

class CatalogueWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Set_Catalogue_Folder(folder.path());
        Set_Today(QDate(2003, 7, 4));
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown;
            return shown.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
        });
    }

    void TearDown() override
    {
        Close_Window();
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Set_Today({});
    }

    QString Catalogue() const { return folder.file("musiclist.mdb"); }

    void Make_Catalogue(const QList<Record>& records = {})
    {
        ::Make_Catalogue(Catalogue());
        Sql sql(Catalogue());
        for (const Record& record : records)
            sql.Insert(record);
    }

    QList<Record> Stored() { return Sql(Catalogue()).Records(); }

    frmMusicDB* Open_Window()
    {
        window = frmMusicDB::Show_Window();
        return window;
    }

    void Close_Window()
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestFolder folder;
    QPointer<frmMusicDB> window;
    QList<MessageShown> messages;
    MessageAnswer answer = MessageAnswer::Yes;  // the operator's answer to a question
};

inline Record Song(const QString& title, const QString& artist = "Someone")
{
    return {{"Title", title}, {"Artist", artist}};
}
