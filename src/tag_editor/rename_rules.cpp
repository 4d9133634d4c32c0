#include "tag_editor/rename_rules.h"

#include "common/numeric_text.h"

#include <QRegularExpression>

#include <cmath>

namespace {

bool Is_Clock_Minutes(const QString& text)
{
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d+(\\.\\d*)?$"));
    return clock.match(text).hasMatch();
}

bool Is_Mark_Text(const QString& text)
{
    return text.isEmpty() || Is_Whole_Number_Text(text);
}

bool Same_Mark(const QString& read, const QString& written)
{
    if (written.isEmpty() || read.isEmpty())
        return written.isEmpty() && read.isEmpty();
    return Numeric_Value(read) == Time_Value(written);
}

QString Title_Fault(const QString& title)
{
    for (QChar c : title) {
        if (c == Intro_Sign || c == End_Sign)
            return QStringLiteral("The title may not hold \"%1\": it marks the intro and the end.").arg(c);
        if (c == u'/' || c == u'\\')
            return QStringLiteral("The title may not hold \"%1\": it separates folders.").arg(c);
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return QStringLiteral("The title may not hold a line break or another control character.");
    }
    return {};
}

}  // namespace

QString Mark_For_Name(const QString& markText)
{
    if (!Is_Clock_Minutes(markText))
        return markText;
    return Number_Text(std::round(Time_Value(markText) * 10) / 10);
}

bool Is_Layout_Name(const QString& fullName)
{
    const QString own = fullName.mid(Last_Separator(fullName) + 1);
    const qsizetype stemLength = own.size() - Extension_Of(fullName).size();
    if (stemLength < 0)
        return false;
    const QString stem = own.left(stemLength);
    if (stem.count(Intro_Sign) > 1 || stem.count(End_Sign) > 1)
        return false;
    const qsizetype intro = stem.indexOf(Intro_Sign);
    const qsizetype end = stem.indexOf(End_Sign);
    if (intro >= 0 && end >= 0 && intro > end)
        return false;
    const QString introText = intro < 0 ? QString() : stem.mid(intro + 1, (end < 0 ? stem.size() : end) - intro - 1);
    const QString endText = end < 0 ? QString() : stem.mid(end + 1);
    return Is_Mark_Text(introText) && Is_Mark_Text(endText) && endText.size() <= 4;
}

bool Reads_Back(const QString& fullName, const MarkedName& written)
{
    MarkedName read;
    Parse_Marked_Name(fullName, read);
    return read.folder == written.folder && read.title == written.title
           && read.extension == written.extension && Same_Mark(read.intro, written.intro)
           && Same_Mark(read.end, written.end);
}

QString Rename_Refusal(const QString& currentFullName, const MarkedName& written, bool titleTyped)
{
    const qsizetype separator = Last_Separator(currentFullName);
    if (separator < 0 || currentFullName.left(separator + 1) != written.folder)
        return QStringLiteral("The player does not hold the loaded song; load it again.");
    if (QString fault = Title_Fault(written.title); !fault.isEmpty())
        return fault;
    if (!titleTyped && !Is_Layout_Name(currentFullName))
        return QStringLiteral("The name holds more than a title and marks; type the title to rename it.");
    const QString composed = Compose_Marked_Name(written);
    if (!Reads_Back(composed, written))
        return QStringLiteral("The new name \"%1\" would not read back as written.")
            .arg(composed.mid(Last_Separator(composed) + 1));
    return {};
}
