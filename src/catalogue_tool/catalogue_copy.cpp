/*
 * Carries out one catalogue copy from start to end and turns each way it can end into an exit code
 * and a message. Both names are checked before anything is opened. The source is then read through
 * one Main_Transfer and each record is written to the target's transfer and added to a checksum as
 * it is sent. After the commit, the committed ID range is read back from the target and summed
 * again, and the two counts and hashes decide between exit 0 and exit 3. A refusal before any
 * write gives exit 2, a failure up to the commit gives exit 1, and a lost commit reply gives exit
 * 4.
 */
#include "catalogue_tool/catalogue_copy.h"

#include "catalogue_tool/catalogue_record.h"
#include "catalogue_tool/server_text.h"
#include "store/connection_secrets.h"
#include "store/db_error.h"
#include "store/main_transfer.h"
#include "store/pg_connection.h"

#include <QFileInfo>

#include <optional>

namespace {

// Singular only for exactly one: 0 gives "0 records" and 1 gives "1 record".
QString Records(qint64 count)
{
    return QString::number(count) + (count == 1 ? " record" : " records");
}

// Why the catalogue `name` cannot be used, before anything is opened: a
// mistyped connection string must never become a file of that name.
std::optional<QString> Unusable(const QString& name, bool target, Copy_Flags flags)
{
    // A server name is refused with the message of the DbError from Check_Server_Catalogue. A file
    // name is checked only as a target: a missing file passes when --new-file is set or its name
    // ends in .mdb in any case, so "cat.MDB" is accepted.
    if (Is_Server_Catalogue(name)) {
        try {
            Check_Server_Catalogue(name);
        } catch (const DbError& error) {
            return error.message;
        }
    } else if (target && !flags.new_file && !QFileInfo::exists(name)
               && !name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) {
        return QStringLiteral("The catalogue file %1 does not exist, and a new one is made only under a name "
                              "that ends in .mdb, or with --new-file.")
            .arg(name);
    }
    return std::nullopt;
}

// The records whose text a server cannot hold: the first few named.
struct Refused_Text {
    // Only the first five refused records are named; 8 refusals give five names and "; and 3
    // more".
    static constexpr int Named = 5;
    qint64 count = 0;
    QStringList named;

