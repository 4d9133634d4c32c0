#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "store/db_error.h"
#include "store/position_index.h"

class DbConnection;

// Told by a record set before and after its current record changes; the data
// control uses it to raise Validate and Reposition and to refill its boxes.
class RecordsetListener {
public:
    // About to change the current record for `action` (the data control's
    // action codes: 1 first, 2 previous, 3 next, 4 last, 5 AddNew, 7 Delete,
    // 9 bookmark). Called only once the operation is sure to go ahead.
    virtual void BeforeChange(int action) = 0;
    // The current record changed (or a new record is now pending).
    virtual void AfterChange() = 0;

protected:
    ~RecordsetListener() = default;
};

// An updatable set of all records of table Main, ordered by (Title, ID); Title
// compares without regard to ASCII case. The hidden ID is the bookmark. Moves
// are keyset moves (the record after/before the current key, LIMIT 1): the set
// never loads the table and holds no statement open between calls, so other
// connections' writes are never blocked by it and show up on the next move.
// Every failing operation throws DbError and leaves the set as it was.
class Recordset {
public:
    Recordset(std::shared_ptr<DbConnection> connection, QStringList fieldNames,
              QVector<bool> numericFields);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Begins a blank new record, held in memory only until Update. The
    // current record is kept: it is current again after Update or CancelUpdate.
    void AddNew();
    // Sets a field (name matched without regard to case) of the pending new
    // record, or else edits the current record; stored by Update, dropped by
    // any move, Requery or CancelUpdate. A text into one of the four times
    // (Duration, IntroTime, Ovlaptime, PlayTime) is stored as its seconds
    // (Time_Value: "215.2653" -> 215.2653, "1:05.3" -> 65.3); an empty text
    // there stores NULL. An invalid QVariant stores NULL.
    void SetField(const QString& name, const QVariant& value);
    // The field of the pending new record (invalid until set), else of the
    // current record with its unsaved edits. NULL reads as an invalid QVariant;
    // a number as double or qlonglong; text as QString (bytes that are not
    // UTF-8 as Latin-1, one letter a byte). Throws FieldNotFound,
    // NoCurrentRecord (BOF/EOF) or RecordDeleted.
    QVariant Field(const QString& name) const;
    // The current record's field exactly as read, without unsaved edits: to
    // set back unchanged a value that its shown text does not hold whole.
    // Throws like Field.
    QVariant Field_As_Read(const QString& name) const;
    // Stores the pending new record (LastModified becomes its bookmark; the
    // record current before AddNew is current again), or the current record's
    // edited fields (it stays current, in its new place if its title changed).
    // Throws UpdateWithoutAddNew when nothing is pending. Stores nothing and
    // throws RecordChanged when another program changed the current record
    // since it was read (RecordDeleted when it deleted it); the record is then
    // read again with the edits kept, so a second Update stores them over
    // that change.
    // When a server's reply to the write is lost, throws ReplyLost: it may
    // have been stored. The next Update of the same new record (begun again
    // for the same file, boxes corrected or not), or of the same record,
    // finds out, so that nothing is stored twice and our own write is never
    // taken for another program's change. Once the write is stored, Update
    // returns, even when reading the record back fails.
    void Update();
    // Drops the pending new record and any unsaved edits.
    void CancelUpdate();
    // Removes the current record. Its key stays the cursor: no record is
    // current (AbsolutePosition -1), MoveNext lands on its successor or EOF.
    // A record another program changed since it was read is kept and read
    // again, and RecordChanged thrown: a second Delete removes it. When a
    // server's reply is lost, throws ReplyLost: it may have been deleted, and
    // a second Delete finds it gone or deletes it.
    void Delete();

    // MoveFirst/MoveLast throw NoCurrentRecord on an empty set. MoveNext from
    // the last record gives EOF; from EOF it throws. MovePrevious mirrors it.
    // MoveNext from BOF is MoveFirst; MovePrevious from EOF is MoveLast.
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    bool EOF_() const;  // past the last record (also true on an empty set)
    bool BOF_() const;  // before the first record (also true on an empty set)
    bool AddNewPending() const;

    // Records in the table now: the counter table MainCount that the schema's
    // triggers keep, or count(*) in a catalogue without it. Cached; re-read
    // when this or another connection changed the catalogue (a file's PRAGMA
    // data_version; a server's notice, which comes a moment after the other
    // workstation's write returned).
    long long RecordCount() const;
    // Where the catalogue stands: it moves when this or another connection
    // changed it.
    ChangeStamp Stamp() const { return Change_Stamp(); }
    // 0-based place of the current record; -1 when none is current (BOF, EOF,
    // deleted, or a new record pending).
    long long AbsolutePosition() const;

    // Bookmark of the record stored last through this set; throws
    // NoCurrentRecord before any.
    QByteArray LastModified() const;
    // Bookmark of the current record; throws NoCurrentRecord when none.
    QByteArray Bookmark() const;
    // Makes the record of that bookmark current; throws InvalidBookmark.
    void SetBookmark(const QByteArray& bookmark);

