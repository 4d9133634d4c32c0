// Find by title in the catalogue window's data control, on a catalogue of N
// records (argument, default 1000000): each keystroke of typed prefixes, the
// next title holding a common text, a rare one and one found nowhere (the
// worst case: every title is read; the window reads them in slices between
// events, so the longest turn is what a keystroke waits for), beside the sqlite3 tool running the
// same SQL on the same file (its process start taken off).

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "forms/data_control.h"
#include "large_catalogue.h"

namespace {

const QStringList Fields{"Title", "Artist", "Comments", "Year", "ArtistType", "Tempo", "SongEnd", "MFGO",
                         "Race", "Duration", "IntroTime", "Ovlaptime", "PlayTime", "PathFilename", "SongKey",
                         "DayPart"};

double Time_Ms(const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    return timer.nsecsElapsed() / 1e6;
}

QString Sql_Text(const QString& text)
{
    return "'" + QString(text).replace("'", "''") + "'";
}

void Print(const char* what, const std::vector<double>& times, double tool)
{
    const double median = Median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("%-44s median %7.2f ms  max %7.2f ms   sqlite3 %7.2f ms   ratio %5.2f\n", what, median, worst,
                tool, tool > 0 ? median / tool : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    QTemporaryDir folder;
    const QString file = folder.filePath("musiclist.mdb");
    QElapsedTimer made;
    made.start();
    Fill_Catalogue(file, records);
    std::printf("Catalogue of %d records made in %.0f ms (%.1f MB)\n", records, double(made.elapsed()),
                QFileInfo(file).size() / 1e6);

    DataControl control;
    for (const QString& field : Fields)
        control.Bind(field, new QLineEdit(&control));
    control.setDatabaseName(file);
    control.Refresh();
    Recordset& set = control.Recordset();

    // Each keystroke of typing these, from the last record each time.
    std::vector<double> keystrokes;
    for (const QString typed : {"midnight train", "Sweet honey", "zebra crossing", "Love 1"}) {
        set.MoveLast();
        for (int length = 1; length <= typed.size(); ++length) {
            const QString text = typed.left(length);
            keystrokes.push_back(Time_Ms([&] {
                control.Find([&](const Recordset& s) { return s.Find_Title_Start(text); });
            }));
        }
    }
    const QString prefixSql = "SELECT ID FROM (SELECT ID, Title FROM Main WHERE Title >= 'midnight t' ORDER BY "
                              "Title, ID LIMIT 1) WHERE substr(Title, 1, length('midnight t')) = 'midnight t' "
                              "COLLATE NOCASE;";
    Print("Typing: first title beginning with the text", keystrokes, Tool_Each_Ms(file, prefixSql, 200));

    // Enter as the window does it: with the index of title pieces (texts of
    // three letters or more), 5,000 titles in order, then the index for the
    // rest; else slices of 25,000 titles, one or two a turn of the event loop.
    // The turn is what a keystroke waits for.
    constexpr int Slice_Rows = 25000;
    constexpr int Rows_Before_Pieces = 5000;
    auto holding = [&](const QString& text, int presses, std::vector<double>& turns) {
        set.MoveFirst();
        std::vector<double> wholes;
        for (int i = 0; i < presses; ++i) {
            double whole = 0;
            std::optional<bool> pieces;  // asked once a search, in its first turn
            const auto start = set.Search_Key();
            std::optional<RecordKey> after = start;
            bool wrapped = !start;
            for (;;) {
                Recordset::TitleScan scan;
                const double turn = Time_Ms([&] {
                    if (!pieces)
                        pieces = set.Title_Pieces_Serve(text);
                    auto slice = [&](const std::optional<RecordKey>& from, const std::optional<RecordKey>& through) {
                        auto part = set.Scan_Titles_Holding(text, from, through,
                                                            *pieces ? Rows_Before_Pieces : Slice_Rows);
                        if (*pieces && !part.found && part.next)
                            part = {set.Find_Title_Holding(text, part.next, through), std::nullopt};
                        return part;
                    };
                    scan = slice(after, wrapped ? start : std::nullopt);
                    if (!scan.found && !scan.next && !wrapped) {
                        wrapped = true;
                        scan = slice(std::nullopt, start);
                    }
                    if (scan.found) {
                        const QByteArray found = *scan.found;
                        control.Find([&](const Recordset&) { return found; });
                    }
                });
                turns.push_back(turn);
                whole += turn;
                if (scan.found || !scan.next)
                    break;
                after = scan.next;
            }
            wholes.push_back(whole);
        }
        return wholes;
    };
    // The tool reads every title for a short text, and asks the index of
    // title pieces for a longer one (these texts' pieces need no quoting).
    auto holdingSql = [&](const QString& text) {
        const QString like = " Title LIKE " + Sql_Text("%" + text + "%") + " ESCAPE '\\' ";
        if (text.size() < 3)
            return "SELECT ID FROM Main WHERE (Title, ID) > ('', 0) AND" + like + "ORDER BY Title, ID LIMIT 1;";
        QStringList pieces;
        for (int at = 0; at + 3 <= text.size(); at += 3)
            pieces << '"' + text.mid(at, 3) + '"';
        if (text.size() % 3 != 0)
            pieces << '"' + text.right(3) + '"';
        return "SELECT ID FROM Main WHERE ID IN (SELECT rowid FROM TitleText WHERE TitleText MATCH " +
               Sql_Text(pieces.join(" AND ")) + ") AND" + like + "AND (Title, ID) > ('', 0) ORDER BY Title, ID LIMIT 1;";
    };
    std::vector<double> turns;
    Print("Enter: next title holding \"LOVE\" (common)", holding("LOVE", 50, turns),
          Tool_Each_Ms(file, holdingSql("LOVE"), 50));
    Print("Enter: next title holding \"12345\" (rare)", holding("12345", 15, turns),
          Tool_Each_Ms(file, holdingSql("12345"), 10));
    Print("Enter: \"zzqx\", held nowhere", holding("zzqx", 9, turns), Tool_Each_Ms(file, holdingSql("zzqx"), 5));
    Print("Enter: \"love love love\" (common pieces)", holding("love love love", 9, turns),
          Tool_Each_Ms(file, holdingSql("love love love"), 5));
    Print("Enter: \"qx\", too short for the index", holding("qx", 5, turns), Tool_Each_Ms(file, holdingSql("qx"), 5));
    Print("  one turn of the event loop during these", turns, 0);
    return 0;
}
