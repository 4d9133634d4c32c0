// The catalogue window's finds: a title's start, a text anywhere in a title
// read a slice at a time, and the next record without an artist or a year.
#include "catalogue/frm_music_db.h"

#include "catalogue/find_box.h"
#include "forms/data_control.h"
#include "forms/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

void frmMusicDB::Find_Open()
{
    if (Said_Not_Open())
        return;
    findBox->Open();
}

void frmMusicDB::Find_Start(const QString& text)
{
    ++search_;
    if (text.isEmpty()) {
        findBox->Show_Found(true);
        return;
    }
    findBox->Show_Found(datPrimaryRS->Find([&text](const Recordset& set) { return set.Find_Title_Start(text); }));
}

// From the record after the current one to the last, then from the first up
// to the current one.
void frmMusicDB::Find_Next(const QString& text)
{
    if (text.isEmpty() || !datPrimaryRS->IsOpen())
        return;
    searchText_ = text;
    try {
        searchByPieces_ = datPrimaryRS->Recordset().Title_Pieces_Serve(text);
    } catch (const DbError&) {
        searchByPieces_ = false;
    }
    searchStart_ = datPrimaryRS->Recordset().Search_Key();
    searchAfter_ = searchStart_;
    searchWrapped_ = !searchStart_;
    Find_Slice(++search_);
}

// A turn reads few enough titles (at most two slices, at the wrap) to keep
// the window answering keys. When the index of title pieces serves, the
// titles next in order come first: a common text is among them, and the
// index would list every title holding it; a rare one then comes from the
// index at once.
void frmMusicDB::Find_Slice(int search)
{
    constexpr int Slice_Rows = 25000;
    constexpr int Rows_Before_Pieces = 5000;
    if (search != search_ || !datPrimaryRS->IsOpen())
        return;
    try {
        const Recordset& set = datPrimaryRS->Recordset();
        const bool pieces = searchByPieces_;
        const auto through = searchWrapped_ ? searchStart_ : std::nullopt;
        auto scan = set.Scan_Titles_Holding(searchText_, searchAfter_, through,
                                            pieces ? Rows_Before_Pieces : Slice_Rows);
        if (pieces && !scan.found && scan.next)
            scan = {set.Find_Title_Holding(searchText_, scan.next, through), std::nullopt};
        if (scan.found) {
            const QByteArray found = *scan.found;
            findBox->Show_Found(datPrimaryRS->Find([&found](const Recordset&) { return found; }));
            return;
        }
        if (!scan.next && searchWrapped_) {
            findBox->Show_Found(false);
            return;
        }
        if (!scan.next) {  // past the last record: on from the first in this turn
            searchWrapped_ = true;
            searchAfter_.reset();
            Find_Slice(search);
            return;
        }
        searchAfter_ = scan.next;
        QTimer::singleShot(0, this, [this, search] { Find_Slice(search); });
    } catch (const DbError& error) {
        findBox->Show_Found(false);
        Show_Message(this, "The find stopped: the catalogue could not be read.\n" + error.message);
    }
}

// The box that lacks its value takes the focus, so the operator types it and
// the next F2 stores it as it moves on.
void frmMusicDB::Find_Missing(Missing what)
{
    ++search_;
    if (Said_Not_Open())
        return;
    if (!findBox->isVisible()) {
        findBox->show();
        findBox->raise();
    }
    leftShown_ = what;
    const bool found = datPrimaryRS->Find([what](const Recordset& set) { return set.Find_Missing(what); });
    long long left = -1;
    try {
        left = datPrimaryRS->Recordset().Count_Missing(what);
    } catch (const DbError&) {
    }
    findBox->Show_Left(left);
    if (found) {
        QWidget* box = what == Missing::Artist ? static_cast<QWidget*>(txtFields[1]) : CboYear;
        box->setFocus();
    }
}
