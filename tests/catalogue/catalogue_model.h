#pragma once

// A plain model of table Main and of what the catalogue window does with the
// texts typed into its boxes, said apart from the window's code, for the random
// command sequences to check the window against.

#include "catalogue_window_fixture.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace catalogue_model {

constexpr int Current_Year = 2003;

// Table Main's fields in table order, and the window's box for each.
enum Field {
    Title, Artist, Comments, Year, ArtistType, Tempo, SongEnd, MFGO, Race,
    Duration, IntroTime, Ovlaptime, PlayTime, PathFilename, SongKey, DayPart, Field_Count
};
inline const char* const Field_Names[Field_Count] = {
    "Title", "Artist", "Comments", "Year", "ArtistType", "Tempo", "SongEnd", "MFGO", "Race",
    "Duration", "IntroTime", "Ovlaptime", "PlayTime", "PathFilename", "SongKey", "DayPart"};

inline bool Is_Time(int field)
{
    return field >= Duration && field <= PlayTime;
}

using Boxes = std::array<QString, Field_Count>;
using Values = std::array<QVariant, Field_Count>;  // invalid = NULL, qlonglong, double or QString

// ---- What the window and the file do with texts, said independently

inline int Box_Limit(int field)
{
    return field == Title || field == Artist ? 128 : field == Comments ? 32 : 0;
}

// A text put into a box: cut at the box's limit, never inside a character.
inline QString Cut(int field, QString text)
{
    const int limit = Box_Limit(field);
    if (limit > 0 && text.size() > limit) {
        text.truncate(limit);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// Seconds of a time text: "m:ss.s", else the leading decimal number, else 0.
inline double Seconds(const QString& text)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d+(?:\\.\\d*)?)"));
    static const QRegularExpression number(QStringLiteral("^[-+]?(?:\\d+\\.?\\d*|\\.\\d+)"));
    if (const auto m = clock.match(text); m.hasMatch())
        return m.captured(1).toDouble() * 60 + m.captured(2).toDouble();
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).toDouble() : 0;
}

// Year's NUMERIC affinity, for the texts used here: digits become a number.
inline QVariant Year_Value(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    return digits.match(text).hasMatch() ? QVariant(text.toLongLong()) : QVariant(text);
}

// What the data control stores from a box's text (Update, or a move that saves).
inline QVariant Stored_From_Box(int field, const QString& text)
{
    if (Is_Time(field))
        return text.trimmed().isEmpty() ? QVariant() : QVariant(Seconds(text));
    if (field == Year)
        return Year_Value(text);
    return text;
}

// What Add stores from the boxes, with its fallbacks for empty choices.
inline Values Added_From_Boxes(const Boxes& boxes, const QString& defaultGenre)
{
    Values v;
    auto orElse = [](const QString& text, const char* fallback) {
        return text.isEmpty() ? QString(fallback) : text;
    };
    v[Title] = boxes[Title];
    v[Artist] = boxes[Artist];
    v[Comments] = boxes[Comments];
    v[Year] = boxes[Year].isEmpty() ? QVariant(qlonglong(Current_Year)) : Year_Value(boxes[Year]);
    v[ArtistType] = defaultGenre.isEmpty() ? boxes[ArtistType] : defaultGenre;
    v[Tempo] = orElse(boxes[Tempo], "M-M");
    v[SongEnd] = orElse(boxes[SongEnd], "Fade");
    v[MFGO] = orElse(boxes[MFGO], "Group");
    v[Race] = orElse(boxes[Race], "White");
    for (int f : {Duration, IntroTime, Ovlaptime, PlayTime})
        v[f] = Seconds(boxes[f]);
    v[PathFilename] = boxes[PathFilename];
    v[SongKey] = boxes[SongKey];
    return v;  // no DayPart
}

inline QString Shown_Text(int field, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Double: return Cut(field, QString::number(value.toDouble(), 'g', 15));
    default: return Cut(field, value.toString());
    }
}

