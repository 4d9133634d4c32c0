// Feeds arbitrary text to the marked-name, rename, number and clock functions
// and aborts when one of their promises breaks.
//
// Input: fields separated by NUL bytes. The first is a full name; when six or
// more are given, fields 1-5 are a MarkedName (folder, title, intro, end,
// extension), otherwise the MarkedName is the full name read back.

#include "common/numeric_text.h"
#include "common/clock_text.h"
#include "tag_editor/marked_name.h"
#include "tag_editor/rename_rules.h"
#include "tag_editor/transfer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prints the broken promise and its detail, then aborts so the fuzzer keeps the input as a crash.
void Require(bool holds, const char* promise, const QString& detail)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n  %s\n", promise, detail.toUtf8().constData());
    std::abort();
}

// Brackets every part so empty parts and stray spaces are visible in a report.
QString Show(const MarkedName& m)
{
    return QStringLiteral("folder[%1] title[%2] intro[%3] end[%4] extension[%5]")
        .arg(m.folder, m.title, m.intro, m.end, m.extension);
}

// True when the mark is empty or already in the form Numeric_Text returns, so rewriting it changes
// nothing.
bool Is_Rule_V_Text(const QString& mark)
{
    return mark.isEmpty() || Numeric_Text(mark) == mark;
}

// A dot and exactly three letters: ".wav" passes, while ".mp3" fails because '3' is not a letter.
bool Is_Three_Letter_Extension(const QString& extension)
{
    return extension.size() == 4 && extension[0] == u'.' && extension[1].isLetter()
           && extension[2].isLetter() && extension[3].isLetter();
}

bool Holds_Sign_Or_Separator(const QString& title)
{
    // Both slash directions count as separators.
    for (QChar c : {Intro_Sign, End_Sign, QChar(u'/'), QChar(u'\\')})
        if (title.contains(c))
            return true;
    return false;
}

bool Holds_Control(const QString& title)
{
    for (QChar c : title)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

bool Holds_Line_Break(const QString& title)
{
    // Covers the ASCII breaks plus NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
    for (char16_t c : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
        if (title.contains(QChar(c)))
            return true;
    return false;
}

// The layout's own promise: a well-formed name reads back to its parts.
void Check_Reading_Back(const MarkedName& m)
{
    // Checks only names whose parts meet every condition for reading back. Anything else returns
    // without a check, since such names are not promised to read back.
    if (!m.folder.endsWith(u'/') || Holds_Sign_Or_Separator(m.title) || Holds_Control(m.title)
        || !Is_Three_Letter_Extension(m.extension) || !Is_Rule_V_Text(m.intro)
        || !Is_Rule_V_Text(m.end) || m.end.size() > 4)
        return;
    const QString composed = Compose_Marked_Name(m);
    MarkedName read;
    Parse_Marked_Name(composed, read);
    Require(read == m, "a composed name reads back to its parts",
            Show(m) + QStringLiteral(" read as ") + Show(read));
    Require(Catalogue_Title(composed) == m.title, "the catalogue title of a composed name is its title",
            composed);
}

// A rename that goes ahead must produce a name that reads back, under a clean title.
void Check_Rename(const QString& currentFullName, const MarkedName& written)
{
    // Checks the rename both with and without a typed title. An empty refusal text means the
    // rename is allowed.
    for (bool titleTyped : {false, true}) {
        if (!Rename_Refusal(currentFullName, written, titleTyped).isEmpty())
            continue;
        const QString composed = Compose_Marked_Name(written);
        Require(Reads_Back(composed, written), "an allowed rename reads back", composed);
        Require(!Holds_Sign_Or_Separator(written.title) && !Holds_Line_Break(written.title),
                "an allowed rename has a clean title", Show(written));
    }
}

// An end mark that fits goes in unchanged in value, or rounded by less than half a second.
void Check_End_Mark(const QString& mark)
{
    const QString written = End_Mark_For_Name(mark);
    // Skips marks that are written unchanged and rewritten marks that are not whole numbers.
    if (written == Mark_For_Name(mark) || !Is_Whole_Number_Text(written))
        return;
    Require(written.size() <= 4, "a rewritten end mark fits in four characters", written);
    Require(std::fabs(Numeric_Value(written) - Time_Value(mark)) <= 0.5,
            "a rewritten end mark is the mark rounded", mark + QStringLiteral(" -> ") + written);
}

void Check_Number(double x)
{
    // NaN and the infinities have no promised text.
    if (!std::isfinite(x))
        return;
    const QString text = Number_Text(x);
    Require(Number_Text(Numeric_Value(text)) == text, "a number's text reads back to the same text",
            text);
    // Clock text is checked only for non-negative values.
    if (x < 0)
        return;
    const QString clock = Clock_Text(x);
    // Takes the text after the last colon. A clock ending in ":60" would fail here.
    const QString seconds = clock.mid(clock.lastIndexOf(u':') + 1);
    Require(seconds.toDouble() < 60, "a clock never shows 60 seconds", clock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each NUL byte ends a field. fromUtf8 replaces invalid sequences instead of failing, so every
    // input reaches the checks.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QString> fields;
    for (const QByteArray& field : bytes.split('\0'))
        fields.append(QString::fromUtf8(field));
    const QString& fullName = fields[0];

    MarkedName name;
    if (fields.size() >= 6)
        name = {fields[1], fields[2], fields[3], fields[4], fields[5]};
    else
        Parse_Marked_Name(fullName, name);

    // Starts with parts already set, so Parse_Marked_Name also runs on a MarkedName that is not
    // empty.
    MarkedName kept{QStringLiteral("/kept/"), QStringLiteral("Kept"), {}, {}, {}};
    Parse_Marked_Name(fullName, kept);
    // These results are unused. The calls are here so any crash or sanitizer report on arbitrary
    // text is caught.
    Extension_Of(fullName);
    Is_Layout_Name(fullName);
    Reads_Back(fullName, name);
    Mark_For_Name(fullName);

    Check_Reading_Back(name);
    // The current name joins the MarkedName's folder with whatever follows the last separator of
    // the full name.
    Check_Rename(name.folder + fullName.mid(Last_Separator(fullName) + 1), name);

    for (const QString& field : fields) {
        Is_Whole_Number_Text(field);
        Numeric_Text(field);
        Check_Number(Numeric_Value(field));
        Check_Number(Time_Value(field));
        Check_Number(Time_Value(Mark_For_Name(field)));
        Check_End_Mark(field);
    }
    // The first eight bytes become a raw double, which reaches NaN, infinities and denormals that
    // parsed text might not. memcpy avoids an unaligned read.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        Check_Number(raw);
        Clock_Text(raw);
        Transfer_Values(name.intro, name.end, raw, fullName);
    }
    // QList::value returns an empty string for a missing field, so short inputs still reach this
    // call.
    Transfer_Values(fields.value(3), fields.value(4), std::nullopt, fullName);
    return 0;
}
