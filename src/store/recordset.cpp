/*
 * Walks table Main one record at a time in the order of the connection's title key, then ID. Each
 * step fetches the neighbour with a one-row query bound to the current key. Edits, inserts and
 * deletes are stored only while the record still holds what was read. The state shared by the
 * methods is row_ (ID, then the fields), where_ (Current, Bof, Eof or Deleted), the pending insert
 * or the edits, and a cached place with its change stamp. That place is reused while the stamp is
 * unchanged, and the PositionIndex is told of each own write so that it stays valid.
 */
#include "store/recordset.h"

#include <utility>

#include "store/db_connection.h"
#include "store/stored_text.h"
#include "common/numeric_text.h"

namespace {

// Index entries a place may cost to count: near either end, or past the
// nearest checkpoint.
constexpr long long Checkpoint_Spacing = 1024;

}  // namespace

// Throws FieldNotFound when the field list has no Title, because titleColumn_ is looked up here.
Recordset::Recordset(std::shared_ptr<DbConnection> connection, QStringList fieldNames,
                     QVector<bool> numericFields)
    : connection_(std::move(connection)),
      fieldNames_(std::move(fieldNames)),
      numericFields_(std::move(numericFields)),
      positions_(connection_, Checkpoint_Spacing)
{
    // ID comes first, so row_[0] is the ID and field i sits at i + 1. For example, fields {Title,
    // Artist} give "SELECT ID, Title, Artist" and a titleColumn_ of 1.
    QStringList columns{QStringLiteral("ID")};
    for (const QString& name : fieldNames_)
        columns << Sql_Name(name);
    select_ = QStringLiteral("SELECT %1 FROM Main ").arg(columns.join(u", "));
    titleColumn_ = Field_Index(QStringLiteral("Title")) + 1;
    // When the catalogue keeps counts, summing MainCount avoids scanning Main; the CAST makes both
    // forms yield an integer.
    countSql_ = connection_->Count_Kept() ? QStringLiteral("SELECT CAST(sum(Records) AS bigint) FROM MainCount")
                                          : QStringLiteral("SELECT count(*) FROM Main");
    for (const Missing what : {Missing::Artist, Missing::Year})
        missingCountSql_[int(what)] =
            connection_->Missing_Counted()
                ? QStringLiteral("SELECT CAST(sum(%1) AS bigint) FROM MainMissing").arg(what == Missing::Artist ? "Artists" : "Years")
                : QStringLiteral("SELECT count(*) FROM Main WHERE %1").arg(Missing_Condition(what));
    const QString key = connection_->Title_Key();
    // Both strings end in LIMIT 1. Alone they fetch the first or last record, and after a key
    // comparison they fetch the nearest neighbour.
    forward_ = QStringLiteral("ORDER BY %1, ID LIMIT 1").arg(key);
    backward_ = QStringLiteral("ORDER BY %1 DESC, ID DESC LIMIT 1").arg(key);
}

// The record order's key compared with the key bound at ?first, ?first+1.
QString Recordset::Key_Compare(const QString& comparison, int first) const
{
    return Key_Compare_Sql(*connection_, comparison, first);
}

Recordset::~Recordset() = default;

