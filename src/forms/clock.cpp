/*
 * A valid fixed day replaces the system date in Today().
 */
#include "forms/clock.h"

namespace {
QDate fixedDay;
}

QDate Today()
{
    return fixedDay.isValid() ? fixedDay : QDate::currentDate();
}

void Set_Today(const QDate& day)
{
    fixedDay = day;
}
