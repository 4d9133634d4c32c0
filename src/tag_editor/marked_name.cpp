/*
 * Splits a sound file's full name into folder, title, intro and end marks and extension, and
 * composes one back from those parts, with the intro after a backtick and the end after a tilde,
 * both before the extension. Parse_Marked_Name and Catalogue_Title both find parts through
 * Last_Separator and Extension_Of, so changing how the extension is found moves titles and marks
 * for both.
 */
#include "tag_editor/marked_name.h"

#include "common/numeric_text.h"

qsizetype Last_Separator(const QString& text)
{
    return std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
}

QString Extension_Of(const QString& fullName)
{
    // Only the own name is searched for a dot, so "C:/a.b/Song.mpeg" gives ".mpeg", while a name
    // with no dot falls back to its last four characters.
    const QString own = fullName.mid(Last_Separator(fullName) + 1);
    const qsizetype dot = own.lastIndexOf(u'.');
    if (dot >= 0 && own.size() - dot != 4)
        return own.mid(dot);
    return fullName.right(4);
}

QString Compose_Marked_Name(const MarkedName& name)
{
    QString full = name.folder + name.title;
    if (!name.intro.isEmpty())
        full += Intro_Sign + name.intro;
    if (!name.end.isEmpty())
        full += End_Sign + name.end;
    return full + name.extension;
}

void Parse_Marked_Name(const QString& fullName, MarkedName& name)
{
    name.intro.clear();
    name.end.clear();
    name.extension = Extension_Of(fullName);
    const qsizetype extensionLength = name.extension.size();

    const QString withoutExtension = fullName.left(fullName.size() - extensionLength);
    const qsizetype folderEnd = Last_Separator(withoutExtension);
    if (folderEnd >= 0)
        name.folder = withoutExtension.left(folderEnd + 1);

    const QString own = fullName.mid(Last_Separator(fullName) + 1);
    QString stem = own;
    // For "C:/m/Song`12~180.mp3" the stem is "Song`12", Numeric_Text gets the four characters
    // "180." after the tilde, the intro comes from "12" and the title is "Song".
    const qsizetype endSign = own.indexOf(End_Sign);
    if (endSign >= 0) {
        stem = own.left(endSign);
        name.end = Numeric_Text(own.mid(endSign + 1, 4));
    }
    const qsizetype introInStem = stem.indexOf(Intro_Sign);
    if (own.contains(Intro_Sign))
        name.intro = Numeric_Text(introInStem >= 0 ? stem.mid(introInStem + 1) : stem);

    if (Last_Separator(fullName) < 0)
        return;
    if (endSign < 0 && !own.contains(Intro_Sign))
        name.title = own.left(std::max<qsizetype>(0, own.size() - extensionLength));
    else
        name.title = introInStem >= 0 ? stem.left(introInStem) : stem;
}

std::optional<QString> Catalogue_Title(const QString& fullName)
{
    if (fullName.size() < 4)
        return std::nullopt;
    // The head drops the extension, so "C:/m/Song`12~180.mp3" leaves "Song" after cutting at the
    // tilde and then at the backtick.
    const QString head = fullName.left(fullName.size() - Extension_Of(fullName).size());
    const qsizetype separator = Last_Separator(head);
    if (separator < 0)
        return head;
    QString stem = head.mid(separator + 1);
    stem = stem.left(stem.indexOf(End_Sign));  // left(-1) keeps it all
    return stem.left(stem.indexOf(Intro_Sign));
}
