#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

#include "store/db_error.h"

// Where the catalogue stands: it moves whenever any connection, this one too,
// changed it.
struct ChangeStamp {
    long long dataVersion = -1;  // other connections' commits
    long long changes = -1;      // rows this connection wrote
    bool operator==(const ChangeStamp&) const = default;
};

// A key of the record order: a record's Title and ID.
struct RecordKey {
    QVariant title;
    QVariant id;
};

// One prepared statement of an engine, kept by its connection for reuse.
class DbCursor {
public:
    virtual ~DbCursor() = default;
    virtual void Bind(int index, const QVariant& value) = 0;  // 1-based
    virtual bool Step() = 0;  // true while a row is ready
    virtual QVariant Column(int index) const = 0;  // 0-based
    // Lets go of the rows and the bound values.
    virtual void Reset() = 0;
};

// One use of a cached prepared statement: bind, step, read. Reset (and any
// read lock let go) when it goes out of scope, so no statement stays open
// between commands.
class DbStatement {
public:
    explicit DbStatement(DbCursor& cursor) : cursor_(cursor) {}
    ~DbStatement() { cursor_.Reset(); }
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    DbStatement& Bind(int index, const QVariant& value)
    {
        cursor_.Bind(index, value);
        return *this;
    }
    bool Step() { return cursor_.Step(); }
    QVariant Column(int index) const { return cursor_.Column(index); }
    long long Integer(int index) const { return cursor_.Column(index).toLongLong(); }
    // Steps to the end; throws like Step.
    void Run()
    {
        while (Step()) {
        }
    }

private:
    DbCursor& cursor_;
};

// An open connection to one catalogue, a file or a database server, with its
// prepared statements kept for reuse. Shared by a Database and its record
// sets. SQL is written with ?1, ?2 places; what the engines spell apart comes
// from the functions below. Every failure throws DbError.
class DbConnection {
public:
    explicit DbConnection(QString name) : name_(std::move(name)) {}
    virtual ~DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // The catalogue as the operator knows it: the file's name, or the
    // server's connection string without any password.
    const QString& FileName() const { return name_; }
    // Where the catalogue is, for the operator to see which one is open: the
    // file's full name, or the database and its server. Never a password.
    virtual QString Place() const { return name_; }
    DbStatement Prepare(const QString& sql);
    virtual ChangeStamp Changes() = 0;

    // The record order's key of the field Title, and of a title bound at a
    // place ("?1"): both compare as the file's NOCASE titles do (on a
    // server, by their first letters only: see Key_Less).
    virtual QString Title_Key() const = 0;
    virtual QString Title_Key_Of(const QString& place) const = 0;
    // Whether PathFilename is the path at `place`, or lies from the one at
    // `from` up to the one at `below`, in a form the path index serves.
    virtual QString Path_Is(const QString& place) const { return "PathFilename = " + place; }
    virtual QString Path_Within(const QString& from, const QString& below) const
    {
        return QStringLiteral("PathFilename >= %1 AND PathFilename < %2").arg(from, below);
    }
    // Whether Title begins with the text at `place`, or matches the LIKE
    // pattern there (escaped by '\'), ASCII letters matching either case.
    virtual QString Title_Begins_With(const QString& place) const = 0;
    virtual QString Title_Like(const QString& place) const = 0;
    // Whether `field` holds exactly the value at `place`, NULL matching NULL
    // and text compared byte by byte.
    virtual QString Same_Value(const QString& field, const QString& place) const = 0;
    // a before b in the record order.
    virtual bool Key_Less(const RecordKey& a, const RecordKey& b) = 0;
    // Whether a text field may hold bytes that are not UTF-8: a file may, a
    // server refuses them.
    virtual bool Keeps_Undecoded_Text() const { return false; }
    // SQL giving every ?1-th key (Title, ID) of the record order from the
    // first, in order, in one pass; empty where stepping through the index
    // with OFFSET inside the engine is faster.
    virtual QString Every_Nth_Key() const = 0;

