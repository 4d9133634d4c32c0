#include "store/recordset.h"

#include <limits>

#include "store/db_connection.h"
#include "store/stored_text.h"

// The record set's finds: by title, and the next record lacking a field.

// The titles that begin with the text under NOCASE sort together from the
// first title not below it: only that one needs checking. A title stored in
// Windows-1252 sorts by its own bytes: the text in those bytes finds it, and
// the first of both in the record order is the one.
std::optional<QByteArray> Recordset::Find_Title_Start(const QString& text) const
{
    const auto first = [this](const QVariant& start) -> std::optional<RecordKey> {
        auto statement = connection_->Prepare(
            QStringLiteral("SELECT ID, Title FROM (SELECT ID, Title FROM Main WHERE %1 >= %2 %3) AS first WHERE %4")
                .arg(connection_->Title_Key(), connection_->Title_Key_Of(QStringLiteral("?1")), forward_,
                     connection_->Title_Begins_With(QStringLiteral("?1"))));
        statement.Bind(1, start);
        if (!statement.Step())
            return std::nullopt;
        return RecordKey{statement.Column(1), statement.Column(0)};
    };
    std::optional<RecordKey> found = first(text);
    if (const std::optional<QByteArray> bytes = Windows_1252_Bytes(text); bytes && connection_->Keeps_Undecoded_Text()) {
        const std::optional<RecordKey> undecoded = first(QVariant::fromValue(Undecoded_Text{*bytes}));
        if (undecoded && (!found || connection_->Key_Less(*undecoded, *found)))
            found = undecoded;
    }
    if (!found)
        return std::nullopt;
    return QByteArray::number(found->id.toLongLong());
}

namespace {

// The records after `after` (from the first when none), up to and including
// `through` when given: the WHERE terms and their values from ?first on.
QString Key_Range(const DbConnection& connection, const std::optional<RecordKey>& after,
                  const std::optional<RecordKey>& through, int first, QVariantList& values)
{
    // No title sorts before '' and no ID is below the least integer.
    const RecordKey from = after.value_or(RecordKey{QStringLiteral(""), std::numeric_limits<qint64>::min()});
    QString terms = Key_Compare_Sql(connection, QStringLiteral(">"), first);
    values << from.title << from.id;
    if (through) {
        terms += QStringLiteral(" AND ") + Key_Compare_Sql(connection, QStringLiteral("<="), first + 2);
        values << through->title << through->id;
    }
    return terms;
}

}  // namespace

Recordset::TitleScan Recordset::Scan_Titles_Holding(const QString& text, const std::optional<RecordKey>& after,
                                                    const std::optional<RecordKey>& through, int rows) const
{
    QVariantList values{Like_Pattern_Holding(text), rows};
    const QString range = Key_Range(*connection_, after, through, 3, values);
    auto statement = connection_->Prepare(
        QStringLiteral("SELECT ID, Title, %1 FROM Main WHERE %2 ORDER BY %3, ID LIMIT ?2")
            .arg(connection_->Title_Like(QStringLiteral("?1")), range, connection_->Title_Key()));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    int read = 0;
    while (statement.Step()) {
        // LIKE reads a title stored in Windows-1252 as if it were UTF-8.
        if (statement.Integer(2) || Undecoded_Text_Holds(statement.Column(1), text))
            return {QByteArray::number(statement.Integer(0)), std::nullopt};
        if (++read == rows)
            return {std::nullopt, RecordKey{statement.Column(1), statement.Column(0)}};
    }
    return {};
}

bool Recordset::Title_Pieces_Serve(const QString& text) const
{
    // Beyond this many, reading the titles in order finds the text sooner.
    constexpr int Most_Titles_With_Pieces = 5000;
    if (text.toUcs4().size() < Title_Piece_Letters)
        return false;
    if (!connection_->Has_Title_Pieces())
        return false;
    // The pieces of a title stored in Windows-1252 are not the text's.
    if (connection_->Keeps_Undecoded_Text() && Windows_1252_Bytes(text))
        return false;
    auto titles = connection_->Prepare(connection_->Titles_With_Pieces_Count());
    titles.Bind(1, connection_->Title_Pieces(text));
    titles.Bind(2, Most_Titles_With_Pieces + 1);
    titles.Step();
    return titles.Integer(0) <= Most_Titles_With_Pieces;
}

std::optional<QByteArray> Recordset::Find_Title_Holding(const QString& text, const std::optional<RecordKey>& after,
                                                        const std::optional<RecordKey>& through) const
{
    QVariantList values{connection_->Title_Pieces(text), Like_Pattern_Holding(text)};
    const QString range = Key_Range(*connection_, after, through, 3, values);
    auto statement = connection_->Prepare(
        QStringLiteral("SELECT ID FROM Main WHERE %1 AND %2 AND %3 ORDER BY %4, ID LIMIT 1")
            .arg(connection_->Title_Has_Pieces(QStringLiteral("?1")), connection_->Title_Like(QStringLiteral("?2")),
                 range, connection_->Title_Key()));
    for (int i = 0; i < values.size(); ++i)
        statement.Bind(i + 1, values[i]);
    if (!statement.Step())
        return std::nullopt;
    return QByteArray::number(statement.Integer(0));
}

std::optional<QByteArray> Recordset::Find_Missing(Missing what) const
{
    const QString lacking = Missing_Condition(what);
    const auto first = [&](const QString& condition, const QVariantList& values) -> std::optional<QByteArray> {
        auto statement = connection_->Prepare(QStringLiteral("SELECT ID FROM Main WHERE %1 %2").arg(condition, forward_));
        for (int i = 0; i < values.size(); ++i)
            statement.Bind(i + 1, values[i]);
        if (!statement.Step())
            return std::nullopt;
        return QByteArray::number(statement.Integer(0));
    };
    if (const std::optional<RecordKey> key = Search_Key()) {
        if (auto after = first(QStringLiteral("%1 AND %2").arg(lacking, Key_Compare(QStringLiteral(">"), 1)),
                               {key->title, key->id}))
            return after;
    }
    return first(lacking, {});
}

long long Recordset::Count_Missing(Missing what) const
{
    const int at = int(what);
    const ChangeStamp stamp = Change_Stamp();
    if (missingCount_[at] < 0 || !(stamp == missingStamp_[at])) {
        missingCount_[at] = Count(missingCountSql_[at], {});
        missingStamp_[at] = stamp;
    }
    return missingCount_[at];
}

std::optional<RecordKey> Recordset::Search_Key() const
{
    if (where_ == Where::Bof || (where_ == Where::Eof && bofToo_))
        return std::nullopt;
    return Key();
}
