/*
 * Keeps the program-wide pointer state and maps it onto a single Qt override cursor, so each
 * hourglass set is matched by exactly one restore.
 */
#include "forms/mouse_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int current = Default_Pointer;
}

void Set_Mouse_Pointer(int pointer)
{
    // Any value other than 11 counts as the arrow: 3 becomes 0.
    const int wanted = pointer == Hourglass_Pointer ? Hourglass_Pointer : Default_Pointer;
    if (wanted == current)
        return;
    if (wanted == Hourglass_Pointer)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    current = wanted;
}

int Mouse_Pointer()
{
    return current;
}
