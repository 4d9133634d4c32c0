#pragma once

#include <QWidget>

// The windows are laid out in twips: 1440 to the inch, so 15 to a logical pixel
// at 96 dpi. Qt scales logical pixels on high-dpi screens.
constexpr int Twips_To_Pixels(int twips)
{
    return (twips + 7) / 15;
}

inline void Place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(Twips_To_Pixels(left), Twips_To_Pixels(top), Twips_To_Pixels(width),
                        Twips_To_Pixels(height));
}
