// The path box of a record whose file is gone.
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "store/recordset.h"
#include "catalogue/missing_file.h"

#include <QFile>
#include <QPlainTextEdit>

namespace {

// Adds a folder of real song files to the window fixture. Show makes a title current, and
// Drawn_As_Gone reads the path box's warning state.
class MissingFile : public CatalogueWindowTest {
protected:
    // Holds the files the path fields point at; tests delete and rewrite them to change what the
    // window finds.
    TestFolder songs;

    // Makes the record of that title current, as the bar would.
    void Show(const QString& title)
    {
        // Stops on the first matching title and leaves that record current; running off the end
        // fails the test.
        Recordset& records = window->datPrimaryRS->Recordset();
        for (records.MoveFirst(); !records.EOF_(); records.MoveNext())
            if (records.Field("Title").toString() == title)
                return;
        FAIL() << "no record " << title.toStdString();
    }

    bool Drawn_As_Gone() const
    {
        const QPlainTextEdit* box = window->TxtPathFileName;
        // The colour is the answer returned; a tooltip that disagrees with it fails the test
        // separately.
        const bool coloured = box->palette().color(QPalette::Base) == Missing_File_Colour;
        EXPECT_EQ(coloured, box->toolTip() == Missing_File_Tip) << "colour and tooltip go together";
        return coloured;
    }
};

}  // namespace

TEST_F(MissingFile, ARecordWhoseFileIsGoneIsDrawnInTheWarningColour)
{
    const QString there = songs.write("There.mp3", "tune");
    const QString gone = songs.file("Gone.mp3");
    Make_Catalogue({{{"Title", "A There"}, {"PathFilename", there}},
                    {{"Title", "B Gone"}, {"PathFilename", gone}},
                    {{"Title", "C No Path"}},
                    {{"Title", "D Other Form"}, {"PathFilename", "C:\\Songs\\Old.mp3"}}});
    Open_Window();
    // D holds a path in another system's form that cannot be found here, so it counts as gone. C
    // has no path and is not flagged. A is shown again last so the warning is seen to clear.
    const struct {
        const char* title;
        bool gone;
    } cases[] = {{"A There", false}, {"B Gone", true}, {"C No Path", false}, {"D Other Form", true},
                 {"A There", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Show(c.title);
        EXPECT_EQ(Drawn_As_Gone(), c.gone);
    }
    EXPECT_NE(window->TxtPathFileName->palette().color(QPalette::Base), Missing_File_Colour);
    EXPECT_EQ(window->TxtPathFileName->toolTip(), "");
}

TEST_F(MissingFile, TheFileIsLookedForEachTimeTheRecordIsShown)
{
    const QString song = songs.write("Song.mp3", "tune");
    Make_Catalogue({{{"Title", "Song"}, {"PathFilename", song}}, {{"Title", "Zebra"}}});
    Open_Window();
    Show("Song");
    EXPECT_FALSE(Drawn_As_Gone());

    // The file is removed while Song is current, then the test moves away and back, because the
    // check only runs when a record is shown.
    ASSERT_TRUE(QFile::remove(song));
    Show("Zebra");
    Show("Song");
    EXPECT_TRUE(Drawn_As_Gone());

    songs.write("Song.mp3", "back");
    Show("Song");
    EXPECT_FALSE(Drawn_As_Gone());

    // A new record shows an empty path: nothing is missing.
    ASSERT_TRUE(QFile::remove(song));
    Show("Song");
    window->datPrimaryRS->Recordset().AddNew();
    EXPECT_FALSE(Drawn_As_Gone());
}