    // Bookmark of the first record, in the set's order, whose title begins
    // with `text` under Title's case rule (ASCII letters match either case);
    // none when no title does. `text` is literal: no sign in it is a pattern.
    std::optional<QByteArray> Find_Title_Start(const QString& text) const;
    // One slice of a search for a title that holds `text` anywhere, by the
    // same rule: reads at most `rows` records in the set's order after
    // `after` (from the first when none), up to and including `through` when
    // given. Gives the bookmark of the first that holds it, else the key to go
    // on after, or neither once the slice reached the end. Slices keep each
    // call short on a large catalogue, where a text found nowhere means
    // reading every title.
    struct TitleScan {
        std::optional<QByteArray> found;
        std::optional<RecordKey> next;
    };
    TitleScan Scan_Titles_Holding(const QString& text, const std::optional<RecordKey>& after,
                                  const std::optional<RecordKey>& through, int rows) const;
    // Whether Find_Title_Holding answers for `text` quickly: the catalogue has
    // the index TitleText of every title's three-letter pieces, the text is at
    // least three letters long, and few titles have all of its pieces (each
    // such title is read to see whether it holds the text).
    bool Title_Pieces_Serve(const QString& text) const;
    // The search of Scan_Titles_Holding over the whole range at once, reading
    // only the titles that have every piece of the text.
    std::optional<QByteArray> Find_Title_Holding(const QString& text, const std::optional<RecordKey>& after,
                                                 const std::optional<RecordKey>& through) const;
    // Bookmark of the next record lacking `what`, in the set's order, after
    // the current one and then around from the first (the current one itself
    // when it is the only one); none when no record lacks it.
    std::optional<QByteArray> Find_Missing(Missing what) const;
    // How many records lack `what`: kept by the catalogue's triggers, else
    // counted. Cached like RecordCount.
    long long Count_Missing(Missing what) const;
    // The key of the current (or just deleted) record, where a search goes on
    // from; none before the first record or on an empty set.
    std::optional<RecordKey> Search_Key() const;

    // Selects the table's index of that name (matched without regard to case;
    // "Title") and makes the first record current. The order is that index's:
    // (Title, ID). Throws IndexNotFound.
    void SetIndex(const QString& indexName);
    QString Index() const;

    // Re-reads the table; the first record becomes current; drops a pending
    // new record and unsaved edits.
    void Requery();

    QStringList FieldNames() const;
    QString FileName() const;

    // At most one listener (the data control); nullptr to stop telling.
    void SetListener(RecordsetListener* listener);

private:
    enum class Where { Bof, Current, Deleted, Eof };
    using Row = QVector<QVariant>;  // ID, then the fields in table order

    int Field_Index(const QString& name) const;
    std::optional<Row> Fetch(const QString& condition, const QVariantList& values) const;
    std::optional<Row> Fetch_Next() const;
    std::optional<Row> Fetch_Previous() const;
    void Become(int action, Where where, std::optional<Row> row, std::optional<long long> position);
    std::optional<long long> Position_After(long long step) const;
    long long Count_Position() const;
    QVariant Stored_Value(int field, const QVariant& value) const;
    using Values = std::map<int, QVariant>;  // field -> value
    struct UnsureInsert;
    qint64 Insert_Pending(bool replyMayBeLost);
    std::optional<qint64> Send_Insert(std::optional<qint64> id, const std::optional<UnsureInsert>& earlier);
    bool Store_Over_Earlier(const UnsureInsert& earlier);
    [[noreturn]] void Insert_Reply_Lost(const DbError& error, UnsureInsert unsure);
    bool Same_Song(const Values& a, const Values& b) const;
    std::optional<qint64> Reserved_Id() const;
    void Follow_Insert(const ChangeStamp& before, bool placeKnown);
    void Follow_Update(const ChangeStamp& before, bool placeKnown, const RecordKey& old);
    void Update_Current(bool replyMayBeLost);
    bool Store_Edits_Over(const Row& read, bool replyMayBeLost);
    ChangeStamp Change_Stamp() const;
    RecordKey Key() const;
    QString Key_Compare(const QString& comparison, int first) const;
    QString Unchanged_Since_Read(int first, QVariantList& values) const;
    QString Same_Record(const Row& row, int first, QVariantList& values) const;
    [[noreturn]] void Refuse_Changed_Record(bool deleting);
    long long Count(const QString& sql, const QVariantList& values) const;

    std::shared_ptr<DbConnection> connection_;
    QStringList fieldNames_;       // the table's columns but ID
    QVector<bool> numericFields_;  // REAL/INTEGER columns take a text as its number
    QString select_;               // "SELECT ID, <fields> FROM Main "
    QString countSql_;             // the counter kept by triggers, or count(*)
    QString forward_, backward_;   // ORDER BY the record order, LIMIT 1
    int titleColumn_ = 1;          // Title's place in a Row
    QString index_;
    RecordsetListener* listener_ = nullptr;

    Where where_ = Where::Eof;
    bool bofToo_ = true;  // on an empty set BOF and EOF both hold
    Row row_;             // the current (or deleted) record as read: its key is ID and Title
    Values edits_;                   // for the current record
    std::optional<Values> pending_;  // the new record
    std::optional<qint64> lastModified_;
    // Writes whose reply was lost: the new record (its ID and the values of
    // each send under it), and the record as our update left it.
    struct UnsureInsert {
        qint64 id;
        std::vector<Values> sent;
    };
    std::optional<UnsureInsert> unsureInsert_;
    std::optional<Row> unsureUpdate_;

    QString missingCountSql_[2];  // by Missing
    mutable long long missingCount_[2] = {-1, -1};
    mutable ChangeStamp missingStamp_[2];
    mutable long long count_ = -1;
    mutable ChangeStamp countStamp_;
    mutable std::optional<long long> position_;
    mutable ChangeStamp positionStamp_;
    mutable PositionIndex positions_;
};
