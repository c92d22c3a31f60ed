#include "app/InstanceChannel.h"

#include "core/InputWaiter.h"
#include "core/MainLoop.h"
#include "core/Window.h"
#include "platform/InstanceLock.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace tyr {

namespace {

// The key the single-instance lock hashes: the id's UTF-16 units, low byte first.
std::string idKey(const std::u16string& id)
{
    std::string key;
    for (char16_t c : id) {
        key.push_back(static_cast<char>(c & 0xFF));
        key.push_back(static_cast<char>(c >> 8));
    }
    return key;
}

// The socket's folder, open, and the address that names the socket in it.
struct SocketPlace {
    SocketPlace() = default;
    SocketPlace(const SocketPlace&) = delete;
    SocketPlace& operator=(const SocketPlace&) = delete;
    ~SocketPlace()
    {
        if (folder >= 0)
            ::close(folder);
    }
    int folder { -1 };
    std::string name;
    std::string path;
    sockaddr_un address {};
};

bool setAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Opens the instance folder (see InstanceLock::openFolder) and names the id's socket in it: by its
// path where that fits an address; a longer one (a deep home folder) through the open folder's
// descriptor in /proc, which always fits. False, with the reason, when the folder cannot be used.
bool findSocket(const std::u16string& id, bool create, SocketPlace& place, std::string& why)
{
    place.folder = ruvo::platform::InstanceLock::openFolder(create, why);
    if (place.folder < 0)
        return false;
    place.name = ruvo::platform::InstanceLock::fileName(idKey(id), ".sock");
    place.path = ruvo::platform::InstanceLock::folderPath() + "/" + place.name;
    if (setAddress(place.path, place.address)
        || setAddress("/proc/self/fd/" + std::to_string(place.folder) + "/" + place.name, place.address))
        return true;
    why = place.path + ": the socket's path is too long";
    return false;
}

// Waits until the descriptor is ready for the events or the time is up.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & events) != 0;
}

bool readExactly(int fd, void* buffer, size_t n, int timeoutMs)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        if (!waitFor(fd, POLLIN, timeoutMs))
            return false;
        ssize_t got = ::recv(fd, bytes, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeExactly(int fd, const void* buffer, size_t n, int timeoutMs)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (n > 0) {
        if (!waitFor(fd, POLLOUT, timeoutMs))
            return false;
        ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

// A connection being read by the helper thread: its bytes so far and the time its request must be
// complete by.
struct Connection {
    int fd;
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point deadline;
};

uint32_t declaredSize(const std::vector<uint8_t>& bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Reads what the peer has sent so far (without waiting). 1: the request is complete, 0: more is
// to come, -1: the connection is to be dropped (closed by the peer, an error, a refused size).
int readSome(Connection& c)
{
    for (;;) {
        size_t wanted = c.bytes.size() < 4 ? 4 : 4 + size_t(declaredSize(c.bytes));
        if (c.bytes.size() >= 4) {
            uint32_t size = declaredSize(c.bytes);
            if (size > InstanceChannel::kMaxPayload || size % 2 != 0)
                return -1;
            if (c.bytes.size() == wanted)
                return 1;
        }
        size_t have = c.bytes.size();
        c.bytes.resize(wanted);
        ssize_t got = ::recv(c.fd, c.bytes.data() + have, wanted - have, MSG_DONTWAIT);
        c.bytes.resize(have + (got > 0 ? size_t(got) : 0));
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        return -1;
    }
}

std::string errnoText(const std::string& what)
{
    return what + ": " + std::generic_category().message(errno);
}

bool sameUser(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer && peer.uid == ::getuid();
}

}

InstanceChannel::InstanceChannel() = default;

InstanceChannel::~InstanceChannel()
{
    close();
}

std::string InstanceChannel::socketPath(const std::u16string& globalAppId)
{
    std::string dir = ruvo::platform::InstanceLock::folderPath();
    return dir.empty() ? dir : dir + "/" + ruvo::platform::InstanceLock::fileName(idKey(globalAppId), ".sock");
}

bool InstanceChannel::listen(const std::u16string& globalAppId, ruvo::core::MainLoop& loop, Handler handler)
{
    close();
    m_failure.clear();
    SocketPlace place;
    if (!findSocket(globalAppId, true, place, m_failure))
        return false;
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&place.address);
    // The caller holds the instance lock, so a socket file left there belongs to an instance that
    // ended, unless the lock could not be made at all (a file system without locks): a socket that
    // another instance still listens on is left to it.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        m_failure = errnoText("socket");
        return false;
    }
    const bool answered = ::connect(probe, address, sizeof place.address) == 0 || errno == EAGAIN;
    ::close(probe);
    if (answered) {
        m_failure = place.path + ": another instance listens on it";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_failure = errnoText("socket");
        return false;
    }
    ::unlinkat(place.folder, place.name.c_str(), 0);
    mode_t oldMask = ::umask(0077);
    int bound = ::bind(fd, address, sizeof place.address);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd, 8) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_failure = errnoText(place.path);
        ::close(fd);
        if (bound == 0)
            ::unlinkat(place.folder, place.name.c_str(), 0);
        return false;
    }
    m_listenFd = fd;
    m_path = place.path;
    m_handler = std::move(handler);
    m_loop = &loop;
    m_stopping = false;
    m_thread = std::thread([this] { watch(); });
    return true;
}

