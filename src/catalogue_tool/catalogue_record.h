#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <array>
#include <stdexcept>

// The copied fields of table Main, in the order both schemas list them; the
// ID is not copied, the target gives its own.
inline constexpr std::array<const char*, 16> Field_Names = {
    "Title", "Artist",   "Comments",  "Year",      "ArtistType", "Tempo",        "SongEnd", "MFGO",
    "Race",  "Duration", "IntroTime", "Ovlaptime", "PlayTime",   "PathFilename", "SongKey", "DayPart"};

// The names joined for SQL: "Title, Artist, ...".
QByteArray Field_List();

// Duration, IntroTime, Ovlaptime and PlayTime are numbers on both engines;
// every other field is text on the server.
constexpr bool Is_Number_Field(int field) { return field >= 9 && field <= 12; }

// A value as both engines hold it: a number field's is a double, any other
// field's a text (a file's numeric Year as the text the server keeps).
struct Field {
    enum Kind { Null, Text, Number } kind = Null;
    QByteArray text;
    double number = 0;
};
using Record = std::array<Field, Field_Names.size()>;

// A failure, with the message to show.
struct Copy_Error : std::runtime_error {
    explicit Copy_Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The shortest text that reads back as the same double.
QByteArray Number_Text(double value);

// SHA-256 over the records in order: a kind tag and the bytes of every field,
// so records read from either engine hash alike when their values are equal.
class Checksum {
public:
    void Add(const Record& record);
    qint64 Count() const { return count_; }
    QByteArray Hex() const { return hash_.result().toHex(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 count_ = 0;
};
