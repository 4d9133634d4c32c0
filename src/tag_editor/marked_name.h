#pragma once

#include <QString>

#include <optional>

// A sound file's full name split into its parts: folder (ending in a
// separator), title, intro and end marks (seconds as text), and extension.
struct MarkedName {
    QString folder;
    QString title;
    QString intro;
    QString end;
    QString extension;

    bool operator==(const MarkedName&) const = default;
};

inline constexpr QChar Intro_Sign = u'`';
inline constexpr QChar End_Sign = u'~';

QString Compose_Marked_Name(const MarkedName& name);

// Reads a freshly opened file's full name into `name`; folder and title only
// change when the full name holds a separator.
void Parse_Marked_Name(const QString& fullName, MarkedName& name);

// The title for a new catalogue record; none for a name under four characters.
std::optional<QString> Catalogue_Title(const QString& fullName);

// Index of the last "/" or "\", -1 when there is none.
qsizetype Last_Separator(const QString& text);

// The last four characters, unless the own name's last dot starts an
// extension of another length (".mpeg", ".mp"), which is then taken whole.
QString Extension_Of(const QString& fullName);
