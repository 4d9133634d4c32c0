/*
 * Gives each test a fresh catalogue, either a file or a server database, a fixed date of 4 July
 * 2003, and message boxes answered without an operator. The order is SetUp, then Make_Catalogue to
 * build the catalogue and name it in the settings, then Open_Window. Sql opens its own connection
 * for each use, so what a test reads back is what was committed, as another program would see it.
 * Every box shown is kept in `messages`. TearDown closes the window before it clears the answerer
 * and the globals.
 */
#pragma once

// A fresh catalogue per test, of either engine, a fixed day, and message
// boxes answered by the test. The catalogue is read and written here through
// a connection of its own (SQLite's C API or libpq), as another program would.

#include "forms/clock.h"
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "store/pg_connection.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"
#include "support/catalogue_fixture.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <optional>
#include <vector>

using Record = QMap<QString, QVariant>;

// A button of the window's record bar, found by the name a screen reader gives it.
inline QPushButton* Bar_Button(frmMusicDB* window, const char* name)
{
    // Looks only at the push buttons inside the record bar. The first one whose accessible name
    // matches is returned, or null if none does.
    for (QPushButton* button : window->datPrimaryRS->findChildren<QPushButton*>())
        if (button->accessibleName() == name)
            return button;
    return nullptr;
}

// Table Main's fields as the file spells them; the server folds them to lower case.
inline const QStringList Main_Fields = {"Title",    "Artist",    "Comments",  "Year",         "ArtistType", "Tempo",
                                        "SongEnd",  "MFGO",      "Race",      "Duration",     "IntroTime",  "Ovlaptime",
                                        "PlayTime", "PathFilename", "SongKey", "DayPart"};

// A catalogue file or server database; records come back as the file's
// would: the file's names, and a Year of digits as a number (NUMERIC affinity).
class Sql {
public:
    // Is_Server_Catalogue picks the engine from the string itself: a connection string is passed
    // to libpq, anything else to sqlite3_open as a file path. A failure to connect is reported as
    // a test failure, but the object is still built.
    explicit Sql(const QString& catalogue) : server_(Is_Server_Catalogue(catalogue))
    {
        if (server_) {
            pg_ = PQconnectdb(catalogue.toUtf8().constData());
            if (PQstatus(pg_) != CONNECTION_OK)
                ADD_FAILURE() << "cannot connect: " << PQerrorMessage(pg_);
        } else if (sqlite3_open(catalogue.toUtf8().constData(), &db_) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << catalogue.toStdString();
        }
    }
    ~Sql()
    {
        if (server_)
            PQfinish(pg_);
        else
            sqlite3_close(db_);
    }
    // Each Sql owns one connection, which the destructor closes, so copying is forbidden.
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void Exec(const QString& sql)
    {
        if (server_) {
            PGresult* result = PQexec(pg_, sql.toUtf8().constData());
            if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
                ADD_FAILURE() << sql.toStdString() << ": " << PQerrorMessage(pg_);
            PQclear(result);
            return;
        }
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << error;
        sqlite3_free(error);
    }

    void Insert(const Record& record)
    {
        QStringList names, marks;
        std::vector<std::optional<QByteArray>> values;
        // Record is a QMap, so it iterates in key order. Names, placeholders and values stay in
        // that one order; Song("Alpha") gives "INSERT INTO Main (Artist,Title) VALUES ($1,$2)" on
        // the server and "(?,?)" on the file.
        for (auto it = record.begin(); it != record.end(); ++it) {
            names << it.key();
            marks << (server_ ? "$" + QString::number(marks.size() + 1) : QStringLiteral("?"));
            // Only Int and Double variants count as numbers. Other types, a date for example, are
            // sent as their text.
            const bool number = it->typeId() == QMetaType::Double || it->typeId() == QMetaType::Int;
            if (!it->isValid())
                values.emplace_back();
            else if (number)
                values.emplace_back(QByteArray::number(it->toDouble(), 'g', 17));
            else
                values.emplace_back(it->toString().toUtf8());
        }
        // Field names are joined into the SQL without quotes. The server folds them to lower case,
        // which matches its columns.
        const QString sql = "INSERT INTO Main (" + names.join(',') + ") VALUES (" + marks.join(',') + ")";
        // The server gets the prepared text values, with an empty optional sent as SQL NULL. The
        // file binds straight from the record in the same key order.
        if (server_)
            Insert_Server(sql, values);
        else
            Insert_File(sql, record);
    }