// The search ignores case, and the first match wins.
int Recordset::Field_Index(const QString& name) const
{
    for (int i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError{FieldNotFound, QStringLiteral("The catalogue %1 has no field %2.")
                                     .arg(connection_->FileName(), name)};
}

// The condition is appended to select_ and the values are bound from ?1 on; only the first row is
// read.
std::optional<Recordset::Row> Recordset::Fetch(const QString& condition,
                                               const QVariantList& values) const
{
    auto statement = connection_->Prepare(select_ + condition);
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    if (!statement.Step())
        return std::nullopt;
    Row row(fieldNames_.size() + 1);
    for (int i = 0; i < row.size(); ++i)
        row[i] = statement.Column(i);
    return row;
}

std::optional<Recordset::Row> Recordset::Fetch_Next() const
{
    // The current title and ID are bound to ?1 and ?2. The strict comparison plus ID as
    // tie-breaker yields the next record even among equal titles.
    return Fetch(QStringLiteral("WHERE %1 %2").arg(Key_Compare(QStringLiteral(">"), 1), forward_),
                 {row_[titleColumn_], row_[0]});
}

std::optional<Recordset::Row> Recordset::Fetch_Previous() const
{
    return Fetch(QStringLiteral("WHERE %1 %2").arg(Key_Compare(QStringLiteral("<"), 1), backward_),
                 {row_[titleColumn_], row_[0]});
}

// Only the first column of the first row is read; Step's result is not checked.
long long Recordset::Count(const QString& sql, const QVariantList& values) const
{
    auto statement = connection_->Prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    statement.Step();
    return statement.Integer(0);
}

ChangeStamp Recordset::Change_Stamp() const
{
    return connection_->Changes();
}

RecordKey Recordset::Key() const
{
    return {row_[titleColumn_], row_[0]};
}

// With no row (moving past an end), row_ and bofToo_ keep their old values, so the old key is
// still there to step back from. A new stamp is taken only when a place is given.
void Recordset::Become(int action, Where where, std::optional<Row> row,
                       std::optional<long long> position)
{
    if (listener_)
        listener_->BeforeChange(action);
    edits_.clear();
    pending_.reset();
    where_ = where;
    if (row) {
        row_ = std::move(*row);
        bofToo_ = false;
    }
    position_ = position;
    if (position)
        positionStamp_ = Change_Stamp();
    if (listener_)
        listener_->AfterChange();
}

// The place one step on from the current (or just deleted) record, when it
// is known for sure: nothing changed the table since it was counted.
std::optional<long long> Recordset::Position_After(long long step) const
{
    // For example, current at 5 gives 6 for a step of 1. Deleted at 5 gives 5 for a step forward
    // and 4 for a step back.
    if (!position_ || !(positionStamp_ == Change_Stamp()))
        return std::nullopt;
    if (where_ == Where::Current)
        return *position_ + step;
    if (where_ == Where::Deleted)  // the successor took the deleted record's place
        return step > 0 ? *position_ : *position_ - 1;
    return std::nullopt;
}

// The current record and where_ stay as they were; only the pending map and the listener see the
// change.
void Recordset::AddNew()
{
    if (listener_)
        listener_->BeforeChange(5);
    edits_.clear();
    pending_.emplace();
    if (listener_)
        listener_->AfterChange();
}

// Null or invalid values are stored as null. A numeric field given as text goes through
// Time_Value, and blank text such as "  " becomes null.
QVariant Recordset::Stored_Value(int field, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (numericFields_[field] && value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return QVariant();
        return QVariant(Time_Value(text));
    }
    return value;
}

void Recordset::SetField(const QString& name, const QVariant& value)
{
    const int field = Field_Index(name);
    // During AddNew, no current record is needed.
    if (pending_) {
        (*pending_)[field] = Stored_Value(field, value);
        return;
    }
    if (where_ == Where::Deleted)
        throw DbError{RecordDeleted, QStringLiteral("The current record is deleted.")};
    if (where_ != Where::Current)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current.")};
    edits_[field] = Stored_Value(field, value);
}

QVariant Recordset::Field(const QString& name) const
{
    // A pending value is returned as stored, without Shown_Value, and a field not yet set reads as
    // null.
    const int field = Field_Index(name);
    if (pending_) {
        const auto found = pending_->find(field);
        return found == pending_->end() ? QVariant() : found->second;
    }
    const auto edited = edits_.find(field);
    return Shown_Value(edited == edits_.end() ? Field_As_Read(name) : edited->second);
}

QVariant Recordset::Field_As_Read(const QString& name) const
{
    const int field = Field_Index(name);
    if (where_ == Where::Deleted)
        throw DbError{RecordDeleted, QStringLiteral("The current record is deleted.")};
    if (where_ != Where::Current)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current.")};
    // The offset of one skips the ID column.
    return row_[field + 1];
}

// Each field as it was read, so that a record another program changed
// meanwhile is left alone: the terms and their values from ?first on.
QString Recordset::Unchanged_Since_Read(int first, QVariantList& values) const
{
    return Same_Record(row_, first, values);
}

// The record holds exactly `row`.
QString Recordset::Same_Record(const Row& row, int first, QVariantList& values) const
{
    // The terms bind from ?first on. For example, with first 3 and fields {Title, Artist}, ID
    // binds to ?3, Title to ?4 and Artist to ?5. So `values` must already hold first − 1 entries.
    QStringList terms{QStringLiteral("ID = ?%1").arg(first)};
    values << row[0];
    for (int field = 0; field < fieldNames_.size(); ++field) {
        values << row[field + 1];
        terms << connection_->Same_Value(Sql_Name(fieldNames_[field]), QStringLiteral("?%1").arg(first + field + 1));
    }
    return terms.join(QStringLiteral(" AND "));
}

// Nothing was written: the record is gone, or another program changed it.
// Then it is read as it is now, so that a second attempt, made knowingly,
// goes ahead.
void Recordset::Refuse_Changed_Record(bool deleting)
{
    // Replacing row_ with the stored state means a second Update or Delete compares against it.
    // The unchanged edits_ then go ahead unless the record changes again.
    auto now = Fetch(QStringLiteral("WHERE ID = ?1"), {row_[0]});
    if (!now)
        throw DbError{RecordDeleted, QStringLiteral("The current record is no longer in the catalogue %1: "
                                                    "another program deleted it.")
                                         .arg(connection_->FileName())};
    row_ = std::move(*now);
    throw DbError{RecordChanged,
                  QStringLiteral("Another workstation or program changed this record in the catalogue %1 since it "
                                 "was shown, so nothing was %2. %3")
                      .arg(connection_->FileName(), deleting ? QStringLiteral("deleted") : QStringLiteral("stored"),
                           deleting ? QStringLiteral("Deleting it again deletes it as it is stored now.")
                                    : QStringLiteral("Update again to store your values over that change, or "
                                                     "Refresh to see the record as stored."))};
}

// A record that our own write, whose reply was lost, changed since it was
// read is no other program's change: the edits are stored over it.
void Recordset::Update_Current(bool replyMayBeLost)
{
    // The row our own possibly lost write would have left is tried only for the same ID, and only
    // after the read row fails. It is dropped whatever the outcome.
    const std::optional<Row> ours =
        unsureUpdate_ && (*unsureUpdate_)[0] == row_[0] ? unsureUpdate_ : std::nullopt;
    bool stored = Store_Edits_Over(row_, replyMayBeLost);
    if (!stored && ours)
        stored = Store_Edits_Over(*ours, replyMayBeLost);
    unsureUpdate_.reset();
    if (!stored)
        Refuse_Changed_Record(false);
}

// The edits, stored only when the record still holds `read`.
bool Recordset::Store_Edits_Over(const Row& read, bool replyMayBeLost)
{
    // The assignments take ?1..?n, and the unchanged-record terms follow from ?n+1. For example,
    // two edits give "SET Title = ?1, Year = ?2 WHERE ID = ?3 AND ...".
    QStringList assignments;
    QVariantList values;
    for (const auto& [field, value] : edits_) {
        values << value;
        assignments << QStringLiteral("%1 = ?%2").arg(Sql_Name(fieldNames_[field])).arg(values.size());
    }
    const QString unchanged = Same_Record(read, int(values.size()) + 1, values);
    auto statement = connection_->Prepare(
        QStringLiteral("UPDATE Main SET %1 WHERE %2 RETURNING ID").arg(assignments.join(u", "), unchanged));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    // If no command was sent before the error, the write never reached the server and the error
    // passes unchanged. Otherwise the row it would have written is kept, so that a retry does not
    // take our own write for another program's change.
    const long long sent = connection_->Commands_Sent();
    try {
        // RETURNING gives a row only when the WHERE matched, so Step tells whether anything was
        // stored; Run finishes the statement.
        const bool stored = statement.Step();
        statement.Run();
        return stored;
    } catch (const DbError& error) {
        if (!replyMayBeLost || error.number != ServerUnreachable || connection_->Commands_Sent() == sent)
            throw;
        Row written = read;
        for (const auto& [field, value] : edits_)
            written[field + 1] = value;
        unsureUpdate_ = std::move(written);
        throw Reply_Lost(error);
    }
}

// Once the write is stored, the reads that keep the place may fail (the
// connection lost right after): the command still succeeded, and says so.
void Recordset::Update()
{
    // Asked first, as it connects again: the stamp then holds what the
    // connection missed meanwhile.
    const bool replyMayBeLost = (pending_ || !edits_.empty()) && connection_->Reply_May_Be_Lost();
    const ChangeStamp before = Change_Stamp();
    if (pending_) {
        // An insert's place can be followed only from a current record whose place is fresh.
        const bool placeKnown = where_ == Where::Current && position_ && positionStamp_ == before;
        // Should the insert throw, pending_ is not reset, so the record can be stored again.
        lastModified_ = Insert_Pending(replyMayBeLost);
        pending_.reset();
        try {
            // From here on the write is stored: a failure only drops the cached place.
            Follow_Insert(before, placeKnown);
        } catch (const DbError&) {
            position_.reset();
        }
        return;
    }
    if (edits_.empty())
        throw DbError{UpdateWithoutAddNew,
                      QStringLiteral("Nothing to store: no new record is pending and no field was set.")};
    const bool placeKnown = position_ && positionStamp_ == before;
    const RecordKey old = Key();
    Update_Current(replyMayBeLost);
    // The edits are cleared only after Update_Current succeeds; a refused update keeps them for a
    // second attempt.
    const Values written = std::exchange(edits_, {});
    lastModified_ = row_[0].toLongLong();
    try {
        Follow_Update(before, placeKnown, old);
    } catch (const DbError&) {
        // Not read back: the record is as written, so that our own write is
        // not taken for another program's change.
        for (const auto& [field, value] : written)
            row_[field + 1] = value;
        position_.reset();
    }
}

void Recordset::Follow_Insert(const ChangeStamp& before, bool placeKnown)
{
    // The index is told of the new key only when the record can be read back by its ID.
    if (const auto stored = Fetch(QStringLiteral("WHERE ID = ?1"), {*lastModified_}))
        positions_.Own_Write(before, std::nullopt, RecordKey{(*stored)[titleColumn_], (*stored)[0]});
    // The current record moves one on when the new one sorts before it.
    if (placeKnown) {
        *position_ += Count(QStringLiteral("SELECT count(*) FROM Main WHERE ID = ?1 AND ") +
                                Key_Compare(QStringLiteral("<"), 2),
                            {*lastModified_, row_[titleColumn_], row_[0]});
        positionStamp_ = Change_Stamp();
    } else {
        position_.reset();
    }
}

// Read back: a new title moves the record.
void Recordset::Follow_Update(const ChangeStamp& before, bool placeKnown, const RecordKey& old)
{
    // If the record cannot be read back, row_ keeps what was read.
    if (auto row = Fetch(QStringLiteral("WHERE ID = ?1"), {row_[0]}))
        row_ = std::move(*row);
    positions_.Own_Write(before, old, Key());
    // The ID is fixed, so an unchanged title means an unchanged key and place.
    if (placeKnown && row_[titleColumn_] == old.title)
        positionStamp_ = Change_Stamp();
    else
        position_.reset();
}

// This does not notify the listener and leaves where_ and the current record as they were.
void Recordset::CancelUpdate()
{
    pending_.reset();
    edits_.clear();
}

void Recordset::Delete()
{
    // A pending AddNew also blocks deleting.
    if (where_ != Where::Current || pending_)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current to delete.")};
    const bool replyMayBeLost = connection_->Reply_May_Be_Lost();
    // Known before, the place passes to the successor (see Position_After).
    const ChangeStamp before = Change_Stamp();
    const bool placeKnown = position_ && positionStamp_ == before;
    QVariantList values;
    auto statement = connection_->Prepare(
        QStringLiteral("DELETE FROM Main WHERE %1 RETURNING ID").arg(Unchanged_Since_Read(1, values)));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    const long long sent = connection_->Commands_Sent();
    bool deleted = false;
    try {
        deleted = statement.Step();
        statement.Run();
    } catch (const DbError& error) {
        // Deleting again finds it gone, or deletes it.
        if (!replyMayBeLost || error.number != ServerUnreachable || connection_->Commands_Sent() == sent)
            throw;
        throw Reply_Lost(error, QStringLiteral("deleted"));
    }
    // One already gone is as good as deleted.
    if (!deleted && Fetch(QStringLiteral("WHERE ID = ?1"), {row_[0]}))
        Refuse_Changed_Record(true);
    if (listener_)
        listener_->BeforeChange(7);
    // row_ is kept, so Key() and the neighbour fetches still start from the deleted record's key.
    positions_.Own_Write(before, Key(), std::nullopt);
    edits_.clear();
    where_ = Where::Deleted;
    if (placeKnown)
        positionStamp_ = Change_Stamp();
    else
        position_.reset();
    if (listener_)
        listener_->AfterChange();
}

void Recordset::MoveFirst()
{
    auto row = Fetch(forward_, {});
    if (!row)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current: the catalogue is empty.")};
    // The first record is at place 0.
    Become(1, Where::Current, std::move(row), 0);
}

void Recordset::MoveLast()
{
    auto row = Fetch(backward_, {});
    if (!row)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current: the catalogue is empty.")};
    // The last record's place is left unknown and is counted only when asked for.
    Become(4, Where::Current, std::move(row), std::nullopt);
}

void Recordset::MoveNext()
{
    if (where_ == Where::Eof)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current: past the last record.")};
    if (where_ == Where::Bof) {
        auto row = Fetch(forward_, {});
        Become(3, row ? Where::Current : Where::Eof, std::move(row), 0);
        return;
    }
    // From a deleted record, this steps from the deleted key.
    auto row = Fetch_Next();
    const auto position = Position_After(1);
    Become(3, row ? Where::Current : Where::Eof, std::move(row), position);
}

void Recordset::MovePrevious()
{
    // BOF_ also covers an empty recordset after Requery, which is at both ends.
    if (BOF_())
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current: before the first record.")};
    if (where_ == Where::Eof) {
        auto row = Fetch(backward_, {});
        Become(2, row ? Where::Current : Where::Bof, std::move(row), std::nullopt);
        return;
    }
    auto row = Fetch_Previous();
    const auto position = Position_After(-1);
    Become(2, row ? Where::Current : Where::Bof, std::move(row), position);
}

bool Recordset::EOF_() const
{
    return where_ == Where::Eof;
}

bool Recordset::BOF_() const
{
    // Requery sets bofToo_ on an empty table so that both ends report true; a fetched row clears
    // it.
    return where_ == Where::Bof || (where_ == Where::Eof && bofToo_);
}

bool Recordset::AddNewPending() const
{
    return pending_.has_value();
}

long long Recordset::RecordCount() const
{
    const ChangeStamp stamp = Change_Stamp();
    // A negative count_ means never counted; otherwise the count is reused while the stamp holds.
    if (count_ < 0 || !(stamp == countStamp_)) {
        count_ = Count(countSql_, {});
        countStamp_ = stamp;
    }
    return count_;
}

long long Recordset::AbsolutePosition() const
{
    // -1 means no current record or a pending insert.
    if (where_ != Where::Current || pending_)
        return -1;
    const ChangeStamp stamp = Change_Stamp();
    if (position_ && positionStamp_ == stamp)
        return *position_;
    position_ = Count_Position();
    positionStamp_ = stamp;
    return *position_;
}

// A place near either end is counted from that end; one further in from the
// nearest checkpoint.
long long Recordset::Count_Position() const
{
    // Up to Checkpoint_Spacing keys are counted before the record, and fewer than that is the
    // place itself. Failing that, the keys from it on are counted, so with 10000 records and 3
    // from it on, the place is 9997. Otherwise the PositionIndex answers.
    const QVariantList key{row_[titleColumn_], row_[0]};
    const QString before = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Main WHERE %1 LIMIT ?3) AS near")
                               .arg(Key_Compare(QStringLiteral("<"), 1));
    const QString from = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Main WHERE %1 LIMIT ?3) AS near")
                             .arg(Key_Compare(QStringLiteral(">="), 1));
    if (const long long n = Count(before, {key[0], key[1], Checkpoint_Spacing}); n < Checkpoint_Spacing)
        return n;
    if (const long long n = Count(from, {key[0], key[1], Checkpoint_Spacing}); n < Checkpoint_Spacing)
        return RecordCount() - n;
    return positions_.Position(Key());
}

