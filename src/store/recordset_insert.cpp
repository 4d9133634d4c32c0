#include "store/recordset.h"

#include "store/db_connection.h"

namespace {

// A taken ID is met again only when another workstation took the next one
// at the same moment.
constexpr int Insert_Id_Tries = 3;

}  // namespace

// Where a reply may be lost, the record is sent under an ID taken before.
// The same song sent again after a lost reply goes under that ID again: when
// the first send was stored, the record found there takes the values as they
// are now (the operator may have corrected a box), so it is never stored
// twice. An ID that another record holds (a sequence behind the IDs an import
// kept) stores nothing, and the record is sent under a new one.
// The earlier sends stay unsure until this one finds out: a failure before
// that leaves them to the next Add.
qint64 Recordset::Insert_Pending(bool replyMayBeLost)
{
    if (unsureInsert_ && !Same_Song(unsureInsert_->sent.front(), *pending_))
        unsureInsert_.reset();
    std::optional<UnsureInsert> earlier = unsureInsert_;
    std::optional<qint64> id = earlier ? std::optional(earlier->id) : std::nullopt;
    for (int tries = 1;; ++tries) {
        if (!id && replyMayBeLost)
            id = Reserved_Id();
        std::optional<qint64> stored = Send_Insert(id, earlier);
        if (!stored && earlier && Store_Over_Earlier(*earlier))
            stored = earlier->id;
        if (stored) {
            unsureInsert_.reset();
            return *stored;
        }
        // Another record holds the earlier sends' ID: none of them was stored.
        earlier.reset();
        unsureInsert_.reset();
        if (tries == Insert_Id_Tries)
            throw DbError{Unexplained, QStringLiteral("The catalogue %1 gave no free ID for the new record: "
                                                      "nothing was stored.")
                                           .arg(connection_->FileName())};
        id.reset();
        connection_->Mend_Id_Sequence();
    }
}

// The new record's ID; none when the ID was taken.
std::optional<qint64> Recordset::Send_Insert(std::optional<qint64> id, const std::optional<UnsureInsert>& earlier)
{
    QStringList names, places;
    QVariantList values;
    if (id) {
        names << QStringLiteral("ID");
        places << QStringLiteral("?1");
        values << *id;
    }
    for (const auto& [field, value] : *pending_) {
        names << Sql_Name(fieldNames_[field]);
        places << QStringLiteral("?%1").arg(values.size() + 1);
        values << value;
    }
    const QString into = names.isEmpty()
        ? QStringLiteral("DEFAULT VALUES")
        : QStringLiteral("(%1) VALUES (%2)").arg(names.join(u", "), places.join(u", "));
    const bool idsMayClash = !connection_->Reserve_Id().isEmpty();
    auto statement = connection_->Prepare(
        QStringLiteral("INSERT INTO Main %1%2 RETURNING ID")
            .arg(into, idsMayClash ? QStringLiteral(" ON CONFLICT (ID) DO NOTHING") : QString()));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    const long long sent = connection_->Commands_Sent();
    try {
        std::optional<qint64> stored;
        if (statement.Step())
            stored = statement.Integer(0);
        statement.Run();
        return stored;
    } catch (const DbError& error) {
        if (!id || error.number != ServerUnreachable || connection_->Commands_Sent() == sent)
            throw;
        Insert_Reply_Lost(error, earlier.value_or(UnsureInsert{*id, {}}));
    }
}

// The record under the earlier sends' ID, when it holds what one of them
// sent (it is ours, stored though the reply was lost), takes the values now
// pending. False when another record holds that ID.
bool Recordset::Store_Over_Earlier(const UnsureInsert& earlier)
{
    Values now;
    for (const Values& sent : earlier.sent)
        for (const auto& [field, value] : sent)
            now[field] = QVariant();
    for (const auto& [field, value] : *pending_)
        now[field] = value;
    QStringList assignments, sends;
    QVariantList values;
    for (const auto& [field, value] : now) {
        values << value;
        assignments << QStringLiteral("%1 = ?%2").arg(Sql_Name(fieldNames_[field])).arg(values.size());
    }
    values << earlier.id;
    const int idPlace = int(values.size());
    for (const Values& sent : earlier.sent) {
        QStringList terms;
        for (const auto& [field, value] : sent) {
            values << value;
            terms << connection_->Same_Value(Sql_Name(fieldNames_[field]), QStringLiteral("?%1").arg(values.size()));
        }
        sends << (terms.isEmpty() ? QStringLiteral("TRUE") : u'(' + terms.join(QStringLiteral(" AND ")) + u')');
    }
    auto statement = connection_->Prepare(QStringLiteral("UPDATE Main SET %1 WHERE ID = ?%2 AND (%3) RETURNING ID")
                                              .arg(assignments.join(u", "))
                                              .arg(idPlace)
                                              .arg(sends.join(QStringLiteral(" OR "))));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    const long long sent = connection_->Commands_Sent();
    try {
        const bool ours = statement.Step();
        statement.Run();
        return ours;
    } catch (const DbError& error) {
        if (error.number != ServerUnreachable || connection_->Commands_Sent() == sent)
            throw;
        Insert_Reply_Lost(error, earlier);
    }
}

// Sent again, the record is looked for under `id` with every value it was
// sent with.
void Recordset::Insert_Reply_Lost(const DbError& error, UnsureInsert unsure)
{
    unsure.sent.push_back(*pending_);
    unsureInsert_ = std::move(unsure);
    throw Reply_Lost(error);
}

// The path box takes no typing: a record of another file is another song,
// not this one corrected. A record typed by hand has no path: one of another
// title is another song, which must never be stored over the earlier send.
bool Recordset::Same_Song(const Values& a, const Values& b) const
{
    const auto value = [&](const Values& values, const char* name) {
        int field = 0;
        while (field < fieldNames_.size() && fieldNames_[field].compare(QLatin1String(name), Qt::CaseInsensitive))
            ++field;
        const auto found = values.find(field);
        return found == values.end() ? QString() : found->second.toString();
    };
    const QString path = value(a, "PathFilename");
    if (path != value(b, "PathFilename"))
        return false;
    return !path.isEmpty() || value(a, "Title") == value(b, "Title");
}

std::optional<qint64> Recordset::Reserved_Id() const
{
    auto statement = connection_->Prepare(connection_->Reserve_Id());
    statement.Step();
    const QVariant id = statement.Column(0);
    return id.isNull() ? std::nullopt : std::optional(id.toLongLong());
}
