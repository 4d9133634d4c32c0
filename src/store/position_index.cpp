#include "store/position_index.h"

#include <algorithm>

namespace {

// One read snapshot over several statements: the pass sees one state of the
// file even while another program writes.
class ReadSnapshot {
public:
    explicit ReadSnapshot(DbConnection& connection) : connection_(connection) { connection_.Begin_Snapshot(); }
    ~ReadSnapshot()
    {
        try {
            connection_.End_Snapshot();
        } catch (const DbError&) {
            // Nothing was written under it: there is nothing to lose.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    DbConnection& connection_;
};

std::optional<RecordKey> Read_Key(DbStatement& statement)
{
    if (!statement.Step())
        return std::nullopt;
    return RecordKey{statement.Column(0), statement.Column(1)};
}

}  // namespace

PositionIndex::PositionIndex(std::shared_ptr<DbConnection> connection, long long spacing)
    : connection_(std::move(connection)), spacing_(spacing)
{
}

// Each step lets SQLite skip `spacing` entries of the index inside one query,
// far cheaper than handing every key out. The step starts at the checkpoint's
// title, not at its key: a bound on (Title, ID) would be tested on every entry
// skipped, one on Title alone is a plain seek. So the entries of that title
// before the key are counted and skipped too.
void PositionIndex::Build()
{
    checkpoints_.clear();
    builtAt_.reset();
    ReadSnapshot snapshot(*connection_);
    if (const QString everyNth = connection_->Every_Nth_Key(); !everyNth.isEmpty()) {
        auto keys = connection_->Prepare(everyNth);
        keys.Bind(1, spacing_);
        for (long long before = 0; auto key = Read_Key(keys); before += spacing_)
            checkpoints_.push_back({*key, before});
        builtAt_ = connection_->Changes();
        return;
    }
    const QString order = connection_->Title_Key();
    const QString bound = connection_->Title_Key_Of(QStringLiteral("?1"));
    auto first = connection_->Prepare(QStringLiteral("SELECT Title, ID FROM Main ORDER BY %1, ID LIMIT 1").arg(order));
    std::optional<RecordKey> key = Read_Key(first);
    for (long long before = 0; key; before += spacing_) {
        checkpoints_.push_back({*key, before});
        auto sameTitle = connection_->Prepare(
            QStringLiteral("SELECT count(*) FROM Main WHERE %1 = %2 AND ID < ?2").arg(order, bound));
        sameTitle.Bind(1, key->title).Bind(2, key->id).Step();
        auto next = connection_->Prepare(
            QStringLiteral("SELECT Title, ID FROM Main WHERE %1 >= %2 ORDER BY %1, ID LIMIT 1 OFFSET ?2").arg(order, bound));
        next.Bind(1, key->title).Bind(2, sameTitle.Integer(0) + spacing_);
        key = Read_Key(next);
    }
    builtAt_ = connection_->Changes();
}

bool PositionIndex::Less(const RecordKey& a, const RecordKey& b) const
{
    return connection_->Key_Less(a, b);
}

std::vector<PositionIndex::Checkpoint>::iterator PositionIndex::First_After(const RecordKey& key)
{
    return std::upper_bound(checkpoints_.begin(), checkpoints_.end(), key,
                            [this](const RecordKey& k, const Checkpoint& c) { return Less(k, c.key); });
}

long long PositionIndex::Position(const RecordKey& key)
{
    if (!builtAt_ || !(*builtAt_ == connection_->Changes()))
        Build();
    const auto after = First_After(key);
    long long before = 0;
    long long counted = 0;
    if (after == checkpoints_.begin()) {
        auto count = connection_->Prepare(
            QStringLiteral("SELECT count(*) FROM Main WHERE ") + Key_Compare_Sql(*connection_, QStringLiteral("<"), 1));
        count.Bind(1, key.title).Bind(2, key.id).Step();
        counted = count.Integer(0);
    } else {
        const Checkpoint& from = *(after - 1);
        // The bounds on the title alone let the server's planner see how
        // narrow the range is; the row comparisons alone it takes for wide.
        const QString title = connection_->Title_Key();
        auto count = connection_->Prepare(
            QStringLiteral("SELECT count(*) FROM Main WHERE %1 >= %2 AND %1 <= %3 AND %4 AND %5")
                .arg(title, connection_->Title_Key_Of(QStringLiteral("?1")),
                     connection_->Title_Key_Of(QStringLiteral("?3")),
                     Key_Compare_Sql(*connection_, QStringLiteral(">="), 1),
                     Key_Compare_Sql(*connection_, QStringLiteral("<"), 3)));
        count.Bind(1, from.key.title).Bind(2, from.key.id).Bind(3, key.title).Bind(4, key.id).Step();
        before = from.before;
        counted = count.Integer(0);
    }
    // Many own inserts in one stretch: count afresh next time rather than walk a long gap.
    if (counted > 2 * spacing_)
        builtAt_.reset();
    return before + counted;
}

void PositionIndex::Own_Write(const ChangeStamp& before, const std::optional<RecordKey>& removed,
                              const std::optional<RecordKey>& added)
{
    if (!builtAt_)
        return;
    if (!(*builtAt_ == before)) {
        builtAt_.reset();
        return;
    }
    const auto shift = [this](const std::optional<RecordKey>& key, int by) {
        if (key)
            for (auto checkpoint = First_After(*key); checkpoint != checkpoints_.end(); ++checkpoint)
                checkpoint->before += by;
    };
    shift(removed, -1);
    shift(added, 1);
    builtAt_ = connection_->Changes();
}