QByteArray Recordset::LastModified() const
{
    if (!lastModified_)
        throw DbError{NoCurrentRecord, QStringLiteral("No record has been stored yet.")};
    // The bookmark is the record's ID as decimal text.
    return QByteArray::number(*lastModified_);
}

QByteArray Recordset::Bookmark() const
{
    if (where_ != Where::Current)
        throw DbError{NoCurrentRecord, QStringLiteral("No record is current.")};
    return QByteArray::number(row_[0].toLongLong());
}

void Recordset::SetBookmark(const QByteArray& bookmark)
{
    bool ok = false;
    // A non-numeric bookmark fails just as an unknown ID does. The cached place survives only when
    // the bookmark names the current record.
    const qint64 id = bookmark.toLongLong(&ok);
    auto row = ok ? Fetch(QStringLiteral("WHERE ID = ?1"), {id}) : std::nullopt;
    if (!row)
        throw DbError{InvalidBookmark, QStringLiteral("No record of the catalogue %1 has that bookmark.")
                                           .arg(connection_->FileName())};
    const bool same = where_ == Where::Current && row_[0].toLongLong() == id;
    Become(9, Where::Current, std::move(row), same ? Position_After(0) : std::nullopt);
}

void Recordset::SetIndex(const QString& indexName)
{
    // An unknown name throws IndexNotFound and leaves the index and the current record unchanged.
    const std::optional<QString> index = connection_->Main_Index(indexName);
    if (!index)
        throw DbError{IndexNotFound, QStringLiteral("The catalogue %1 has no index %2 on table Main.")
                                         .arg(connection_->FileName(), indexName)};
    index_ = *index;
    Requery();
}

QString Recordset::Index() const
{
    return index_;
}

void Recordset::Requery()
{
    // Unlike Become, this notifies the listener only after the change. On an empty table it ends
    // at Eof with bofToo_ set.
    auto row = Fetch(forward_, {});
    edits_.clear();
    pending_.reset();
    if (row) {
        where_ = Where::Current;
        row_ = std::move(*row);
        bofToo_ = false;
        position_ = 0;
        positionStamp_ = Change_Stamp();
    } else {
        where_ = Where::Eof;
        bofToo_ = true;
        position_.reset();
    }
    if (listener_)
        listener_->AfterChange();
}

QStringList Recordset::FieldNames() const
{
    return fieldNames_;
}

QString Recordset::FileName() const
{
    return connection_->FileName();
}

void Recordset::SetListener(RecordsetListener* listener)
{
    listener_ = listener;
}
