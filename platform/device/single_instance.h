// One running application per data folder, and the hand-over from a later start.
//
// The run that starts first takes an exclusive lock on "velmora.lock" in the data folder
// and keeps it for its whole life; the kernel drops it when the process ends however it
// ends, so the lock of a killed run never blocks the next start. A later start on the
// same folder does not run: it hands what it was asked to show to the running one through
// a FIFO in the data folder ("velmora.handover", readable and writable only by its owner)
// and exits. Every message is one line of at most kMaxHandOverLine bytes, written in one
// piece (the kernel keeps writes of that size whole); the receiver checks each path
// again before anything uses it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/result.h"

namespace eng {

// A path handed over is refused beyond this length (the whole line stays below the
// size the kernel writes to a FIFO in one piece).
constexpr size_t kMaxHandOverPath = 3800;

// The checked form of a picture path from outside: absolute, at most kMaxHandOverPath
// bytes, no control characters, naming an existing regular file (a link is resolved).
Result<std::string> CheckHandedPath(const std::string& path);

class InstanceLock {
public:
    // Takes the data folder's lock. A null value: another run holds it.
    static Result<std::unique_ptr<InstanceLock>> Acquire(const std::string& dataDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Starts receiving hand-overs: `onMessage` runs on a listener thread with a checked
    // path, or "" when a later start only asks to be shown. Refused lines are logged.
    Status Listen(std::function<void(const std::string&)> onMessage);
    // Stops the listener (before whatever `onMessage` reaches goes away).
    void StopListening();

private:
    InstanceLock(std::string dataDir, int fd) : dataDir_(std::move(dataDir)), fd_(fd) {}
    void ListenLoop();
    void HandleLine(const std::string& line);

    std::string dataDir_;
    int fd_ = -1;
    int fifo_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread listener_;
    std::function<void(const std::string&)> onMessage_;
};

// Run by a later start: asks the running one to show `path` ("" = only to come to the
// front). Waits a few seconds for a run that is still starting to listen.
Status HandOver(const std::string& dataDir, const std::string& path);

}  // namespace eng
