#pragma once

// A stand-in for the spatialiser. It decodes nothing and plays nothing: it records what it is given,
// and every call that the real library would not take as it is made.

#include "platform/Win32.h"
#include "tests/support/Files.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Pelora::Testing {

class Audio360StandIn {
public:
    // The decoder reads the channel count from the Opus header. Every packet gives kFramesPerPacket
    // frames of its first byte's value, unless that is kBadPacket. The engine plays at kSampleRate.
    static constexpr int32_t kSampleRate = 48'000;
    static constexpr int32_t kFramesPerPacket = 960;
    static constexpr int32_t kMaxFramesPerPacket = 5'760;
    static constexpr uint8_t kBadPacket = 0xFF;

    // Where no search for the library leads.
    static std::string Path() { return BuildPath("standins/Audio360.dll"); }

    // From then on the library is also found by its bare name.
    static Audio360StandIn& Load() {
        const auto get =
            FindExport<Audio360StandIn*()>(LoadLibraryW(ToWindowsPath(Path()).c_str()), "GetAudio360StandIn");
        if (!get) throw std::runtime_error("The Audio360 stand-in cannot be loaded");
        return *get();
    }

    void Record(std::string call) { calls_.Add(std::move(call)); }

    // Each as "Name argument argument", oldest first. Queries are not recorded, except that of the
    // queue's size, which the transform makes only to go with an enqueue.
    std::vector<std::string> TakeCalls() { return calls_.Take(); }

    void ReportMisuse(std::string misuse) { misuses_.Add(std::move(misuse)); }

    // A test that uses the stand-in expects this to be empty when it ends.
    std::vector<std::string> TakeMisuses() { return misuses_.Take(); }

    std::atomic<int32_t> channelMap = 5;
    std::atomic<int32_t> freeSampleCount = 1 << 20;
    std::atomic<int32_t> enqueueLimit = 1 << 20;
    // Decoder, engine and queue are made in this order; 1 refuses the decoder.
    std::atomic<int> refusedCreation = 0;
    // What a creating call answers when it makes its object: 0, or 1 for pending.
    std::atomic<int32_t> creationResult = 0;
    // What the engine's start answers: 0, 1 for pending, or a failure.
    std::atomic<int32_t> startResult = 0;
    std::atomic<int> liveObjectCount = 0;
    // As the last engine was given them, and the text that they named as the device.
    std::array<uint8_t, 112> engineSettings = {};
    std::string customDeviceName;

private:
    // Added to on any thread, taken by the test.
    class Lines {
    public:
        void Add(std::string line) {
            std::lock_guard hold(mutex_);
            lines_.push_back(std::move(line));
        }

        std::vector<std::string> Take() {
            std::lock_guard hold(mutex_);
            return std::exchange(lines_, {});
        }

    private:
        std::mutex mutex_;
        std::vector<std::string> lines_;
    };

    Lines calls_;
    Lines misuses_;
};

}  // namespace Pelora::Testing
