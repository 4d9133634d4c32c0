#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ServerWait;

// One server of a connection string's list ("host=a,b port=5432,5433"): a
// host name, an address or a socket folder, with its address and port when
// the string gives them.
struct Server_Host {
    QByteArray host;
    QByteArray hostaddr;
    QByteArray port;
};

// Every server the string names, in order; one with nothing set when it
// names none (libpq's defaults then apply). Empty for a string libpq cannot read.
QList<Server_Host> Server_Hosts(const QString& connectionString);

// Whether `host` is a name to look up: not a socket folder, not an address.
bool Needs_Lookup(const QByteArray& host);

// The first address of the name `host`, looked up on a thread of its own so
// that a name server that never answers holds nothing up past `wait`; none,
// with the reason in `failure`, when it is not found or not in time.
std::optional<QByteArray> Look_Up_Within(const QByteArray& host, ServerWait& wait, QString& failure);