    // Every record in title order, without the hidden ID.
    QList<Record> Records()
    {
        QList<Record> records;
        if (server_) {
            // Columns are read by position, so Main_Fields[i] restores the file's spelling of each
            // lower-cased server name. On the server the titles are compared case-folded, and ID
            // breaks ties between equal titles, so the order is stable.
            PGresult* result = Query("SELECT " + Main_Fields.join(',') + " FROM Main ORDER BY lower(Title), ID");
            for (int row = 0; row < PQntuples(result); ++row) {
                Record record;
                for (int i = 0; i < Main_Fields.size(); ++i)
                    record[Main_Fields[i]] = Server_Value(result, row, i);
                records << record;
            }
            PQclear(result);
            return records;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, ("SELECT " + Main_Fields.join(',') + " FROM Main ORDER BY Title, ID").toUtf8().constData(),
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Record record;
            for (int i = 0; i < Main_Fields.size(); ++i) {
                QVariant& value = record[Main_Fields[i]];
                // Each value keeps the storage class SQLite reports for it: an integer becomes a
                // qlonglong, a real becomes a double and NULL becomes an invalid QVariant. Any
                // other class, text included, is read as UTF-8 text.
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER: value = qlonglong(sqlite3_column_int64(statement, i)); break;
                case SQLITE_FLOAT: value = sqlite3_column_double(statement, i); break;
                case SQLITE_NULL: value = QVariant(); break;
                default: value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
                }
            }
            records << record;
        }
        sqlite3_finalize(statement);
        return records;
    }

    // The hidden IDs, in the order of Records().
    QList<qlonglong> Ids()
    {
        QList<qlonglong> ids;
        if (server_) {
            PGresult* result = Query("SELECT ID FROM Main ORDER BY lower(Title), ID");
            for (int row = 0; row < PQntuples(result); ++row)
                ids << QByteArray(PQgetvalue(result, row, 0)).toLongLong();
            PQclear(result);
            return ids;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT ID FROM Main ORDER BY Title, ID", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids << sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return ids;
    }

private:
    void Insert_File(const QString& sql, const Record& record)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
        int column = 1;
        // Binds in the record's key order, the same order Insert used for the column names. The
        // text is bound SQLITE_TRANSIENT, so SQLite copies it before the temporary byte array is
        // freed.
        for (const QVariant& value : record) {
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
                sqlite3_bind_double(statement, column++, value.toDouble());
            else
                sqlite3_bind_text(statement, column++, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            ADD_FAILURE() << "insert: " << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    void Insert_Server(const QString& sql, const std::vector<std::optional<QByteArray>>& values)
    {
        std::vector<const char*> texts;
        for (const auto& value : values)
            texts.push_back(value ? value->constData() : nullptr);
        PGresult* result = PQexecParams(pg_, sql.toUtf8().constData(), int(texts.size()), nullptr, texts.data(),
                                        nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            ADD_FAILURE() << "insert: " << PQerrorMessage(pg_);
        PQclear(result);
    }

    PGresult* Query(const QString& sql)
    {
        PGresult* result = PQexec(pg_, sql.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << PQerrorMessage(pg_);
        return result;
    }

    // Makes a server value look the way the file would hand it back. NULL becomes an invalid
    // variant, a Float8 column becomes a double, and Year becomes a number only when it is plain
    // digits. For example "1998" gives 1998, while "+1998" stays the text "+1998".
    static QVariant Server_Value(PGresult* result, int row, int column)
    {
        if (PQgetisnull(result, row, column))
            return {};
        const QByteArray text(PQgetvalue(result, row, column));
        constexpr Oid Float8 = 701;
        if (PQftype(result, column) == Float8)
            return text.toDouble();
        if (Main_Fields[column] == QLatin1String("Year")) {
            bool whole = false;
            const qlonglong year = text.toLongLong(&whole);
            if (whole && !text.startsWith('+') && !text.startsWith(' '))
                return year;
        }
        return QString::fromUtf8(text);
    }

    bool server_;
    sqlite3* db_ = nullptr;
    PGconn* pg_ = nullptr;
};

// Tests run against a catalogue file and a database server alike; the
// catalogue is made by Make_Catalogue, so a test can also go without one.
class CatalogueWindowTest : public ::testing::TestWithParam<Engine> {
protected:
    // Settings are wiped first, so no earlier test's catalogue line is read.
    void SetUp() override
    {
        Forget_Settings();
        Set_Catalogue_Folder(folder.path());
        Set_Today(QDate(2003, 7, 4));
        // Boxes that offer only Ok are answered Ok. Questions get `answer`, which a test may
        // change before it acts. Every box is recorded either way.
        Set_Message_Answerer([this](const MessageShown& shown) {
            messages << shown;
            return shown.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
        });
    }

    void TearDown() override
    {
        // The window is closed while the answerer is still set, so any box shown on closing is
        // still answered.
        Close_Window();
        Set_Message_Answerer({});
        Set_Catalogue_Folder({});
        Set_Today({});
        Forget_Settings();
    }

    // TEST_P tests (instantiated with Both_Engines) run on each engine; TEST_F
    // tests on the file.
    Engine Kind() const
    {
        // value_param() is null in a TEST_F test, where GetParam() cannot be used, so those tests
        // always run on the file.
        return ::testing::UnitTest::GetInstance()->current_test_info()->value_param() ? GetParam() : Engine::File;
    }
    bool Server() const { return Kind() == Engine::Server; }

    // The file's path, or the server database's connection string.
    QString Catalogue() const { return catalogue ? catalogue->Name() : folder.file("musiclist.mdb"); }

    void Make_Catalogue(const QList<Record>& records = {})
    {
        // A second call replaces the first catalogue.
        catalogue.emplace(Kind(), folder.path());
        ASSERT_TRUE(catalogue->Ready()) << catalogue->Error().toStdString();
        // Names the catalogue in the settings, so the window opened after this finds it.
        catalogue->Use_In_Settings();
        // This Sql is destroyed when the function returns, so its connection is closed before any
        // window opens.
        Sql sql(Catalogue());
        for (const Record& record : records)
            sql.Insert(record);
    }

    // A new connection is opened for each call, so only committed records are seen.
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
        // Runs any pending deferred deletions, so a window that deletes itself on close is gone,
        // and `window` is null, before the next Open_Window or the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestFolder folder;
    std::optional<TestCatalogue> catalogue;
    QPointer<frmMusicDB> window;
    QList<MessageShown> messages;
    // Only questions get this answer. The default Yes lets a delete go ahead after its question.
    MessageAnswer answer = MessageAnswer::Yes;  // the operator's answer to a question
};

// Only Title and Artist are set, so every other field of the record is stored NULL.
inline Record Song(const QString& title, const QString& artist = "Someone")
{
    return {{"Title", title}, {"Artist", artist}};
}