void InstanceChannel::close()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
        m_thread.join();
    }
    // Requests nobody handled: their senders see the connection close unanswered.
    for (Request& request : m_ready)
        ::close(request.fd);
    m_ready.clear();
    for (int& fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_path.c_str());
    }
    m_path.clear();
    m_loop = nullptr;
}

// The helper thread: accepts connections up to the cap, reads each one without waiting on it, drops
// those whose time is up, and hands complete requests to the main thread.
void InstanceChannel::watch()
{
    using Clock = std::chrono::steady_clock;
    std::vector<Connection> connections;
    auto drop = [&connections](size_t i) {
        ::close(connections[i].fd);
        connections.erase(connections.begin() + ptrdiff_t(i));
    };
    for (;;) {
        Clock::time_point now = Clock::now();
        for (size_t i = connections.size(); i-- > 0;) {
            if (connections[i].deadline <= now)
                drop(i);
        }
        int timeoutMs = -1;
        for (const Connection& c : connections) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
            if (timeoutMs < 0 || left < timeoutMs)
                timeoutMs = int(left);
        }
        const bool accepting = connections.size() < kMaxConnections;
        std::vector<pollfd> fds { { m_wakePipe[0], POLLIN, 0 }, { accepting ? m_listenFd : -1, POLLIN, 0 } };
        for (const Connection& c : connections)
            fds.push_back({ c.fd, POLLIN, 0 });
        int rc = ::poll(fds.data(), fds.size(), timeoutMs);
        if (rc < 0 && errno != EINTR)
            break;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
        }
        if (rc <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        bool handedOver = false;
        // Connections first (their indices are those of the poll list), then new ones.
        for (size_t i = connections.size(); i-- > 0;) {
            if (!fds[i + 2].revents)
                continue;
            int state = readSome(connections[i]);
            if (state < 0) {
                drop(i);
            } else if (state > 0) {
                Connection& c = connections[i];
                Request request { c.fd, std::vector<uint8_t>(c.bytes.begin() + 4, c.bytes.end()) };
                connections.erase(connections.begin() + ptrdiff_t(i));
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ready.push_back(std::move(request));
                handedOver = true;
            }
        }
        while (accepting && (fds[1].revents & POLLIN) && connections.size() < kMaxConnections) {
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (!sameUser(fd)) {
                ::close(fd);
                continue;
            }
            connections.push_back({ fd, {}, Clock::now() + std::chrono::milliseconds(m_requestTimeoutMs) });
        }
        if (handedOver && m_loop)
            m_loop->getInputWaiter().wake();
    }
    for (Connection& c : connections)
        ::close(c.fd);
}

uint32_t InstanceChannel::getWaitTimeMs(ruvo::core::ClockTime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ready.empty() ? ruvo::core::InfiniteWaitMs : 0;
}

bool InstanceChannel::process()
{
    handlePending();
    return true;
}

void InstanceChannel::handlePending()
{
    std::vector<Request> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ready.swap(m_ready);
    }
    for (Request& request : ready) {
        if (m_handler)
            m_handler(request.payload);
        // One byte into an empty socket buffer: sent at once, or the peer is gone.
        uint8_t answer = 1;
        [[maybe_unused]] ssize_t sent = ::send(request.fd, &answer, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(request.fd);
    }
}

bool InstanceChannel::send(const std::u16string& globalAppId, const std::vector<uint8_t>& payload, int timeoutMs)
{
    if (payload.size() > kMaxPayload)
        return false;
    // Only through a folder that no one else could have put the socket in.
    SocketPlace place;
    std::string why;
    if (!findSocket(globalAppId, false, place, why))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&place.address), sizeof place.address) == 0;
    if (ok) {
        uint32_t size = static_cast<uint32_t>(payload.size());
        uint8_t header[4] = { uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24) };
        uint8_t answer = 0;
        ok = writeExactly(fd, header, sizeof header, timeoutMs)
            && (payload.empty() || writeExactly(fd, payload.data(), payload.size(), timeoutMs))
            && readExactly(fd, &answer, 1, timeoutMs);
    }
    ::close(fd);
    return ok;
}

std::vector<uint8_t> makeExternalRequest(const std::u16string& name, const std::u16string& argument)
{
    std::u16string text = name;
    text.push_back(u'\0');
    text += argument;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

void deliverCopyData(const std::shared_ptr<ruvo::core::Window>& window, const std::vector<uint8_t>& payload)
{
    ruvo::core::WindowSdlRaw* raw = window ? ruvo::core::findRawWindow(*window) : nullptr;
    if (!raw || !raw->exists())
        return;
    CopyDataStruct data;
    data.cbData = static_cast<uint32_t>(payload.size());
    data.lpData = payload.data();
    raw->sendMessage(ruvo::core::WM_COPYDATA, 0, reinterpret_cast<int64_t>(&data));
}

bool activateRunningInstance(const std::u16string& globalAppId)
{
    return InstanceChannel::send(globalAppId, makeExternalRequest(u"MainWindow", u"Active"));
}

void sendExternalRequest(const std::u16string& globalAppId, const std::u16string& name, const std::u16string& argument)
{
    InstanceChannel::send(globalAppId, makeExternalRequest(name, argument));
}

}
