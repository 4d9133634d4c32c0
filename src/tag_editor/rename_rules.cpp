/*
 * Decides whether a marked name may be written and words each refusal for the operator.
 * Rename_Refusal runs its checks in a fixed order and returns the first fault, empty when the
 * rename may go ahead, and Rename_Failure_Text words a file system error afterwards.
 * Layout_Mark_Texts tells whether a name holds only a title and marks, and both Read_Song_Name and
 * Rename_Refusal lean on it.
 */
#include "tag_editor/rename_rules.h"

#include "common/numeric_text.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

bool Is_Clock_Minutes(const QString& text)
{
    // Matches minutes and seconds such as "3:05" or "3:05.5"; a bare number or "3:" does not
    // match.
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d+(\\.\\d*)?$"));
    return clock.match(text).hasMatch();
}

bool Is_Mark_Text(const QString& text)
{
    return text.isEmpty() || Is_Whole_Number_Text(text);
}

bool Same_Mark(const QString& read, const QString& written)
{
    // One side empty and the other filled is a difference; two filled marks are compared by value,
    // the read one through Numeric_Value and the written one through Time_Value.
    if (written.isEmpty() || read.isEmpty())
        return written.isEmpty() && read.isEmpty();
    return Numeric_Value(read) == Time_Value(written);
}

constexpr int End_Mark_Width = 4;  // characters of the end mark that are read back

// Pressed before the song plays again, either button tries once more with the
// marks the refused rename carried.
const QString Retry = QStringLiteral("then press INTRO or END to try again with the same marks.");

// What a sign of the title would do in a file name; empty for a line break.
struct Title_Sign {
    QString named;
    QString does;
};

// Every sign that a file name cannot keep, named at once, so that one try
// after taking them out is enough; several go one a line, so the tooltip
// stays narrow.
QString Title_Fault(const QString& title)
{
    QList<Title_Sign> signs;
    bool lineBreak = false;
    for (QChar c : title) {
        const QString named = QStringLiteral("\"%1\"").arg(c);
        // Each of the four signs is named once however often it appears, while every control
        // character, a tab among them, only sets the single line-break flag.
        const bool known = std::any_of(signs.begin(), signs.end(), [&](const Title_Sign& s) { return s.named == named; });
        if (c == Intro_Sign && !known)
            signs.append({named, QStringLiteral("marks the intro")});
        else if (c == End_Sign && !known)
            signs.append({named, QStringLiteral("marks the end")});
        else if ((c == u'/' || c == u'\\') && !known)
            signs.append({named, QStringLiteral("separates folders")});
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            lineBreak = true;
    }
    // The line break goes last and has no effect text, so the list shows it by name alone.
    if (lineBreak)
        signs.append({QStringLiteral("a line break"), {}});
    if (signs.isEmpty())
        return {};
    // With one fault the message names it in a sentence: "Song`1" gives "The title may not hold
    // "`": in a file name it marks the intro."
    if (signs.size() == 1 && lineBreak)
        return QStringLiteral("The title may not hold a line break. Put the title on one line, ") + Retry;
    if (signs.size() == 1)
        return QStringLiteral("The title may not hold %1: in a file name it %2. Take it out of the title, ")
                   .arg(signs[0].named, signs[0].does)
               + Retry;
    QString fault = QStringLiteral("The title may not hold these, which a file name cannot keep:\n");
    for (const Title_Sign& sign : signs)
        fault += sign.does.isEmpty() ? sign.named + u'\n' : sign.named + QStringLiteral(": it ") + sign.does + u'\n';
    return fault + QStringLiteral("Take them out of the title, ") + Retry;
}

QString Mark_Fault(const QString& mark, const QString& what)
{
    if (Is_Mark_Text(mark))
        return {};
    return QStringLiteral("The %1 \"%2\" is not a number of seconds. Put the seconds in its box, "
                          "then press INTRO or END to try again.")
        .arg(what, mark);
}

}  // namespace

QString Mark_For_Name(const QString& markText)
{
    // Text not of minutes and seconds is returned as typed; clock text becomes its Time_Value
    // rounded to tenths, written by Number_Text.
    if (!Is_Clock_Minutes(markText))
        return markText;
    return Number_Text(std::round(Time_Value(markText) * 10) / 10);
}

QString End_Mark_For_Name(const QString& markText)
{
    const QString mark = Mark_For_Name(markText);
    // Only a mark over four characters that Is_Whole_Number_Text accepts is rewritten, as the
    // Time_Value rounded to whole seconds; if that still exceeds four characters the longer mark
    // is kept and Rename_Refusal reports it.
    if (mark.size() <= End_Mark_Width || !Is_Whole_Number_Text(mark))
        return mark;
    const QString whole = Number_Text(std::round(Time_Value(markText)));
    return whole.size() <= End_Mark_Width ? whole : mark;
}

