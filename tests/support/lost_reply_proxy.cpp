/*
 * Relays PostgreSQL traffic between clients and a test server over Unix sockets, on one thread
 * that the constructor starts, and cuts or holds connections as armed. The test thread sets
 * armed_, repliesToLose_, lostRequest_ and stallArmed_ under armed_mutex_. Relay reads them under
 * the same lock and parses the server's bytes into whole messages, so it can decide for each
 * message whether to forward it, hold it or drop the link. Release, Cut_All and the destructor
 * reach the thread through stopPipe_, one order byte each: 'r', 'c', or anything else to end it.
 */
#include "support/lost_reply_proxy.h"

#include <QtEndian>

#include <map>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// libpq's socket name for the default port.
constexpr char Socket_Name[] = "/.s.PGSQL.5432";

sockaddr_un Socket_Address(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // qstrncpy cuts a path too long for sun_path and still ends it with a null, so bind or connect
    // then uses the shortened name.
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    return address;
}

bool Send_All(int socket, const QByteArray& data)
{
    for (qsizetype sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL makes a send to a closed peer fail here instead of raising SIGPIPE; a short
        // send is resumed where it stopped, and false tells the caller to drop the link.
        const ssize_t n = send(socket, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// One client's connection and the server connection made for it. The
// server's messages (a type byte, then a length that counts itself) are read
// whole; while armed they are held until ReadyForQuery ends the reply.
struct Link {
    int client = -1;
    int server = -1;
    QByteArray unread;  // from the server, not yet a whole message
    // Server messages kept from the client while something is armed or stalled; sent whole at
    // ReadyForQuery or on Release, or thrown away when the link is cut.
    QByteArray held;
    bool cut = false;  // the held reply completes the armed command
    bool stalling = false;  // held from the end of the command to stall on
};

}  // namespace

LostReplyProxy::LostReplyProxy(const QString& serverFolder) : serverSocket_(serverFolder + Socket_Name)
{
    // On any failure here listener_ stays -1 and no thread starts, which Listening() reports.
    if (!folder_.isValid() || pipe(stopPipe_) != 0)
        return;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    // The listener takes libpq's socket name inside the proxy's own folder, so the host= that
    // Through appends leads libpq here rather than to the server.
    const sockaddr_un address = Socket_Address(folder_.path() + Socket_Name);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        if (listener >= 0)
            close(listener);
        return;
    }
    listener_ = listener;
    thread_ = std::thread(&LostReplyProxy::Relay, this);
}

LostReplyProxy::~LostReplyProxy()
{
    // Only a started thread is joined; 'x' is neither 'r' nor 'c', so Relay leaves its loop and
    // closes what is still open.
    if (thread_.joinable()) {
        (void)!write(stopPipe_[1], "x", 1);
        thread_.join();
    }
    for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            close(fd);
}

QString LostReplyProxy::Through(const QString& connection) const
{
    // A later keyword of a connection string wins over an earlier one.
    return connection + QStringLiteral(" host='%1'").arg(folder_.path());
}

void LostReplyProxy::Lose_Reply_To(const QByteArray& command)
{
    std::lock_guard lock(armed_mutex_);
    armed_ = command;
    // Resetting cut_ makes Cut() report only cuts made after this arming.
    cut_ = false;
}

void LostReplyProxy::Lose_Reply_Number(int count)
{
    std::lock_guard lock(armed_mutex_);
    repliesToLose_ = count;
    cut_ = false;
}

void LostReplyProxy::Stall_Reply_To(const QByteArray& command)
{
    std::lock_guard lock(armed_mutex_);
    stallArmed_ = command;
    stalled_ = false;
}

void LostReplyProxy::Release()
{
    (void)!write(stopPipe_[1], "r", 1);
}

void LostReplyProxy::Cut_All()
{
    std::unique_lock lock(cutAllMutex_);
    cutAllPending_ = true;
    (void)!write(stopPipe_[1], "c", 1);
    // Returns only after Relay has dropped every link and cleared cutAllPending_.
    cutAllDone_.wait(lock, [this] { return !cutAllPending_; });
}

void LostReplyProxy::Lose_Request_Holding(const QByteArray& text)
{
    std::lock_guard lock(armed_mutex_);
    lostRequest_ = text;
    cut_ = false;
}

void LostReplyProxy::Relay()
{
    std::map<int, Link> links;  // by client socket
    // A Link reference taken earlier is invalid once its link is erased, so each caller moves on
    // at once.
    const auto drop = [&](int client) {
        close(links[client].client);
        close(links[client].server);
        links.erase(client);
    };
    for (;;) {
        // Rebuilt on every pass because links come and go: index 0 is the stop pipe, 1 the
        // listener, then each link's client and server sockets in pairs.
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [client, link] : links) {
            watched.push_back({link.client, POLLIN, 0});
            watched.push_back({link.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            // If the read fails, order stays 'x' and the thread ends.
            char order = 'x';
            (void)!read(stopPipe_[0], &order, 1);
            if (order == 'r') {
                for (auto& [client, link] : links) {
                    // Only stalling links send their held reply; a client already gone marks its
                    // link cut. Held bytes are cleared on every link.
                    if (link.stalling && !Send_All(link.client, link.held))
                        link.cut = true;
                    link.held.clear();
                    link.stalling = false;
                }
                continue;
            }
            if (order != 'c')
                break;
            while (!links.empty())
                drop(links.begin()->first);
            std::lock_guard lock(cutAllMutex_);
            cutAllPending_ = false;
            cutAllDone_.notify_all();
            continue;
        }
        if (watched[1].revents & POLLIN) {
            const int client = accept(listener_, nullptr, nullptr);
            const int server = socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = Socket_Address(serverSocket_);
            if (client >= 0 && server >= 0 &&
                connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                links[client] = Link{client, server, {}, {}, false};
            } else {
                for (const int fd : {client, server})
                    if (fd >= 0)
                        close(fd);
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            // Pairs start at index 2, so the even index of a pair holds the client socket: for i =
            // 5 it is entry 4.
            const int client = watched[i - (i % 2)].fd;
            // The link may be gone already if its other socket was handled earlier in this pass.
            if (!links.count(client))
                continue;
            Link& link = links[client];
            char buffer[65536];
            const ssize_t n = read(watched[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                drop(client);
                continue;
            }
            if (watched[i].fd == link.client) {
                // Requests pass on as read, not split into messages, so lostRequest_ is found only
                // when it lies within one read.
                const QByteArray request(buffer, n);
                bool lose = false;
                {
                    std::lock_guard lock(armed_mutex_);
                    lose = !lostRequest_.isEmpty() && request.contains(lostRequest_);
                    if (lose)
                        lostRequest_.clear();
                }
                if (lose)
                    cut_ = true;
                if (lose || !Send_All(link.server, request))
                    drop(client);
                continue;
            }
            link.unread.append(buffer, n);
            QByteArray forward;
            bool cutNow = false;
            while (link.unread.size() >= 5) {
                // The length counts itself but not the type byte: a ReadyForQuery with length 5 is
                // 6 bytes in all.
                const qsizetype size = 1 + qFromBigEndian<quint32>(link.unread.constData() + 1);
                if (link.unread.size() < size)
                    break;
                const QByteArray message = link.unread.left(size);
                link.unread.remove(0, size);
                QByteArray armed;
                QByteArray stall;
                bool counting = false;
                {
                    std::lock_guard lock(armed_mutex_);
                    armed = armed_;
                    stall = stallArmed_;
                    counting = repliesToLose_ > 0;
                    // The countdown runs over ReadyForQuery on any link: armed with 2, the first
                    // ends a reply that is still forwarded, and the second marks its link cut.
                    if (counting && message[0] == 'Z' && --repliesToLose_ == 0)
                        link.cut = true;
                    // mid(5) skips the type byte and the length, so a CommandComplete tag such as
                    // INSERT 0 1 matches an armed INSERT.
                    if (message[0] == 'C' && !stall.isEmpty() && message.mid(5).startsWith(stall)) {
                        link.stalling = true;
                        stallArmed_.clear();
                    }
                }
                if (armed.isEmpty() && !counting && link.held.isEmpty() && !link.stalling) {
                    forward += message;
                    continue;
                }
                // Once holding starts, every message is held until ReadyForQuery, so the client
                // never sees part of a reply.
                link.held += message;
                if (message[0] == 'C' && !armed.isEmpty() && message.mid(5).startsWith(armed))
                    link.cut = true;
                // On a stalling link even ReadyForQuery stays held, for Release to send.
                if (message[0] != 'Z' || link.stalling) {
                    if (message[0] == 'Z')
                        stalled_ = true;
                    continue;
                }
                // The held reply is thrown away and the rest of unread is left behind; messages
                // gathered in forward before holding began still go out.
                if (link.cut) {
                    cutNow = true;
                    break;
                }
                forward += link.held;
                link.held.clear();
            }
            if (!forward.isEmpty() && !Send_All(link.client, forward)) {
                drop(client);
                continue;
            }
            if (cutNow) {
                {
                    std::lock_guard lock(armed_mutex_);
                    // Disarming keeps the client's next connection from being cut by the same
                    // command.
                    armed_.clear();
                }
                cut_ = true;
                drop(client);
            }
        }
    }
    for (const auto& [client, link] : links) {
        close(link.client);
        close(link.server);
    }
}
