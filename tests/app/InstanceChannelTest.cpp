#include "app/InstanceChannel.h"
#include "core/MainLoop.h"
#include "platform/Utf.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tyr;

namespace {

// This process's id, so that test processes running at once take different channels.
std::u16string processId()
{
    return ruvo::platform::utf8ToUtf16(std::to_string(getpid()));
}

// Runs the sender on its own thread while this thread serves the channel, as the main loop would.
bool exchange(InstanceChannel& channel, const std::function<bool()>& sender)
{
    std::atomic<bool> done { false };
    bool result = false;
    std::thread client([&] {
        result = sender();
        done = true;
    });
    while (!done) {
        channel.handlePending();
        usleep(1000);
    }
    client.join();
    return result;
}

// A raw client that sends a length prefix of its own choosing and then the bytes.
bool sendRaw(const std::string& path, uint32_t declared, const std::vector<uint8_t>& bytes)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    uint8_t header[4] = { uint8_t(declared), uint8_t(declared >> 8), uint8_t(declared >> 16), uint8_t(declared >> 24) };
    ok = ok && send(fd, header, 4, MSG_NOSIGNAL) == 4;
    ok = ok && (bytes.empty() || send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()));
    uint8_t answer = 0;
    ok = ok && recv(fd, &answer, 1, 0) == 1;
    close(fd);
    return ok;
}

}

TEST(InstanceChannel, DeliversRequestsAndRefusesOddOrOversizedPayloads)
{
    const std::u16string id = u"Tyr5Test.Channel." + processId();
    ruvo::core::MainLoop loop;
    InstanceChannel channel;
    std::vector<std::vector<uint8_t>> received;
    ASSERT_TRUE(channel.listen(id, loop, [&received](const std::vector<uint8_t>& payload) { received.push_back(payload); }));
    EXPECT_EQ(channel.path(), InstanceChannel::socketPath(id));
    struct stat info {};
    ASSERT_EQ(stat(channel.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u); // only the owner may connect

    const std::vector<uint8_t> request = makeExternalRequest(u"UserCmdExec", u"ReloadVyr");
    EXPECT_TRUE(exchange(channel, [&] { return InstanceChannel::send(id, request, 2000); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], request);

    const std::string path = channel.path();
    EXPECT_FALSE(exchange(channel, [&] { return sendRaw(path, 3, { 'a', 0, 'b' }); }));
    EXPECT_FALSE(exchange(channel, [&] { return sendRaw(path, InstanceChannel::kMaxPayload + 2, {}); }));
    EXPECT_TRUE(exchange(channel, [&] { return sendRaw(path, InstanceChannel::kMaxPayload, std::vector<uint8_t>(InstanceChannel::kMaxPayload, 'x')); }));
    EXPECT_EQ(received.size(), 2u);

    channel.close();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_FALSE(InstanceChannel::send(id, request, 200));
}

namespace {

// A client connected to the channel that sends only what it is told to.
struct RawClient {
    explicit RawClient(const std::string& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(fd); }
    bool sendBytes(const std::vector<uint8_t>& bytes) { return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // Whether the channel closed the connection (without an answer) within the time.
    bool closedWithin(int ms)
    {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, ms) <= 0)
            return false;
        uint8_t byte;
        return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
    int fd;
    bool connected;
};

int64_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}

// Peers that connect and send nothing, or send their request a byte at a time, never make the
// main loop wait: it handles a good request at once while they hang on, and each of them is
// dropped when its request time is up.
TEST(InstanceChannel, IdleAndSlowPeersDoNotHoldTheMainLoop)
{
    const std::u16string id = u"Tyr5Test.ChannelIdle." + processId();
    ruvo::core::MainLoop loop;
    InstanceChannel channel;
    channel.setRequestTimeoutMs(400);
    std::vector<std::vector<uint8_t>> received;
    ASSERT_TRUE(channel.listen(id, loop, [&received](const std::vector<uint8_t>& payload) { received.push_back(payload); }));

    // More idle peers than the channel serves at once, and one that has begun its request.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (size_t i = 0; i < InstanceChannel::kMaxConnections + 1; ++i) {
        idle.push_back(std::make_unique<RawClient>(channel.path()));
        ASSERT_TRUE(idle.back()->connected);
    }
    RawClient slow(channel.path());
    ASSERT_TRUE(slow.sendBytes({ 8, 0, 0, 0, 'a', 0 }));

    // The main loop's turns stay short while a good request waits behind them.
    const std::vector<uint8_t> request = makeExternalRequest(u"MainWindow", u"Active");
    int64_t longestTurn = 0;
    auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done { false };
    bool sent = false;
    std::thread client([&] {
        sent = InstanceChannel::send(id, request, 5000);
        done = true;
    });
    while (!done) {
        auto turn = std::chrono::steady_clock::now();
        channel.process();
        longestTurn = std::max(longestTurn, millisecondsSince(turn));
        usleep(1000);
    }
    client.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, std::vector<std::vector<uint8_t>> { request });
    EXPECT_LT(longestTurn, 100);
    EXPECT_LT(millisecondsSince(start), 3000);

    // The slow request keeps sending, but its time runs from its connection: it is dropped
    // unanswered, as are the idle peers.
    ASSERT_TRUE(slow.sendBytes({ 'b', 0 }));
    EXPECT_TRUE(slow.closedWithin(2000));
    for (auto& peer : idle)
        EXPECT_TRUE(peer->closedWithin(2000));
    channel.handlePending();
    EXPECT_EQ(received.size(), 1u);
}

