#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <optional>

// A text field's value whose bytes are not UTF-8 (a list imported from an old
// code page), kept byte for byte: bound again, it matches what is stored, so
// the record can still be compared, moved past and written.
struct Undecoded_Text {
    QByteArray bytes;
    friend bool operator==(const Undecoded_Text&, const Undecoded_Text&) = default;
};

// A text field's bytes as read: a QString when they are UTF-8 (a leading byte
// order mark kept), else an Undecoded_Text.
QVariant Text_Value(QByteArrayView bytes);

// The bytes to bind for a text value, either kind.
QByteArray Text_Bytes(const QVariant& value);

// How a value is shown: undecoded bytes as Windows-1252, each byte one
// letter, as the old Windows machines that such lists come from showed them
// (0x80 to 0x9F hold ’ – € and the like).
QVariant Shown_Value(const QVariant& value);

// The bytes that Windows-1252 gives `text`, so that a find typed as undecoded
// text is shown matches it; none when they are its UTF-8 too (ASCII) or when
// the text holds a letter that Windows-1252 lacks.
std::optional<QByteArray> Windows_1252_Bytes(const QString& text);

// Whether undecoded text as shown holds `text`, the letters A to Z matching
// either case as LIKE matches them; false for any other value.
bool Undecoded_Text_Holds(const QVariant& value, const QString& text);
