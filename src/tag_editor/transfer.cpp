/*
 * Turns the two marks and the duration into the texts of a new record; the play time is the
 * duration less the end mark, e.g. 215.2653 - 121 = 94.2653, and without a duration it is counted
 * from zero.
 */
#include "tag_editor/transfer.h"

#include "common/numeric_text.h"
#include "tag_editor/marked_name.h"

TransferValues Transfer_Values(const QString& introMark, const QString& endMark,
                               std::optional<double> songDuration, const QString& songFile)
{
    TransferValues values;
    values.introTime = Number_Text(Time_Value(introMark));
    values.ovlapTime = Number_Text(Time_Value(endMark));
    values.duration = songDuration ? Number_Text(*songDuration) : QString();
    values.playTime = Number_Text(songDuration.value_or(0) - Time_Value(endMark));
    values.pathFileName = songFile;
    values.title = Catalogue_Title(songFile);
    return values;
}