namespace {

// A data folder of the test's own (with a long name when asked, so that the socket's path is too
// long for a socket address), and no runtime folder. The variables are put back afterwards.
class PrivateDataFolder {
public:
    explicit PrivateDataFolder(bool longName)
    {
        m_data = m_dir.path() + (longName ? "/" + std::string(100, 'd') : std::string("/data"));
        for (const char* name : { "XDG_RUNTIME_DIR", "XDG_DATA_HOME" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    ~PrivateDataFolder()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    std::string folder() const { return m_data + "/tyr5/instance"; }

private:
    tyr::testsupport::TempDir m_dir;
    std::string m_data;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

}

// The channel lives in the private folder of the user's data folder, a path too long for a socket
// address included: another process hands its request over through it, whatever its session says
// of a runtime folder. A second channel for the id is refused while one listens, and a sender uses
// the folder only while no one else may enter it.
TEST(InstanceChannel, AnotherProcessHandsOverThroughThePrivateFolder)
{
    for (bool longName : { false, true }) {
        SCOPED_TRACE(longName ? "long path" : "short path");
        PrivateDataFolder environment(longName);
        const std::u16string id = u"Tyr5Test.ChannelFallback." + processId();
        const std::vector<uint8_t> request = makeExternalRequest(u"MainWindow", u"Active");

        // The other process starts first (before this one has threads) and tries until it reaches
        // the channel.
        pid_t child = fork();
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1);
            for (int attempt = 0; attempt < 1000; ++attempt) {
                if (InstanceChannel::send(id, request, 5000))
                    _exit(0);
                usleep(10000);
            }
            _exit(1);
        }
        ASSERT_GT(child, 0);
        ruvo::core::MainLoop loop;
        InstanceChannel channel;
        std::vector<std::vector<uint8_t>> received;
        const bool listening = channel.listen(id, loop, [&received](const std::vector<uint8_t>& payload) {
            received.push_back(payload);
        });
        EXPECT_TRUE(listening) << channel.failure();
        int status = -1;
        auto start = std::chrono::steady_clock::now();
        while (waitpid(child, &status, WNOHANG) == 0) {
            channel.handlePending();
            usleep(1000);
            if (millisecondsSince(start) > 30000)
                kill(child, SIGKILL);
        }
        ASSERT_TRUE(listening);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(received, std::vector<std::vector<uint8_t>> { request });

        EXPECT_EQ(channel.path().rfind(environment.folder() + "/tyr5-", 0), 0u) << channel.path();
        EXPECT_EQ(channel.path(), InstanceChannel::socketPath(id));
        if (longName) {
            EXPECT_GE(channel.path().size(), sizeof(sockaddr_un::sun_path));
        }
        struct stat info {};
        ASSERT_EQ(lstat(environment.folder().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode, S_IFDIR | 0700);
        ASSERT_EQ(lstat(channel.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);

        InstanceChannel second;
        EXPECT_FALSE(second.listen(id, loop, [](const std::vector<uint8_t>&) {}));
        EXPECT_NE(second.failure().find("another instance listens"), std::string::npos) << second.failure();
        EXPECT_TRUE(exchange(channel, [&] { return InstanceChannel::send(id, request, 2000); }));

        ASSERT_EQ(chmod(environment.folder().c_str(), 0711), 0);
        EXPECT_FALSE(exchange(channel, [&] { return InstanceChannel::send(id, request, 2000); }));
        ASSERT_EQ(chmod(environment.folder().c_str(), 0700), 0);
        EXPECT_EQ(received.size(), 2u);

        const std::string path = channel.path();
        channel.close();
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}
