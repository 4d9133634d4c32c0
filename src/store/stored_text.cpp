/*
 * Converts a text field's stored bytes into what is kept, bound, shown and searched. Bytes that
 * decode as UTF-8 become a QString; any other bytes are kept whole as Undecoded_Text, and
 * Text_Bytes gives those same bytes back for binding. For display and search, the one table of the
 * 0x80 to 0x9F letters is used both ways: Shown_Value maps each byte to a letter, and
 * Windows_1252_Bytes maps letters back to bytes. Undecoded_Text_Holds matches against the shown
 * letters with ASCII-only case folding.
 */
#include "store/stored_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined are
// shown as Windows shows them, the control characters of those numbers.
constexpr std::array<char16_t, 32> Windows_1252_High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// Each byte gives the QChar at the same position: bytes below 0x80 and from 0xA0 up give the code
// point of the same number (0xE9 gives U+00E9), and those from 0x80 to 0x9F go through the table.
QString Windows_1252_Text(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(Windows_1252_High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Lowers only A to Z, so É and other non-ASCII letters keep their case on both sides of a match.
QString Ascii_Folded(QString text)
{
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

}  // namespace

QVariant Text_Value(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a wait for more.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // Any invalid or cut-off sequence sets the error; the partly decoded text is then dropped and
    // the bytes are kept unchanged.
    if (decoder.hasError())
        return QVariant::fromValue(Undecoded_Text{bytes.toByteArray()});
    return text;
}

QByteArray Text_Bytes(const QVariant& value)
{
    // An Undecoded_Text goes back as exactly the bytes read, so a bound value equals the stored
    // one; anything else is converted to a string and sent as UTF-8.
    if (value.metaType() == QMetaType::fromType<Undecoded_Text>())
        return value.value<Undecoded_Text>().bytes;
    return value.toString().toUtf8();
}

QVariant Shown_Value(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Undecoded_Text>())
        return Windows_1252_Text(value.value<Undecoded_Text>().bytes);
    return value;
}

std::optional<QByteArray> Windows_1252_Bytes(const QString& text)
{
    QByteArray bytes;
    // Each letter that is kept gives exactly one byte.
    bytes.reserve(text.size());
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t letter = c.unicode();
        // These letters have the same number as their byte; any other letter is looked up in the
        // table, and a letter missing from it ends the search.
        if (letter < 0x80 || (letter >= 0xA0 && letter < 0x100)) {
            bytes += char(letter);
            ascii = ascii && letter < 0x80;
            continue;
        }
        const auto* high = std::find(Windows_1252_High.begin(), Windows_1252_High.end(), letter);
        if (high == Windows_1252_High.end())
            return std::nullopt;
        // A table index is the byte's offset from 0x80, so the entry at index 3 gives byte 0x83.
        bytes += char(0x80 + (high - Windows_1252_High.begin()));
        ascii = false;
    }
    // Empty text counts as all ASCII and also gives no bytes.
    if (ascii)
        return std::nullopt;
    return bytes;
}

bool Undecoded_Text_Holds(const QVariant& value, const QString& text)
{
    if (value.metaType() != QMetaType::fromType<Undecoded_Text>())
        return false;
    // Both sides are folded, so "abc" finds shown text holding "ABC".
    return Ascii_Folded(Windows_1252_Text(value.value<Undecoded_Text>().bytes)).contains(Ascii_Folded(text));
}
