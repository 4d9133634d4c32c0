/*
 * Turns seconds into clock text with tenths: "m:ss.t" from one minute up and plain "s.t" below
 * that, with NaN or infinity shown as 0.0.
 */
#include "tag_editor/clock_text.h"

#include <cmath>

QString Clock_Text(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    long long minutes = static_cast<long long>(std::trunc(seconds / 60));
    long long tenths = std::llround(std::fabs(seconds - 60.0 * minutes) * 10);
    // 59.95 s and up would show as "60.0": carry into the minutes instead.
    if (tenths >= 600 && minutes >= 0) {
        minutes += 1;
        tenths -= 600;
    }
    const QString fraction = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    if (minutes <= 0)
        return (minutes == 0 ? QString() : QString::number(minutes)) + fraction;
    // For example, 125.34 s gives minutes 2 and tenths 53; the fraction "5.3" is padded to "05.3",
    // giving "2:05.3".
    return QString::number(minutes) + u':' + fraction.rightJustified(4, u'0');
}
