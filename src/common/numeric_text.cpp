#include "common/numeric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Length of the number at `from`, 0 when none starts there.
qsizetype Number_Length(const QString& text, qsizetype from)
{
    qsizetype i = from;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };

    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) { ++i; ++digits; }
    if (i < n && text[i] == u'.') {
        ++i;
        while (isDigit(i)) { ++i; ++digits; }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j)) ++j;
            i = j;
        }
    }
    return i - from;
}

// The largest doubles round up past the range at 15 digits and would then read
// back as 0; this is the largest 15-digit number that still reads back.
constexpr double Largest_Number = 1.79769313486231e308;

qsizetype Skip_Blanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    return i;
}

}  // namespace

double Numeric_Value(const QString& text)
{
    const qsizetype start = Skip_Blanks(text);
    const qsizetype length = Number_Length(text, start);
    if (length == 0)
        return 0;
    // from_chars reads "." whatever the desktop's language; it takes no "+".
    std::string digits = text.mid(start, length).toStdString();
    if (digits.front() == '+')
        digits.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;  // beyond a double's range either way
    return std::isfinite(value) ? value : 0;
}

bool Is_Whole_Number_Text(const QString& text)
{
    const qsizetype start = Skip_Blanks(text);
    const qsizetype length = Number_Length(text, start);
    return length > 0 && start + length == text.size();
}

QString Number_Text(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(std::clamp(value, -Largest_Number, Largest_Number), 'g', 15);
}

QString Numeric_Text(const QString& text)
{
    return Number_Text(Numeric_Value(text));
}

double Time_Value(const QString& text)
{
    // Only the clocks' own form counts as minutes: digits, ":", then seconds.
    const qsizetype colon = text.indexOf(u':');
    if (colon > 0 && colon + 1 < text.size() && text[colon + 1].isDigit()) {
        const QString minutes = text.left(colon).trimmed();
        bool wholeMinutes = !minutes.isEmpty();
        for (QChar c : minutes)
            wholeMinutes = wholeMinutes && c >= u'0' && c <= u'9';
        if (wholeMinutes)
            return minutes.toDouble() * 60 + Numeric_Value(text.mid(colon + 1));
    }
    return Numeric_Value(text);
}