namespace {

// The texts after the two signs of a name of the layout (empty where a sign is
// missing or nothing follows it); none for a name outside the layout.
struct Mark_Texts {
    QString intro;
    QString end;
};

std::optional<Mark_Texts> Layout_Mark_Texts(const QString& fullName)
{
    const QString own = fullName.mid(Last_Separator(fullName) + 1);
    const QString extension = Extension_Of(fullName);
    // The stem length is negative when the own name is shorter than the extension: "/a/b" has own
    // name "b" but Extension_Of gives "/a/b".
    const qsizetype stemLength = own.size() - extension.size();
    // A sign inside the extension ("Song.mp3~") would be read as a mark.
    if (stemLength < 0 || extension.contains(Intro_Sign) || extension.contains(End_Sign))
        return std::nullopt;
    const QString stem = own.left(stemLength);
    // At most one of each sign, intro before end, so "Song`12~180" gives intro "12" and end "180".
    if (stem.count(Intro_Sign) > 1 || stem.count(End_Sign) > 1)
        return std::nullopt;
    const qsizetype intro = stem.indexOf(Intro_Sign);
    const qsizetype end = stem.indexOf(End_Sign);
    if (intro >= 0 && end >= 0 && intro > end)
        return std::nullopt;
    Mark_Texts texts;
    if (intro >= 0)
        texts.intro = stem.mid(intro + 1, (end < 0 ? stem.size() : end) - intro - 1);
    if (end >= 0)
        texts.end = stem.mid(end + 1);
    // The end text must fit End_Mark_Width because Parse_Marked_Name reads back only four
    // characters after the tilde.
    if (!Is_Mark_Text(texts.intro) || !Is_Mark_Text(texts.end) || texts.end.size() > End_Mark_Width)
        return std::nullopt;
    return texts;
}

}  // namespace

bool Is_Layout_Name(const QString& fullName)
{
    return Layout_Mark_Texts(fullName).has_value();
}

void Read_Song_Name(const QString& fullName, MarkedName& name)
{
    Parse_Marked_Name(fullName, name);
    const std::optional<Mark_Texts> texts = Layout_Mark_Texts(fullName);
    // Outside the layout the marks Parse_Marked_Name found are dropped and the whole own name less
    // its extension becomes the title, so any signs stay in the title.
    if (!texts) {
        name.intro.clear();
        name.end.clear();
        const qsizetype separator = Last_Separator(fullName);
        if (separator >= 0) {
            const QString own = fullName.mid(separator + 1);
            name.title = own.left(std::max<qsizetype>(0, own.size() - name.extension.size()));
        }
        return;
    }
    // A sign followed by no number marks nothing.
    if (texts->intro.isEmpty())
        name.intro.clear();
    if (texts->end.isEmpty())
        name.end.clear();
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
    // A current name with no separator, or in a folder other than the written one, is refused
    // before any other check.
    if (separator < 0 || currentFullName.left(separator + 1) != written.folder)
        return QStringLiteral("The song is no longer in the player. Double-click it in the file list, "
                              "then mark it again.");
    if (QString fault = Title_Fault(written.title); !fault.isEmpty())
        return fault;
    // A title read from a name outside the layout may still carry the rest of that name, so unless
    // the operator typed the title the rename waits for one.
    if (!titleTyped && !Is_Layout_Name(currentFullName))
        return QStringLiteral("This file's name holds more than a title and marks, so the title cannot "
                              "be told apart. Click into the title box, type the title, ")
               + Retry;
    if (QString fault = Mark_Fault(written.intro, QStringLiteral("intro mark"));
        !fault.isEmpty())
        return fault;
    if (QString fault = Mark_Fault(written.end, QStringLiteral("end mark"));
        !fault.isEmpty())
        return fault;
    // An end mark past End_Mark_Width would lose digits when read back, since Parse_Marked_Name
    // takes only four characters after the tilde.
    if (written.end.size() > End_Mark_Width)
        return QStringLiteral("The end mark \"%1\" is too long for a file name: it must be under "
                              "10,000 seconds. Press END nearer the end of the song, then stop it.")
            .arg(written.end);
    const QString composed = Compose_Marked_Name(written);
    // Last, the composed name is parsed again; a rename whose folder, title, extension or marks
    // would read back differently is refused rather than written.
    if (!Reads_Back(composed, written))
        return QStringLiteral("The new name \"%1\" would not keep the title and marks as they are. "
                              "Change the title or the marks, ")
                   .arg(composed.mid(Last_Separator(composed) + 1))
               + Retry;
    return {};
}

QString Rename_Failure_Text(int error, const QString& newFullName)
{
    const QString newName = newFullName.mid(Last_Separator(newFullName) + 1);
    // EACCES, EPERM and EROFS share one message; any other error value is shown through strerror
    // in the local encoding.
    switch (error) {
    case EEXIST:
        return QStringLiteral("Another file is already named \"%1\". Move or rename that file, ")
                   .arg(newName)
               + Retry;
    case ENAMETOOLONG:
        return QStringLiteral("The new name \"%1\" is too long for this folder. Shorten the title, ")
                   .arg(newName)
               + Retry;
    case ENOENT:
        return QStringLiteral("The song file or its folder is not there any more. Put it back as it was, ")
               + Retry;
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("The song's folder cannot be written. Once you may write to it, ") + Retry;
    default:
        return QStringLiteral("The file system refused the new name (%1). ")
                   .arg(QString::fromLocal8Bit(std::strerror(error)))
               + QStringLiteral("Press INTRO or END to try again with the same marks.");
    }
}
