/*
 * Builds the application, its GStreamer-backed player and the tag editor window, with start-up
 * split around the QApplication (environment before, application settings after), then runs the
 * event loop until the window closes.
 */
#include "app/start_up.h"
#include "player/gst_media_player.h"
#include "tag_editor/frm_first.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Prepare_Environment();
    QApplication app(argc, argv);
    Set_Up_Application();
    GstMediaPlayer player;
    FrmFirst window(player);
    window.show();
    return app.exec();
}
