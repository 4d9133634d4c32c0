#pragma once

class WaveformBar;

// The pixel column of the bar where the suggested end is drawn (amber), or -1
// when none is.
int Suggestion_Column(WaveformBar& bar);
