#pragma once

#include "core/MainLoopTimeWaitObject.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::core {
class MainLoop;
class Window;
}

namespace tyr {

// The channel by which a second start of a game hands its request to the running instance, in
// place of the window message the requests were made for: a Unix socket in the folder of the
// single-instance lock (the engine's private folder in the user's data folder: see
// InstanceLock::folderPath), named like the lock by a hash of the global application id. A sender
// uses the folder only when InstanceLock::openFolder accepts it. A request is
// a u32 byte count and the payload (UTF-16LE: request name, NUL, argument); the receiver answers
// one byte once it has handled it, so the sender waits like a synchronous window message.
//
// The running instance accepts only peers of its own user (SO_PEERCRED), payloads of at most
// 64 KiB and an even byte count. A helper thread accepts the connections and reads them without
// blocking, each into its own buffer, at most kMaxConnections at a time (later ones wait in the
// socket's queue); a request not complete within the request time of its connection's accept is
// dropped with its connection, however slowly its bytes come. A complete request wakes the main
// loop, which handles it as a wait object and answers without waiting: the main loop never waits
// on a peer.
class InstanceChannel final : public ruvo::core::MainLoopTimeWaitObject {
public:
    static constexpr uint32_t kMaxPayload = 64 * 1024;
    static constexpr size_t kMaxConnections = 8;
    static constexpr int kDefaultRequestTimeoutMs = 2000;
    // Handles one payload on the main thread.
    using Handler = std::function<void(const std::vector<uint8_t>& payload)>;

    InstanceChannel();
    ~InstanceChannel() override;
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Binds the socket for the id (replacing a stale one: the caller holds the instance lock) and
    // starts waiting on it; false, with the reason in failure(), when there is no folder for it,
    // another instance listens on it or the socket cannot be made.
    bool listen(const std::u16string& globalAppId, ruvo::core::MainLoop& loop, Handler handler);
    void close();
    const std::string& path() const { return m_path; }
    // Why the last listen failed (English, for the log).
    const std::string& failure() const { return m_failure; }
    // The time a connection has for its whole request (tests shorten it); set before listen.
    void setRequestTimeoutMs(int milliseconds) { m_requestTimeoutMs = milliseconds; }

    uint32_t getWaitTimeMs(ruvo::core::ClockTime now) override;
    bool process() override;
    // Handles every complete request that is waiting; for tests without a loop.
    void handlePending();

    // "<instance folder>/tyr5-<hash>.sock"; empty without a folder. A path too long for a socket
    // address is reached through the open folder (/proc/self/fd/<n>/tyr5-<hash>.sock).
    static std::string socketPath(const std::u16string& globalAppId);
    // The sender's side: connects, sends one payload and waits for the answer. False when nothing
    // listens, the folder is refused or the exchange fails.
    static bool send(const std::u16string& globalAppId, const std::vector<uint8_t>& payload, int timeoutMs = 10000);

private:
    // A complete request and the connection that waits for its answer.
    struct Request {
        int fd;
        std::vector<uint8_t> payload;
    };

    void watch();

    std::string m_path;
    std::string m_failure;
    int m_listenFd { -1 };
    int m_wakePipe[2] { -1, -1 };
    int m_requestTimeoutMs { kDefaultRequestTimeoutMs };
    Handler m_handler;
    ruvo::core::MainLoop* m_loop { nullptr };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Request> m_ready;
    bool m_stopping { false };
};

// A request as the payload sent between instances: the name, one NUL, the argument, in UTF-16LE.
std::vector<uint8_t> makeExternalRequest(const std::u16string& name, const std::u16string& argument);

// The window message a request arrives as: WM_COPYDATA with this record in lParam.
struct CopyDataStruct {
    uint64_t dwData { 0 };
    uint32_t cbData { 0 };
    const void* lpData { nullptr };
};

// Sends the payload to the window's raw listeners as WM_COPYDATA and waits for it to be handled.
void deliverCopyData(const std::shared_ptr<ruvo::core::Window>& window, const std::vector<uint8_t>& payload);

// The second instance's part: asks the running instance of the id to bring its main window to the
// front ("MainWindow" "Active"), and sends it a request. Nothing happens when it cannot be reached;
// activateRunningInstance then answers false.
bool activateRunningInstance(const std::u16string& globalAppId);
void sendExternalRequest(const std::u16string& globalAppId, const std::u16string& name, const std::u16string& argument);

}
