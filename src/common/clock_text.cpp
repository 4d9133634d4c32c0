#include "common/clock_text.h"

#include <cmath>

QString Clock_Text(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // Kept in doubles: a whole number of minutes can lie beyond any integer type.
    double minutes = std::trunc(seconds / 60);
    int tenths = static_cast<int>(std::round(std::fabs(std::fmod(seconds, 60.0)) * 10));
    // 59.95 s and up would show as "60.0": carry into the minutes instead.
    if (tenths >= 600 && minutes >= 0) {
        minutes += 1;
        tenths -= 600;
    }
    const QString fraction = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    const QString minuteText = QString::number(minutes, 'f', 0);
    if (minutes <= 0)
        return (minutes == 0 ? QString() : minuteText) + fraction;
    return minuteText + u':' + fraction.rightJustified(4, u'0');
}
