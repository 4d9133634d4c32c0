#include "bindings/qt_media_player.h"
#include "tag_editor/frm_first.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Qt's FFmpeg backend crashes here without a sound device; GStreamer does not.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindle"));
    QtMediaPlayer player;
    FrmFirst window(player);
    window.show();
    return app.exec();
}
