#include "store/connection_secrets.h"

#include <libpq-fe.h>

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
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

bool Is_Uri(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^\\s*postgres(?:ql)?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    return prefix.match(text).hasMatch();
}

// A URI's user:password@. A password written without percent-encoding may
// hold '@' or '/', so it runs to the last '@' (libpq stops at the first). A
// user name holds no '[': that begins a host's IPv6 address.
const QRegularExpression& Uri_Password()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\s*postgres(?:ql)?://[^:@/?\\[]*):(.*)@"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// libpq's own keywords, each with whether it is a secret (a password: its
// display character is '*').
const QHash<QString, bool>& Libpq_Keywords()
{
    static const QHash<QString, bool> keywords = [] {
        QHash<QString, bool> all;
        const Options defaults(PQconndefaults(), &PQconninfoFree);
        for (const PQconninfoOption* option = defaults.get(); option && option->keyword; ++option)
            all.insert(QString::fromUtf8(option->keyword), option->dispchar && option->dispchar[0] == '*');
        return all;
    }();
    return keywords;
}

// A keyword that holds a secret: libpq's password or sslpassword, and, in a
// string libpq cannot read, anything spelt like a password ("PASSWORD",
// "passwd", "pwd").
bool Secret_Keyword(const QString& keyword)
{
    static const QRegularExpression passwordLike(QStringLiteral("pass|pw|secret"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const auto known = Libpq_Keywords().constFind(keyword);
    return known != Libpq_Keywords().constEnd() ? known.value() : passwordLike.match(keyword).hasMatch();
}

// What Uri_Password holds, unless it is a host's port and the path after
// it ("studio:5432/db?application_name=a@b").
QString Uri_Password_In(const QString& uri)
{
    static const QRegularExpression port(QStringLiteral("^\\d+[/?]"));
    const QString password = Uri_Password().match(uri).captured(2);
    return port.match(password).hasMatch() ? QString() : password;
}

// A URI's query parameters, and whether one is password=... (libpq decodes
// the name as well as the value).
QStringList Query_Parameters(const QString& uri)
{
    const qsizetype query = uri.indexOf(u'?');
    return query < 0 ? QStringList() : uri.mid(query + 1).split(u'&');
}

bool Is_Password_Parameter(const QString& parameter)
{
    return Secret_Keyword(QUrl::fromPercentEncoding(parameter.section(u'=', 0, 0).toUtf8()));
}

// The pieces of a key=value string: a keyword and its value, quoted (even
// without its closing quote) or not (groups 1 and 2), or a word without '='
// (group 3).
const QRegularExpression& Keyword_Piece()
{
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|\\S*)|('(?:[^'\\\\]|\\\\.)*'?|[^\\s=]+)"));
    return pattern;
}

// The pieces that may hold a secret: the value of a keyword spelt like a
// password, and the words without '=' after it (the rest of a password
// written with a blank and without quotes).
QList<QRegularExpressionMatch> Secret_Pieces(const QString& connectionString)
{
    QList<QRegularExpressionMatch> secrets;
    bool afterSecret = false;
    for (const QRegularExpressionMatch& piece : Keyword_Piece().globalMatch(connectionString)) {
        afterSecret = piece.hasCaptured(3) ? afterSecret : Secret_Keyword(piece.captured(1));
        if (afterSecret)
            secrets << piece;
    }
    return secrets;
}

// A key=value string that libpq cannot read, without its secret pieces.
QString Without_Keyword_Secrets(const QString& connectionString)
{
    const QList<QRegularExpressionMatch> secrets = Secret_Pieces(connectionString);
    if (secrets.isEmpty())
        return connectionString;
    QString shown = connectionString;
    for (auto piece = secrets.rbegin(); piece != secrets.rend(); ++piece)
        shown.remove(piece->capturedStart(), piece->capturedLength());
    return shown.simplified();
}

// The URI as written, without its user's password and password parameters.
QString Without_Uri_Password(QString uri)
{
    if (!Uri_Password_In(uri).isEmpty())
        uri.replace(Uri_Password(), QStringLiteral("\\1@"));
    const qsizetype query = uri.indexOf(u'?');
    if (query < 0)
        return uri;
    QStringList kept = Query_Parameters(uri);
    kept.removeIf(Is_Password_Parameter);
    return uri.left(query) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
}

QString Conninfo_Value(QString value)
{
    if (value.isEmpty() || value.contains(u' ') || value.contains(u'\'') || value.contains(u'\\'))
        value = u'\'' + value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
    return value;
}

bool Is_Password(const PQconninfoOption& option)
{
    return option.val && option.dispchar && option.dispchar[0] == '*';
}

bool Holds_Password_Option(const Options& options)
{
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (Is_Password(*option))
            return true;
    }
    return false;
}

QString Keywords_Without_Password(const Options& options)
{
    QStringList kept;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (option->val && !Is_Password(*option))
            kept << QString::fromUtf8(option->keyword) + u'=' + Conninfo_Value(QString::fromUtf8(option->val));
    }
    return kept.join(u' ');
}

}  // namespace

bool Is_Server_Catalogue(const QString& catalogue)
{
    // key=value: a plain keyword before the first '=', even one that libpq
    // does not know; a file's path never starts so.
    static const QRegularExpression keyword(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    return Is_Uri(catalogue) || keyword.match(catalogue).hasMatch();
}

QString Shown_Catalogue(const QString& catalogue)
{
    return Is_Server_Catalogue(catalogue) ? Without_Password(catalogue) : catalogue;
}

QString Without_Password(const QString& connectionString)
{
    const bool uri = Is_Uri(connectionString);
    const QString written = uri ? Without_Uri_Password(connectionString) : connectionString;
    const Options options = Parse(written);
    if (!options)
        return uri || !Is_Server_Catalogue(written) ? written : Without_Keyword_Secrets(written);
    return Holds_Password_Option(options) ? Keywords_Without_Password(options) : written;
}

bool Holds_Password(const QString& connectionString)
{
    if (const Options options = Parse(connectionString); options && Holds_Password_Option(options))
        return true;
    if (Is_Uri(connectionString))
        return Without_Uri_Password(connectionString) != connectionString;
    return Is_Server_Catalogue(connectionString) && !Secret_Pieces(connectionString).isEmpty();
}

QStringList Passwords_In(const QString& connectionString)
{
    QStringList passwords;
    auto add = [&](const QString& written) {
        passwords << written << QUrl::fromPercentEncoding(written.toUtf8());
    };
    if (Is_Uri(connectionString)) {
        add(Uri_Password_In(connectionString));
        for (const QString& parameter : Query_Parameters(connectionString)) {
            if (Is_Password_Parameter(parameter))
                add(parameter.section(u'=', 1));
        }
    } else if (Is_Server_Catalogue(connectionString)) {
        for (const QRegularExpressionMatch& piece : Secret_Pieces(connectionString)) {
            const QString secret = piece.captured(piece.hasCaptured(3) ? 3 : 2);
            add(secret);
            if (secret.startsWith(u'\''))
                add(secret.mid(1).chopped(secret.size() > 1 && secret.endsWith(u'\'') ? 1 : 0));
        }
    }
    if (const Options options = Parse(connectionString)) {
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
            if (Is_Password(*option))
                passwords << QString::fromUtf8(option->val);
        }
    }
    passwords.removeAll(QString());
    passwords.removeDuplicates();
    // A longer one first: replacing a part first would leave the rest shown.
    std::stable_sort(passwords.begin(), passwords.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return passwords;
}
