#include "catalogue_tool/catalogue_copy.h"

#include "catalogue_tool/catalogue_record.h"
#include "store/connection_secrets.h"
#include "store/db_error.h"
#include "store/main_transfer.h"
#include "store/pg_connection.h"

#include <QFileInfo>

#include <optional>

namespace {

QString Records(qint64 count)
{
    return QString::number(count) + (count == 1 ? " record" : " records");
}

// Why the catalogue `name` cannot be used, before anything is opened: a
// mistyped connection string must never become a file of that name.
std::optional<QString> Unusable(const QString& name, bool target, Copy_Flags flags)
{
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

}  // namespace

Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, Copy_Flags flags)
{
    const QString from = Shown_Catalogue(source);
    const QString to = Shown_Catalogue(target);
    for (const bool isTarget : {false, true}) {
        if (const auto refusal = Unusable(isTarget ? target : source, isTarget, flags))
            return {2, *refusal + "\nNothing was copied."};
    }
    Checksum sent;
    std::unique_ptr<Main_Transfer> written;
    Main_Transfer::Held held;
    Main_Transfer::Id_Range ids;
    try {
        const std::unique_ptr<Main_Transfer> read = Open_Main_Transfer(source, true, flags.answer_limit_ms);
        written = Open_Main_Transfer(target, false, flags.answer_limit_ms);
        held = written->Begin_Write();
        if (held.records > 0 && !flags.add)
            return {2, QStringLiteral("The catalogue %1 already holds %2; nothing was copied. "
                                      "Add --add to add the records to them.")
                           .arg(to, Records(held.records))};
        read->Read({}, [&](const Record& record) {
            written->Write(record);
            sent.Add(record);
        });
        ids = written->Commit();
    } catch (const DbError& error) {
        if (error.number == ReplyLost)
            return {4, QStringLiteral("%1\nThe copy of %2 from %3 to %4 may or may not be stored: look in %4 "
                                      "before copying again.")
                           .arg(error.message, Records(sent.Count()), from, to)};
        return {1, error.message + "\nNothing was copied; " + to + " is as it was."};
    }

    // Only the records written: others may have been added since the commit.
    Checksum arrived;
    try {
        written->Read(ids, [&](const Record& record) { arrived.Add(record); });
    } catch (const DbError& error) {
        return {3, QStringLiteral("Copied %1 from %2 to %3, but could not read them back: %4\n"
                                  "The copy stays committed.")
                       .arg(Records(sent.Count()), from, to, error.message)};
    }
    const QString counts = QString::number(sent.Count()) + " = " + QString::number(arrived.Count());
    if (sent.Count() == arrived.Count() && sent.Hex() == arrived.Hex())
        return {0, QStringLiteral("Copied %1 from %2 to %3. Counts %4, checksum %5 on both sides.")
                       .arg(Records(sent.Count()), from, to, counts, QString::fromLatin1(sent.Hex()))};
    return {3, QStringLiteral("Copied %1 from %2 to %3, but the copy differs from the source: counts %4, "
                              "checksum %5 in the source and %6 in the copy. The copy stays committed.")
                   .arg(Records(sent.Count()), from, to)
                   .arg(QString::number(sent.Count()) + (sent.Count() == arrived.Count() ? " = " : " != ") +
                            QString::number(arrived.Count()),
                        QString::fromLatin1(sent.Hex()), QString::fromLatin1(arrived.Hex()))};
}
