#include "bindings/gst_media_player.h"
#include "tag_editor/frm_first.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv)
{
    // Qt's FFmpeg backend crashes here without a sound device; GStreamer does not.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindle"));
    // The layouts were drawn for an 8 pt system font about as wide as Arial;
    // the desktop's default face is much wider and clips the captions.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    GstMediaPlayer player;
    FrmFirst window(player);
    window.show();
    return app.exec();
}
