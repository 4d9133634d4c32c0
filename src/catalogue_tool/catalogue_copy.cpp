#include "catalogue_tool/catalogue_copy.h"

#include "catalogue_tool/catalogue_record.h"
#include "store/connection_secrets.h"
#include "store/db_error.h"
#include "store/main_transfer.h"

namespace {

QString Records(qint64 count)
{
    return QString::number(count) + (count == 1 ? " record" : " records");
}

}  // namespace

Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, bool add)
{
    const QString from = Shown_Catalogue(source);
    const QString to = Shown_Catalogue(target);
    Checksum sent;
    std::unique_ptr<Main_Transfer> written;
    Main_Transfer::Held held;
    try {
        const std::unique_ptr<Main_Transfer> read = Open_Main_Transfer(source, true);
        written = Open_Main_Transfer(target, false);
        held = written->Begin_Write();
        if (held.records > 0 && !add)
            return {2, QStringLiteral("The catalogue %1 already holds %2; nothing was copied. "
                                      "Add --add to add the records to them.")
                           .arg(to, Records(held.records))};
        read->Read(std::nullopt, [&](const Record& record) {
            written->Write(record);
            sent.Add(record);
        });
        written->Commit();
    } catch (const DbError& error) {
        return {1, error.message + "\nNothing was copied; " + to + " is as it was."};
    }

    Checksum arrived;
    try {
        written->Read(held.last_id, [&](const Record& record) { arrived.Add(record); });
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