inline bool Same_Value(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) <= 1e-9 * std::max(1.0, std::abs(a.toDouble()));
    return a == b;
}

inline QString Describe(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return "NULL";
    case QMetaType::QString: return '"' + value.toString() + '"';
    default: return value.toString();
    }
}

// SQLite's NOCASE: UTF-8 bytes compared with only A-Z folded.
inline std::string Nocase_Key(const QString& title)
{
    std::string key = title.toStdString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

struct Row {
    qlonglong id;
    Values values;
};

inline bool Before(const Row& a, const Row& b)
{
    const std::string ka = Nocase_Key(a.values[Title].toString());
    const std::string kb = Nocase_Key(b.values[Title].toString());
    const bool less = std::lexicographical_compare(
        ka.begin(), ka.end(), kb.begin(), kb.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    if (less)
        return true;
    return ka == kb && a.id < b.id;
}

// A text's characters, a surrogate pair kept whole.
inline QStringList Code_Points(const QString& text)
{
    QStringList points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        points << text.mid(i, n);
        i += n - 1;
    }
    return points;
}

inline bool Starts_With(const QString& title, const QString& text)
{
    return Nocase_Key(title).rfind(Nocase_Key(text), 0) == 0;
}

inline bool Holds(const QString& title, const QString& text)
{
    return Nocase_Key(title).find(Nocase_Key(text)) != std::string::npos;
}

// ---- The model: table Main and what the window holds

struct Model {
    std::vector<Row> rows;  // in (Title, ID) order
    qlonglong nextId = 1;
    bool open = false;
    std::optional<qlonglong> current;  // the record current (before AddNew, while one is pending)
    bool pending = false;              // a new record begun on the data control's set
    Boxes boxes;                       // what each bound box holds
    Boxes shown;                       // what the data control last put into them
    QString defaultGenre;
    QStringList messages;              // the message boxes the step must show

    void Sort() { std::stable_sort(rows.begin(), rows.end(), Before); }

    int Index_Of(qlonglong id) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                return int(i);
        return -1;
    }

    qlonglong Insert(const Values& values)
    {
        rows.push_back({nextId, values});
        Sort();
        return nextId++;
    }

    void Store_Boxes_Into(qlonglong id)
    {
        Values& v = rows[Index_Of(id)].values;
        for (int f = 0; f < Field_Count; ++f)
            v[f] = Stored_From_Box(f, boxes[f]);
        Sort();
    }

    Values Boxes_As_New_Record() const
    {
        Values v;
        for (int f = 0; f < Field_Count; ++f)
            v[f] = Stored_From_Box(f, boxes[f]);
        return v;
    }

    // A record became current (or none): the boxes show it.
    void Show(std::optional<qlonglong> id)
    {
        current = id;
        pending = false;
        for (int f = 0; f < Field_Count; ++f)
            boxes[f] = id ? Shown_Text(f, rows[Index_Of(*id)].values[f]) : QString();
        shown = boxes;
    }

    std::optional<qlonglong> First() const { return rows.empty() ? std::nullopt : std::optional(rows.front().id); }
    std::optional<qlonglong> Last() const { return rows.empty() ? std::nullopt : std::optional(rows.back().id); }

    std::optional<qlonglong> Neighbour(qlonglong id, int step) const
    {
        const int i = Index_Of(id) + step;
        return i >= 0 && i < int(rows.size()) ? std::optional(rows[i].id) : std::nullopt;
    }
};

// ---- The catalogue, read as another program would

inline std::vector<Row> Table_Rows(Sql& sql)
{
    const QList<qlonglong> ids = sql.Ids();
    const QList<Record> records = sql.Records();
    std::vector<Row> rows;
    for (int i = 0; i < records.size() && i < ids.size(); ++i) {
        Row row{ids[i], {}};
        for (int f = 0; f < Field_Count; ++f)
            row.values[f] = records[i][Field_Names[f]];
        rows.push_back(row);
    }
    return rows;
}

}  // namespace catalogue_model
