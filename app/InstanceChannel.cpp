#include "app/InstanceChannel.h"

#include "core/InputWaiter.h"
#include "core/MainLoop.h"
#include "core/Window.h"
#include "platform/InstanceLock.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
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

// How long the running instance waits for the rest of a request that has begun.
constexpr int kReceiveTimeoutMs = 2000;

}

InstanceChannel::InstanceChannel() = default;

InstanceChannel::~InstanceChannel()
{
    close();
}

std::string InstanceChannel::socketPath(const std::u16string& globalAppId)
{
    std::string path = ruvo::platform::InstanceLock::lockFilePath(idKey(globalAppId));
    const std::string lockSuffix = ".lock";
    if (path.size() < lockSuffix.size())
        return {};
    return path.substr(0, path.size() - lockSuffix.size()) + ".sock";
}

bool InstanceChannel::listen(const std::u16string& globalAppId, ruvo::core::MainLoop& loop, Handler handler)
{
    close();
    std::string path = socketPath(globalAppId);
    sockaddr_un address;
    if (!fillAddress(path, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The caller holds the instance lock, so a socket file left there belongs to a dead instance.
    ::unlink(path.c_str());
    mode_t oldMask = ::umask(0077);
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd, 8) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        if (bound == 0)
            ::unlink(path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_path = std::move(path);
    m_handler = std::move(handler);
    m_loop = &loop;
    m_pending = false;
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
        m_cv.notify_all();
        char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
        m_thread.join();
    }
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

// The helper thread: sleeps until a connection waits, then wakes the main loop and sleeps until
// the main thread has taken it.
void InstanceChannel::watch()
{
    for (;;) {
        pollfd fds[2] = { { m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno != EINTR)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            m_pending = true;
            if (m_loop)
                m_loop->getInputWaiter().wake();
            m_cv.wait(lock, [this] { return !m_pending || m_stopping; });
            if (m_stopping)
                return;
        }
    }
}

uint32_t InstanceChannel::getWaitTimeMs(ruvo::core::ClockTime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending ? 0 : ruvo::core::InfiniteWaitMs;
}

bool InstanceChannel::process()
{
    bool pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending = m_pending;
    }
    if (pending)
        handlePending();
    return true;
}

void InstanceChannel::handlePending()
{
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        serve(fd);
        ::close(fd);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = false;
    }
    m_cv.notify_all();
}

void InstanceChannel::serve(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer || peer.uid != ::getuid())
        return;
    uint8_t header[4];
    if (!readExactly(fd, header, sizeof header, kReceiveTimeoutMs))
        return;
    uint32_t size = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
    if (size > kMaxPayload || size % 2 != 0)
        return;
    std::vector<uint8_t> payload(size);
    if (size > 0 && !readExactly(fd, payload.data(), size, kReceiveTimeoutMs))
        return;
    if (m_handler)
        m_handler(payload);
    uint8_t answer = 1;
    writeExactly(fd, &answer, 1, kReceiveTimeoutMs);
}

bool InstanceChannel::send(const std::u16string& globalAppId, const std::vector<uint8_t>& payload, int timeoutMs)
{
    if (payload.size() > kMaxPayload)
        return false;
    sockaddr_un address;
    if (!fillAddress(socketPath(globalAppId), address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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

void activateRunningInstance(const std::u16string& globalAppId)
{
    InstanceChannel::send(globalAppId, makeExternalRequest(u"MainWindow", u"Active"));
}

void sendExternalRequest(const std::u16string& globalAppId, const std::u16string& name, const std::u16string& argument)
{
    InstanceChannel::send(globalAppId, makeExternalRequest(name, argument));
}

}
