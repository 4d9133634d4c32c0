#pragma once

#include <QString>

// How the clocks show a time in seconds: "7.5" under a minute, "1:05.3" from a
// minute on; minutes grow past 59.
QString Clock_Text(double seconds);
