#include "app/InstanceChannel.h"
#include "core/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tyr;

namespace {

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
    const std::u16string id = u"Tyr5Test.Channel." + std::u16string(1, char16_t(u'0' + getpid() % 10));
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
