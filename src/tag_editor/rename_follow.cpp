/*
 * Works out what a rename tells the catalogue's records of a song: the new name always, and new
 * times only when the intro or end mark changed in value, computed by Transfer_Values as a
 * transfer would.
 */
#include "tag_editor/rename_follow.h"

#include "common/numeric_text.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/transfer.h"

namespace {

MarkedName Marks_Of(const QString& fullName)
{
    MarkedName name;
    Parse_Marked_Name(fullName, name);
    return name;
}

}  // namespace

RenamedFile Renamed_File(const QString& oldFile, const QString& newFile, std::optional<double> length)
{
    RenamedFile rename{oldFile, newFile, std::nullopt};
    const MarkedName before = Marks_Of(oldFile);
    const MarkedName after = Marks_Of(newFile);
    if (Time_Value(before.intro) == Time_Value(after.intro) && Time_Value(before.end) == Time_Value(after.end))
        return rename;
    // A zero or negative length counts as unknown, so no play time is sent.
    const bool lengthKnown = length.value_or(0) > 0;
    const TransferValues values =
        Transfer_Values(after.intro, after.end, lengthKnown ? length : std::nullopt, newFile);
    rename.times = FollowedTimes{values.introTime, values.ovlapTime,
                                 lengthKnown ? std::optional(values.playTime) : std::nullopt};
    return rename;
}