    // A transaction that writes: taken at once (waiting out another
    // writer's), committed, or rolled back (never throws).
    virtual void Begin_Write() = 0;
    // A transaction that adds the songs of `paths`: no other such
    // transaction adds one of them before this one ends, and other writes go
    // on beside it where the engine allows (a server).
    virtual void Begin_Adding(const QStringList& paths) { (void)paths; Begin_Write(); }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Several reads that see one state of the catalogue, even while another
    // program writes; nested inside a transaction they are that one's.
    virtual void Begin_Snapshot() = 0;
    virtual void End_Snapshot() = 0;

    // Whether a write about to be made may be stored though its reply is
    // lost: on a server, outside a transaction (whose writes a lost
    // connection takes with it). The connection is then made again first if
    // it was lost (DbError when it cannot). A file answers false.
    virtual bool Reply_May_Be_Lost() { return false; }
    // SQL giving an ID that no other record takes, for a record to be added
    // under it, so that the record can be looked for when the reply to its
    // insert is lost; NULL where the table gives none. Asked only where
    // Reply_May_Be_Lost.
    virtual QString Reserve_Id() const { return {}; }
    // Moves the sequence that new IDs come from past every record's ID, after
    // an ID it gave was found taken (by records an import wrote with their
    // own IDs). Where IDs come from a sequence (Reserve_Id is not empty), an
    // insert that meets a taken ID stores nothing ("ON CONFLICT (ID) DO
    // NOTHING") rather than failing the transaction.
    virtual void Mend_Id_Sequence() {}
    // How many commands were sent to a server, so that a write that failed
    // can tell whether it left at all.
    virtual long long Commands_Sent() const { return 0; }

    // The names of table Main's fields with their declared types, in table order.
    struct Field {
        QString name;
        QString type;
    };
    virtual QList<Field> Main_Fields() = 0;
    // The name of table Main's index `name`, as the catalogue spells it.
    virtual std::optional<QString> Main_Index(const QString& name) = 0;
    // Whether triggers keep the record count in table MainCount.
    virtual bool Count_Kept() = 0;
    // Whether triggers keep in table MainMissing how many records lack an
    // artist and a year.
    virtual bool Missing_Counted() = 0;
    // Whether the index TitleText of every title's three-letter pieces is there.
    virtual bool Has_Title_Pieces() = 0;
    // SQL that makes that index anew from the titles; empty where the index
    // is one the engine keeps itself.
    virtual QString Rebuild_Title_Pieces() { return {}; }
    // With that index: the value to bind for a text's pieces; the count, at
    // most ?2, of the titles having the pieces at ?1; the condition that a
    // row's title has them (it may still not hold the text itself).
    virtual QString Title_Pieces(const QString& text) const = 0;
    virtual QString Titles_With_Pieces_Count() const = 0;
    virtual QString Title_Has_Pieces(const QString& place) const = 0;

protected:
    virtual std::unique_ptr<DbCursor> New_Cursor(const QString& sql) = 0;
    // Before the engine's own handle closes.
    void Drop_Statements() { statements_.clear(); }

private:
    QString name_;
    std::map<QString, std::unique_ptr<DbCursor>> statements_;
};

// The record order's key of a row of Main, (Title, ID), compared
// ("<", ">=") with the key bound at ?first and ?first+1.
QString Key_Compare_Sql(const DbConnection& connection, const QString& comparison, int first);

// What a record may still lack once made from a sound file.
enum class Missing { Artist, Year };
// Whether a row of Main lacks it (no value, or only blanks), written as the
// schema's partial indexes say it, so that they serve.
QString Missing_Condition(Missing what);

// The letters of a piece in the index of title pieces.
inline constexpr int Title_Piece_Letters = 3;

// A LIKE pattern (escaped by '\') of the titles that hold `text` anywhere;
// no sign of the text is a pattern.
QString Like_Pattern_Holding(const QString& text);

// What a write throws when the server was reached but its reply never
// came: it may have been `done` ("stored", "deleted").
DbError Reply_Lost(const DbError& unreachable, const QString& done = QStringLiteral("stored"));

// Quotes a name for use in SQL.
QString Sql_Name(const QString& name);
