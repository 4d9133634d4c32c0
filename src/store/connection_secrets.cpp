#include "store/connection_secrets.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QUrl>
#include <cstring>
#include <memory>

namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

Options Parse(const QString& connectionString)
{
    char* error = nullptr;
    Options options(PQconninfoParse(connectionString.toUtf8().constData(), &error), &PQconninfoFree);
    PQfreemem(error);
    return options;
}

// A URI's user:password@ (up to the last '@': a string libpq cannot read
// may hold anything there), and keyword password=value (quoted or not).
const QRegularExpression& Uri_Password()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\s*postgres(?:ql)?://[^:@/]*):(.*)@"));
    return pattern;
}

const QRegularExpression& Keyword_Password()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\s+)password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|[^\\s&]+)"));
    return pattern;
}

QString Conninfo_Value(QString value)
{
    if (value.isEmpty() || value.contains(u' ') || value.contains(u'\'') || value.contains(u'\\'))
        value = u'\'' + value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
    return value;
}

}  // namespace

bool Is_Server_Catalogue(const QString& catalogue)
{
    if (catalogue.startsWith(QLatin1String("postgresql://")) || catalogue.startsWith(QLatin1String("postgres://")))
        return true;
    // key=value: a plain keyword before the first '='.
    static const QRegularExpression keyword(QStringLiteral("^\\s*[a-z_]+\\s*="));
    if (!keyword.match(catalogue).hasMatch())
        return false;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(catalogue.toUtf8().constData(), &error);
    PQfreemem(error);
    PQconninfoFree(options);
    return options != nullptr;
}

QString Shown_Catalogue(const QString& catalogue)
{
    return Is_Server_Catalogue(catalogue) ? Without_Password(catalogue) : catalogue;
}

QString Without_Password(const QString& connectionString)
{
    const Options options = Parse(connectionString);
    if (!options) {
        QString shown = connectionString;
        shown.replace(Uri_Password(), QStringLiteral("\\1@")).remove(Keyword_Password());
        return shown;
    }
    bool hadPassword = false;
    QStringList kept;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        if (std::strcmp(option->keyword, "password") == 0) {
            hadPassword = true;
            continue;
        }
        kept << QString::fromUtf8(option->keyword) + u'=' + Conninfo_Value(QString::fromUtf8(option->val));
    }
    return hadPassword ? kept.join(u' ') : connectionString;
}

bool Holds_Password(const QString& connectionString)
{
    return Without_Password(connectionString) != connectionString;
}

QStringList Passwords_In(const QString& connectionString)
{
    QStringList passwords;
    auto add = [&](const QString& written) {
        passwords << written << QUrl::fromPercentEncoding(written.toUtf8());
    };
    const QRegularExpressionMatch user = Uri_Password().match(connectionString);
    if (user.hasMatch())
        add(user.captured(2));
    for (const QRegularExpressionMatch& match : Keyword_Password().globalMatch(connectionString))
        add(match.captured(1));
    if (const Options options = Parse(connectionString)) {
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
            if (option->val && std::strcmp(option->keyword, "password") == 0)
                passwords << QString::fromUtf8(option->val);
        }
    }
    passwords.removeAll(QString());
    passwords.removeDuplicates();
    return passwords;
}
