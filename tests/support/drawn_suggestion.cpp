/*
 * Renders the bar to an image and returns the column with the most pixels of exactly (255, 160,
 * 0), the leftmost on a tie, or -1 if no pixel matches.
 */
#include "support/drawn_suggestion.h"

#include "player/waveform_bar.h"

#include <QImage>

int Suggestion_Column(WaveformBar& bar)
{
    const QImage image = bar.grab().toImage();
    int best = -1, most = 0;
    for (int x = 0; x < image.width(); ++x) {
        int amber = 0;
        for (int y = 0; y < image.height(); ++y)
            amber += image.pixelColor(x, y) == QColor(255, 160, 0);
        if (amber > most) {
            most = amber;
            best = x;
        }
    }
    return best;
}