    void Note(const Record& record, const QString& why)
    {
        // The count rises for every refusal, even past Named, so the total in the message stays
        // exact.
        if (++count <= Named)
            named << QStringLiteral("\"%1\" has %2").arg(Shown_Title(record), why);
    }
    QString Message(const QString& target) const
    {
        return QStringLiteral("%1 cannot hold the text of %2: %3%4. Add --convert-text to read bytes that are "
                              "not UTF-8 as Windows-1252 and leave NUL characters out.")
            .arg(target, Records(count), named.join(QStringLiteral("; ")),
                 count > Named ? QStringLiteral("; and %1 more").arg(count - Named) : QString());
    }
};

// " It refused the record ..." naming the `number`-th record of the source,
// read again, for the target counts it only.
QString Refused_Record_Named(const QString& source, qint64 number, Copy_Flags flags)
{
    QString title;
    try {
        qint64 counted = 0;
        // Reads the whole source again and keeps the title of the record at the 1-based position
        // `number`; the records after it are read but ignored.
        Open_Main_Transfer(source, true, flags.answer_limit_ms)->Read({}, [&](const Record& record) {
            if (++counted == number)
                title = Shown_Title(record);
        });
    } catch (const DbError&) {
        // A failed read drops the naming, so the main error message still goes out alone.
        return {};
    }
    constexpr int Shown = 60;
    // A title over 60 characters is cut: a 75-character title shows its first 60 characters
    // followed by "… (75 characters)".
    if (title.size() > Shown)
        title = title.left(Shown) + QStringLiteral("… (%1 characters)").arg(title.size());
    return QStringLiteral(" It refused the record \"%1\", number %2 in %3.").arg(title).arg(number).arg(Shown_Catalogue(source));
}

}  // namespace

Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, Copy_Flags flags)
{
    const QString from = Shown_Catalogue(source);
    const QString to = Shown_Catalogue(target);
    // The source is checked first, so a bad source is reported even when the target is bad too;
    // the first refusal stops the copy.
    for (const bool isTarget : {false, true}) {
        if (const auto refusal = Unusable(isTarget ? target : source, isTarget, flags))
            return {2, *refusal + "\nNothing was copied."};
    }
    // These are declared outside the try so that the lost-reply message can count what was sent,
    // and the read-back after the commit can use `written` and `ids`.
    Checksum sent;
    std::unique_ptr<Main_Transfer> written;
    Main_Transfer::Held held;
    Main_Transfer::Id_Range ids;
    const bool toServer = Is_Server_Catalogue(target);
    try {
        const std::unique_ptr<Main_Transfer> read = Open_Main_Transfer(source, true, flags.answer_limit_ms);
        written = Open_Main_Transfer(target, false, flags.answer_limit_ms);
        held = written->Begin_Write();
        // With records already present and no --add, the copy stops with exit 2 before any record
        // is written.
        if (held.records > 0 && !flags.add)
            return {2, QStringLiteral("The catalogue %1 already holds %2; nothing was copied. "
                                      "Add --add to add the records to them.")
                           .arg(to, Records(held.records))};
        Refused_Text refused;
        // The record is taken by value, so Convert_Text_For_Server changes only this copy before
        // it is written and summed.
        read->Read({}, [&](Record record) {
            // With --convert-text, every record bound for a server is made fit without a check.
            // Otherwise a refused record is noted and skipped, and the scan goes on so that all
            // refusals are named at once. File targets go through neither step.
            if (toServer && flags.convert_text) {
                Convert_Text_For_Server(record);
            } else if (const auto why = toServer ? Text_A_Server_Refuses(record) : std::nullopt) {
                refused.Note(record, *why);
                return;
            }
            written->Write(record);
            // The record is summed as written, after any conversion, so the read-back compares
            // against the converted text.
            sent.Add(record);
        });
        // Any refusal returns before Commit, so the records written so far are never committed:
        // exit 1.
        if (refused.count > 0)
            return {1, refused.Message(to) + "\nNothing was copied; " + to + " is as it was."};
        ids = written->Commit();
    } catch (const DbError& error) {
        // After a lost reply to the commit, its outcome is unknown, so exit 4 asks the user to
        // look before copying again. `sent` counts the records handed to Write by then.
        if (error.number == ReplyLost)
            return {4, QStringLiteral("%1\nThe copy of %2 from %3 to %4 may or may not be stored: look in %4 "
                                      "before copying again.")
                           .arg(error.message, Records(sent.Count()), from, to)};
        // When the target reports the position of the record it refused, the source is read again
        // to name that record. Without such a number, the message stands alone.
        const QString named = written && written->Refused_Record()
                                  ? Refused_Record_Named(source, *written->Refused_Record(), flags)
                                  : QString();
        return {1, error.message + named + "\nNothing was copied; " + to + " is as it was."};
    }

    // Only the records written: others may have been added since the commit.
    Checksum arrived;
    try {
        written->Read(ids, [&](const Record& record) { arrived.Add(record); });
    } catch (const DbError& error) {
        // A failed read-back cannot undo the commit, so the result is exit 3 with the copy left in
        // place.
        return {3, QStringLiteral("Copied %1 from %2 to %3, but could not read them back: %4\n"
                                  "The copy stays committed.")
                       .arg(Records(sent.Count()), from, to, error.message)};
    }
    const QString counts = QString::number(sent.Count()) + " = " + QString::number(arrived.Count());
    // Both the count and the SHA-256 must match. The hash depends on order, so it matches only
    // when the read-back returns the records in the order they were sent.
    if (sent.Count() == arrived.Count() && sent.Hex() == arrived.Hex())
        return {0, QStringLiteral("Copied %1 from %2 to %3. Counts %4, checksum %5 on both sides.")
                       .arg(Records(sent.Count()), from, to, counts, QString::fromLatin1(sent.Hex()))};
    // Any difference is exit 3. The counts show "!=" when they differ, for example "120 != 119".
    return {3, QStringLiteral("Copied %1 from %2 to %3, but the copy differs from the source: counts %4, "
                              "checksum %5 in the source and %6 in the copy. The copy stays committed.")
                   .arg(Records(sent.Count()), from, to)
                   .arg(QString::number(sent.Count()) + (sent.Count() == arrived.Count() ? " = " : " != ") +
                            QString::number(arrived.Count()),
                        QString::fromLatin1(sent.Hex()), QString::fromLatin1(arrived.Hex()))};
}
