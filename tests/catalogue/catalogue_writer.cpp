// Another copy of the program's catalogue window, run as its own process by
// the kill and two-copies tests. It drives the window's commands and reports
// on standard output, one line each, written unbuffered so a line printed is
// a line the test reads even when the process is killed right after:
//   READY                       the window is open on the catalogue
//   BEGIN <kind> <title>\t<artist>   a command is about to store that record
//   DONE                        the command returned: the record is stored
//   MSG <text>                  a message box the window showed
//   ALL ADDED                   (copy) all its records are added
//   SEEN <title>                (copy) a record, in the window's order
//   END                         (copy) all records were listed
//
// writer <folder> stream <run>      Adds, Updates and transferred records until killed
// writer <folder> copy <prefix> <n> n Adds with moves between them; then, on a
//                                   line of input, Refresh and list every record
#include "forms/data_control.h"
#include "forms/message_box.h"
#include "store/recordset.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/frm_music_db.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void Say(const QString& line)
{
    const QByteArray bytes = (line + '\n').toUtf8();
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
}

void Bar(frmMusicDB* window, const char* name)
{
    for (QPushButton* button : window->datPrimaryRS->findChildren<QPushButton*>())
        if (button->accessibleName() == name)
            button->click();
}

void Add(frmMusicDB* window, const QString& title, const QString& artist)
{
    window->txtFields[0]->setText(title);
    window->txtFields[1]->setText(artist);
    Say("BEGIN ADD " + title + '\t' + artist);
    window->cmdAdd->click();
    Say("DONE");
}

// Adds, Updates of the record shown, and new records begun on the data
// control's set and stored by Update, as "Transfer Info" and Update do.
void Stream(frmMusicDB* window, int run)
{
    for (int op = 0;; ++op) {
        const QString title = QString("R%1-%2").arg(run, 3, 10, QChar('0')).arg(op, 6, 10, QChar('0'));
        const QString artist = QString("artist %1-%2").arg(run).arg(op);
        switch (op % 3) {
        case 0:
            Add(window, title, artist);
            break;
        case 1:
            window->txtFields[1]->setText(artist);
            Say("BEGIN UPD " + window->txtFields[0]->text() + '\t' + artist);
            window->cmdUpdate->click();
            Say("DONE");
            break;
        default:
            window->datPrimaryRS->Recordset().AddNew();
            window->txtFields[0]->setText(title);
            window->txtFields[1]->setText(artist);
            Say("BEGIN NEW " + title + '\t' + artist);
            window->cmdUpdate->click();
            Say("DONE");
        }
    }
}

void Copy(frmMusicDB* window, const QString& prefix, int count)
{
    static const char* const moves[] = {"First record", "Previous record", "Next record", "Last record"};
    for (int i = 0; i < count; ++i) {
        Add(window, QString("%1-%2").arg(prefix).arg(i, 4, 10, QChar('0')), prefix);
        // Hold a read position elsewhere while the other copy writes.
        if (i % 3 == 0)
            window->cmdRefresh->click();
        Bar(window, moves[i % 4]);
    }
    Say("ALL ADDED");
    std::string line;
    std::getline(std::cin, line);
    window->cmdRefresh->click();
    Recordset& set = window->datPrimaryRS->Recordset();
    for (set.MoveFirst(); !set.EOF_(); set.MoveNext())
        Say("SEEN " + window->txtFields[0]->text());
    Say("END");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Its settings, the catalogue line among them, are the program's.
    QApplication::setApplicationName(QStringLiteral("Brindle"));
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    Set_Catalogue_Folder(args[1]);
    Set_Message_Answerer([](const MessageShown& shown) {
        Say("MSG " + QString(shown.text).replace('\n', ' '));
        return MessageAnswer::Ok;
    });
    frmMusicDB* window = frmMusicDB::Show_Window();
    Say("READY");
    if (args[2] == "stream")
        Stream(window, args[3].toInt());
    else if (args[2] == "copy" && args.size() >= 5)
        Copy(window, args[3], args[4].toInt());
    else
        return 2;
    return 0;
}
