#include "catalogue/pick_step.h"

namespace {

std::optional<double> Whole_Number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);  // "C" locale, whatever the desktop's
    return ok ? std::optional(value) : std::nullopt;
}

bool Sorts_Before(const QString& text, const QString& entry)
{
    const std::optional<double> a = Whole_Number(text);
    const std::optional<double> b = Whole_Number(entry);
    if (a && b)
        return *a < *b;
    return QString::compare(text, entry, Qt::CaseInsensitive) < 0;
}

// The row of the entry the text names, or the place it would be inserted at,
// counted as half a row before that entry.
double Place_Of(const QStringList& entries, const QString& shown, std::optional<int> emptyAt)
{
    if (const qsizetype row = entries.indexOf(shown); row >= 0)
        return double(row);
    for (qsizetype row = 0; row < entries.size(); ++row)
        if (QString::compare(entries[row], shown, Qt::CaseInsensitive) == 0)
            return double(row);
    if (shown.isEmpty() && emptyAt)
        return *emptyAt - 0.5;
    for (qsizetype row = 0; row < entries.size(); ++row)
        if (Sorts_Before(shown, entries[row]))
            return row - 0.5;
    return entries.size() - 0.5;
}

}  // namespace

std::optional<int> Pick_Step(const QStringList& entries, const QString& shown, int step, std::optional<int> emptyAt)
{
    const double place = Place_Of(entries, shown, emptyAt);
    // From between two entries a step lands on the nearer one in its direction.
    const double target = place + (place == int(place) ? step : step * 0.5);
    if (target < 0 || target >= entries.size())
        return std::nullopt;
    return int(target);
}
