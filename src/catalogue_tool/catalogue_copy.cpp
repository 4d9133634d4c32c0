#include "catalogue_tool/catalogue_copy.h"

#include "catalogue_tool/file_catalogue.h"
#include "catalogue_tool/server_catalogue.h"

#include <QRegularExpression>
#include <QUrl>

#include <libpq-fe.h>
#include <memory>

namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

Options Parse(const QString& name)
{
    char* error = nullptr;
    Options options(PQconninfoParse(name.toUtf8().constData(), &error), &PQconninfoFree);
    PQfreemem(error);
    return options;
}

QString Conninfo_Value(const QString& value)
{
    if (!value.isEmpty() && !value.contains(QRegularExpression(QStringLiteral("[\\s'\\\\]"))))
        return value;
    QString quoted = value;
    quoted.replace('\\', QStringLiteral("\\\\")).replace('\'', QStringLiteral("\\'"));
    return '\'' + quoted + '\'';
}

QString Records(qint64 count)
{
    return QString::number(count) + (count == 1 ? " record" : " records");
}

std::unique_ptr<Catalogue_Side> Open(const QString& name, bool reading)
{
    if (Is_Connection_String(name))
        return std::make_unique<Server_Catalogue>(name, Shown_Name(name), reading);
    return std::make_unique<File_Catalogue>(name, !reading);
}

}  // namespace

bool Is_Connection_String(const QString& name)
{
    if (name.startsWith(QLatin1String("postgresql://")) || name.startsWith(QLatin1String("postgres://")))
        return true;
    const qsizetype equals = name.indexOf('=');
    static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
    return equals > 0 && keyword.match(name.left(equals).trimmed()).hasMatch() && Parse(name);
}

QString Shown_Name(const QString& name)
{
    const Options options = Is_Connection_String(name) ? Parse(name) : Options(nullptr, &PQconninfoFree);
    if (!options)
        return name;
    QStringList pairs;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (option->val && QByteArray(option->keyword) != "password")
            pairs << QString::fromUtf8(option->keyword) + '=' + Conninfo_Value(QString::fromUtf8(option->val));
    }
    return pairs.join(' ');
}

QStringList Passwords_In(const QString& name)
{
    QStringList passwords;
    static const QRegularExpression userInfo(QStringLiteral("^\\s*postgres(?:ql)?://[^@/]*?:([^@/]*)@"));
    static const QRegularExpression keyword(QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|[^\\s&]+)"));
    const QRegularExpressionMatch user = userInfo.match(name);
    if (user.hasMatch())
        passwords << user.captured(1) << QUrl::fromPercentEncoding(user.captured(1).toUtf8());
    for (const QRegularExpressionMatch& match : keyword.globalMatch(name))
        passwords << match.captured(1) << QUrl::fromPercentEncoding(match.captured(1).toUtf8());
    if (const Options options = Parse(name)) {
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
            if (option->val && QByteArray(option->keyword) == "password")
                passwords << QString::fromUtf8(option->val);
        }
    }
    passwords.removeAll(QString());
    passwords.removeDuplicates();
    return passwords;
}

Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, bool add)
{
    const QString from = Shown_Name(source);
    const QString to = Shown_Name(target);
    Checksum sent;
    std::unique_ptr<Catalogue_Side> written;
    Catalogue_Side::Held held;
    try {
        const std::unique_ptr<Catalogue_Side> read = Open(source, true);
        written = Open(target, false);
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
    } catch (const Copy_Error& error) {
        return {1, QString::fromUtf8(error.what()) + "\nNothing was copied; " + to + " is as it was."};
    }

    Checksum arrived;
    try {
        written->Read(held.last_id, [&](const Record& record) { arrived.Add(record); });
    } catch (const Copy_Error& error) {
        return {3, QStringLiteral("Copied %1 from %2 to %3, but could not read them back: %4\n"
                                  "The copy stays committed.")
                       .arg(Records(sent.Count()), from, to, QString::fromUtf8(error.what()))};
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
