#pragma once

#include "include/PeloraVideoRecords.h"
#include "platform/MediaTime.h"
#include "renderer/Renderer.h"

#include <array>

namespace Quen::Win8Hardware {

struct BufferedFrame {
    enum class State { Free, Ready, Locked };

    uint64_t Handle() const { return reinterpret_cast<uintptr_t>(this); }

    State state = State::Free;
    int64_t timeStampHns = Pelora::kNoTime;
    int32_t frameCounter = 0;  // rises in the order of transfer
    Pelora::TexturePtr texture;
    // What the engine was handed when it last locked the frame. Compared, never followed: it may be a
    // view of a device that has been made anew since.
    const void* handedTexture = nullptr;
};

// Twelve textures that frames are transferred into ahead of time. Each goes round from free to ready
// to locked. Only the player changes them, under its own lock; the queue's lock lets the state be
// read without waiting for a transfer.
class BufferedFrameQueue {
public:
    ~BufferedFrameQueue();

    // For the entries that lack one.
    template <class MakeTexture>
    void AllocateTextures(MakeTexture&& makeTexture) {
        for (BufferedFrame& frame : frames_) {
            if (!frame.texture) frame.texture = makeTexture();
        }
    }

    // Render thread. A frame can be taken only once its texture is open on the engine's device.
    void CreateUnityInstances(Pelora::Renderer& unityRenderer);

    Pelora::BufferedFramesState GetState() const;
    int32_t GetReadyCounter() const { return readyCounter_; }
    bool IsPriming() const { return isPriming_; }
    // So few entries are free that the engine must be held back.
    bool IsNearlyFull() const { return GetState().freeCount < 3; }
    bool HasRoomAgain() const { return GetState().freeCount > 6; }

    // The free entry that was written longest ago; null when there is none with a texture.
    BufferedFrame* FindFreeFrame();
    void MakeReady(BufferedFrame& frame, int64_t timeStampHns, int32_t frameCounter);

    // Each locks the ready frame that it finds. While priming, only force finds one.
    BufferedFrame* TakeNewest(int32_t lowestCounter, bool force);
    BufferedFrame* TakeNextAfter(int32_t lowestCounter, bool force);
    BufferedFrame* TakeNearest(int64_t timeHns, int64_t toleranceHns, bool force);

    // Null for a handle that is not this queue's.
    BufferedFrame* FindByHandle(uint64_t handle);
    void Unlock(uint64_t handle);
    void FreeReadyFramesBefore(int32_t frameCounter);
    void FreeOldestReadyFrame();
    // Frees the ready frames and primes again.
    void Flush(bool freesLockedFrames);

private:
    static constexpr size_t kCapacity = 12;
    static constexpr int32_t kPrimedCount = 7;

    // The entry with the lowest rank, the earlier transfer on a tie. Rank answers an optional, which
    // is empty for an entry that is out of the question.
    template <class Rank>
    BufferedFrame* FindBest(BufferedFrame::State state, Rank&& rank);
    template <class Rank>
    BufferedFrame* Take(bool force, Rank&& rank);
    template <class Condition>
    void FreeWhere(Condition&& condition);

    mutable Pelora::CriticalSection lock_;
    std::array<BufferedFrame, kCapacity> frames_;
    bool isPriming_ = true;
    int32_t primeCount_ = 0;
    int32_t readyCounter_ = 0;
};

}  // namespace Quen::Win8Hardware
