#pragma once
// Records the whole screen as an animated GIF while a run goes on: capture() takes one frame of the
// screen as it stands at the run loop's current time.
//
// The frames are encoded on a thread of their own (encoding is about a third of the recording's work), from
// copies, since the screen's buffer is drawn over by the next frame. capture() waits only when the encoder has
// fallen kMostWaiting frames behind, so the memory it holds stays bounded.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/GifWriter.h"
#include "cli/PendingFile.h"

namespace cli {

class AnimationRecorder {
public:
    static constexpr int kFramesPerSecond = 10;
    // Pixels per screen point: small enough for a README, large enough to read the screen.
    static constexpr double kScale = 0.75;
    static constexpr std::size_t kMostWaiting = 4;

    AnimationRecorder(const std::filesystem::path& path, double screenWidth, double screenHeight);
    // A recorder that goes without finishing drops the frames still waiting and its temporary file.
    ~AnimationRecorder();
    AnimationRecorder(const AnimationRecorder&) = delete;
    AnimationRecorder& operator=(const AnimationRecorder&) = delete;

    // Throws std::runtime_error when the screen could not be rendered, and what encoding threw, if it did.
    void capture();
    // Writes the file out under its name; throws std::runtime_error when that failed. Until then the
    // frames go to a temporary file, removed if the recorder goes without finishing.
    void finish();

private:
    using Pixels = std::vector<std::uint32_t>;  // one frame, rows of gif_.width() pixels without padding
    void encodeFrames();                        // the encoder thread
    // Stops the encoder thread once it has encoded what is waiting (or at once, when `dropWaiting`).
    void stopEncoder(bool dropWaiting);

    PendingFile file_;
    GifWriter gif_;  // used by the encoder thread alone while it runs

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pixels> waiting_;  // captured, not yet encoded, oldest first
    std::vector<Pixels> spare_;   // encoded frames' storage, for the next captures
    bool ending_ = false, dropWaiting_ = false;
    std::exception_ptr failure_;  // what encoding threw; the encoder stops at it

    std::thread encoder_;  // last: it starts once everything it uses exists
};

}  // namespace cli
