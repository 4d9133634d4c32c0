#pragma once

#include <QStringList>

#include <optional>

// The entry a focused drop-down steps to, one entry on (`step` 1) or back
// (-1) from the text it shows: from the entry holding that text, or from the
// place where the text would sort among the entries (numbers by value).
// `emptyAt`, when given, is the entry an empty box counts as sorting at.
// Nothing when the step would leave the list.
std::optional<int> Pick_Step(const QStringList& entries, const QString& shown, int step,
                             std::optional<int> emptyAt = std::nullopt);
