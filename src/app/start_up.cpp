#include "app/start_up.h"

#include <QApplication>
#include <QFont>

void Prepare_Environment()
{
    // Qt's FFmpeg backend crashes here without a sound device; GStreamer does not.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

void Set_Up_Application()
{
    QApplication::setApplicationName(QStringLiteral("Brindle"));
    // The layouts were drawn for an 8 pt system font about as wide as Arial;
    // the desktop's default face is much wider and clips the captions.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
}
