// A picture file of the user's (a photo picked or handed over) as a texture to show.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/result.h"
#include "platform/engine/resources.h"

namespace eng {

// Reads and decodes the PNG or JPEG file at `path` (turned upright by its EXIF
// orientation) into a new texture named after the file. The error says which file and
// why: missing, unreadable, not an image, truncated or corrupt, over the pixel limit.
// Only the file's bytes and one full-size picture are held at a time.
Result<TexturePtr> LoadPictureTexture(const std::string& path);

// Decodes picture files on a thread of its own, so that a large photo (a 48-megapixel
// JPEG takes about a fifth of a second) never holds up a frame. One decode runs at a time
// and the newest request wins: a request or a Cancel while an earlier file decodes makes
// that result be thrown away, so it can never be shown as the newer one, and at most one
// decoded picture waits to be taken.
//
// Results are taken on the logic thread with Take, once per frame. Under the real clock
// Take never waits. Under the engine's fixed clock (headless runs and tests, where frames
// stand for game time, not wall time) Take waits for the decode, so a scripted run sees
// the picture at the first look, every time.
class PictureLoader {
public:
    using Decoder = std::function<Result<TexturePtr>(const std::string& path)>;
    explicit PictureLoader(Decoder decoder = LoadPictureTexture);
    // Waits for a decode in progress (its result is dropped).
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Decodes `path` in the background; an earlier request's result will not be taken.
    void Request(const std::string& path);
    // Forgets the latest request: its result will not be taken.
    void Cancel();
    // A request whose result has not been taken yet.
    bool pending() const;
    // The path of that request ("" when none).
    std::string pendingPath() const;
    // The latest request's result once its decode has finished (then no longer pending).
    std::optional<Result<TexturePtr>> Take();
    // Blocks until the latest request's decode has finished (or there is none).
    void Wait();

private:
    void Loop();
    Decoder decoder_;
    mutable std::mutex mu_;
    std::condition_variable wake_, done_;
    std::thread thread_;
    uint64_t tickets_ = 0;    // tickets handed out
    uint64_t requested_ = 0;  // ticket of the latest request; 0 = none
    uint64_t next_ = 0;       // ticket of the request waiting for the thread; 0 = none
    uint64_t finished_ = 0;   // ticket whose result is in result_
    std::string path_, pendingPath_;
    std::optional<Result<TexturePtr>> result_;
    bool stop_ = false;
};

}  // namespace eng
