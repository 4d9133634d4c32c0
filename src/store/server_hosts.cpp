/*
 * Splits a libpq connection string into its servers and turns host names into addresses without
 * letting a name server that never answers stall the caller. Server_Hosts has libpq parse the
 * string and pairs the comma lists of host, hostaddr and port by position. Needs_Lookup tells
 * which hosts are names. Look_Up_Within starts Look_Up on a detached thread that shares a Lookup
 * with the caller, then waits on its eventfd through ServerWait until the thread reports or the
 * wait's limit passes.
 */
#include "store/server_hosts.h"

#include "store/server_wait.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// The lookup's outcome, shared with its thread, which may outlive the wait.
struct Lookup {
    std::mutex mutex;
    bool done = false;
    std::optional<QByteArray> address;
    QString failure;
    // The thread writes to it once done, so a poll on it wakes the waiting side; nothing reads the
    // counter back, so it stays readable.
    int ready = eventfd(0, EFD_CLOEXEC);
    ~Lookup()
    {
        if (ready >= 0)
            close(ready);
    }
};

void Look_Up(const std::shared_ptr<Lookup>& lookup, const QByteArray& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.constData(), nullptr, &hints, &found);
    std::optional<QByteArray> address;
    char text[NI_MAXHOST] = {};
    // Only the first result is kept, turned into numeric text rather than a name.
    if (error == 0 && getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
        address = QByteArray(text);
    if (found)
        freeaddrinfo(found);
    // The lock is held through the write below, so a waiter woken by it always finds done set.
    const std::lock_guard lock(lookup->mutex);
    lookup->done = true;
    lookup->address = address;
    if (!address)
        lookup->failure = QStringLiteral("the name %1 was not found (%2).")
                              .arg(QString::fromUtf8(host), QString::fromUtf8(gai_strerror(error)));
    const quint64 one = 1;
    (void)!write(lookup->ready, &one, sizeof one);
}

QList<QByteArray> List(const QByteArray& value)
{
    return value.isEmpty() ? QList<QByteArray>{} : value.split(',');
}

}  // namespace

QList<Server_Host> Server_Hosts(const QString& connectionString)
{
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), nullptr);
    if (!options)
        return {};
    QByteArray host, hostaddr, port;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        const QByteArray keyword = option->keyword;
        const QByteArray value = option->val ? QByteArray(option->val) : QByteArray();
        if (keyword == "host")
            host = value;
        else if (keyword == "hostaddr")
            hostaddr = value;
        else if (keyword == "port")
            port = value;
    }
    PQconninfoFree(options);
    if (host.isEmpty() && hostaddr.isEmpty())
        host = qgetenv("PGHOST");
    const QList<QByteArray> hosts = List(host), addresses = List(hostaddr), ports = List(port);
    QList<Server_Host> servers;
    // There is always at least one entry, so an empty string still yields one server with libpq's
    // defaults. Ports pair with hosts by position, except that a single port serves every host:
    // "host=a,b port=5432" gives a:5432 and b:5432. A list entry that is missing comes out empty.
    const qsizetype count = std::max<qsizetype>({1, hosts.size(), addresses.size()});
    for (qsizetype i = 0; i < count; ++i)
        servers.append({hosts.value(i), addresses.value(i), ports.size() == 1 ? ports[0] : ports.value(i)});
    return servers;
}

bool Needs_Lookup(const QByteArray& host)
{
    if (host.isEmpty() || host.startsWith('/') || host.startsWith('@'))
        return false;
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.constData(), address) != 1 && inet_pton(AF_INET6, host.constData(), address) != 1;
}

std::optional<QByteArray> Look_Up_Within(const QByteArray& host, ServerWait& wait, QString& failure)
{
    const auto lookup = std::make_shared<Lookup>();
    std::thread(Look_Up, lookup, host).detach();
    for (;;) {
        {
            const std::lock_guard lock(lookup->mutex);
            if (lookup->done) {
                failure = lookup->failure;
                return lookup->address;
            }
        }
        if (wait.For_Socket(lookup->ready, false) == SocketWait::TimedOut) {
            failure = QStringLiteral("the name server did not answer for %1 in time.").arg(QString::fromUtf8(host));
            return std::nullopt;
        }
    }
}
