/*
 * Decodes Opus packets with the Audio360 library and queues the samples for its engine to play.
 * Open builds the chain in a fixed order, decoder, engine, queue, and Create hands out only an
 * object for which every step worked, so the other methods use the pointers without testing them.
 * PlayPacket then moves data from decoder to decoded_ to queue, while Start, Suspend and Flush
 * steer engine, queue and decoder together.
 */
#include "PeloraVideoDesktop/transforms/Spatializer.h"

#include <algorithm>
#include <utility>

namespace Quen {
namespace {

constexpr int kMaxWaitsForRoom = 1000;
constexpr DWORD kWaitForRoomMilliseconds = 1;

}  // namespace

std::unique_ptr<Spatializer> Spatializer::Create(std::span<const uint8_t> opusHeader) {
    std::unique_ptr<Spatializer> spatializer(new Spatializer);
    // When Open fails, the local pointer destroys the half-built object, so the destructor has to
    // cope with any stage.
    return spatializer->Open(opusHeader) ? std::move(spatializer) : nullptr;
}

Spatializer::~Spatializer() {
    if (decoder_) decoder_->Delete();
    // The queue belongs to the engine and must go before it. A queue is only ever made after the
    // engine, so engine_ is set here.
    if (queue_) engine_->DestroyQueue(queue_);
    if (engine_) destroyEngine_(&engine_);
}

bool Spatializer::Open(std::span<const uint8_t> opusHeader) {
    using namespace Audio360;
    using Pelora::FindExport;
    // This finds a library that is already loaded and adds no reference, so the library must stay
    // loaded for as long as this object lives.
    const HMODULE library = GetModuleHandleW(kLibraryName);
    const auto createDecoder = FindExport<decltype(TBE_CreateAudioFormatDecoderFromHeader)>(
        library, "TBE_CreateAudioFormatDecoderFromHeader");
    const auto createEngine = FindExport<decltype(TBE_CreateAudioEngine)>(library, "TBE_CreateAudioEngine");
    destroyEngine_ = FindExport<decltype(TBE_DestroyAudioEngine)>(library, "TBE_DestroyAudioEngine");
    if (!createDecoder || !createEngine || !destroyEngine_) return false;

    const auto header = reinterpret_cast<const char*>(opusHeader.data());
    // A pending answer comes with its object, which may be used at once.
    if (IsFailure(createDecoder(&decoder_, header, opusHeader.size())) || !decoder_) return false;
    // The library may write to the record, so it gets a copy of its own.
    alignas(16) EngineSettings settings = {.sampleRate = decoder_->GetSampleRate()};
    if (IsFailure(createEngine(&engine_, &settings)) || !engine_) return false;
    if (IsFailure(engine_->CreateQueue(queue_)) || !queue_) return false;

    const int32_t channelCount = decoder_->GetChannelCount();
    const int32_t samplesPerChannel = decoder_->GetMaxSamplesPerChannel();
    if (channelCount < 1 || samplesPerChannel < 1) return false;
    channelCount_ = static_cast<size_t>(channelCount);
    // The size counts floats over all channels: 10 channels of 960 samples need 9600.
    decoded_.resize(channelCount_ * static_cast<size_t>(samplesPerChannel));
    return true;
}

void Spatializer::Apply(const SpatialSettings& settings) {
    if (settings.gain) queue_->SetVolume(*settings.gain, 0.0f, false);
    if (settings.headOrientation) engine_->SetListenerOrientation(*settings.headOrientation);
    if (settings.isFocusEnabled) queue_->EnableFocus(*settings.isFocusEnabled, true);
    if (settings.focus) {
        queue_->SetOffFocusLevel(settings.focus->offFocusLevel);
        queue_->SetFocusWidth(settings.focus->width);
    }
    if (settings.focusOrientation) queue_->SetFocusOrientation(*settings.focusOrientation);
}

bool Spatializer::Start() {
    if (Audio360::IsFailure(engine_->Start())) return false;
    // MarkEndOfStream leaves its mark on the queue, so a restart takes it off before playing.
    if (queue_->IsEndOfStream()) queue_->SetEndOfStream(false);
    queue_->Play();
    return true;
}

void Spatializer::Suspend() {
    engine_->Suspend();
    queue_->Pause();
}

void Spatializer::Flush() {
    // The decoder is reset along with the queue, so the next packet is not decoded as a
    // continuation of the dropped ones.
    decoder_->ResetToStart();
    queue_->Flush();
}

bool Spatializer::HasRoomForPacket(Audio360::ChannelMap map) const {
    // Room is asked for the longest packet, as the real length is known only after decoding. The
    // comparison respects signs, so a negative count would mean no room.
    return std::cmp_greater_equal(queue_->GetFreeSampleCount(map), decoded_.size());
}

HRESULT Spatializer::PlayPacket(std::span<const uint8_t> packet, Audio360::ChannelMap map,
                                size_t& sampleCount) {
    sampleCount = 0;
    for (int waits = 0; !HasRoomForPacket(map); ++waits) {
        // Room is tested 1001 times with 1000 sleeps between, roughly a second or more. Giving up
        // comes before Decode, so the decoder has not consumed the packet.
        if (waits == kMaxWaitsForRoom) return E_UNEXPECTED;
        Sleep(kWaitForRoomMilliseconds);
    }
    const size_t decodedCount = decoder_->Decode(packet, decoded_);
    // A packet that yields nothing, or a count beyond the buffer, is skipped as a success with
    // sampleCount 0.
    if (decodedCount == 0 || decodedCount > decoded_.size()) return S_OK;

    // The queue is asked its size for the layout before each enqueue; the answer is not needed.
    queue_->GetQueuedSampleCount(map);
    const auto offeredCount = static_cast<int32_t>(decodedCount);
    // The clamp keeps the count usable: with 1920 offered, an answer of -1 becomes 0 and one of
    // 2000 becomes 1920.
    sampleCount = std::clamp(queue_->Enqueue(decoded_.data(), offeredCount, map), 0, offeredCount);
    return S_OK;
}

}  // namespace Quen
