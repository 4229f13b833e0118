/*
 * Plays generated clips through both plugins along the listed roads and tells whether a picture
 * arrives. A road joins a clip with a function that creates a player in one configuration, and the
 * tests see that player only as an AnyPlayer. StartPlaying creates, opens and plays; AwaitPicture
 * and Works then run frames until something shows or the player fails. Players refer to the plugin
 * objects of the rig, so they must be gone before it reloads or ends.
 */
#include "tests/soak/Roads.h"

#include "tests/hap/NotchWriter.h"
#include "tests/movsource/MovWriter.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"

namespace Pelora::Testing {
namespace {

// Selects the calls that DesktopPlayer makes, apart from the options given to Create. Captured
// sound needs both: this value and AudioOutputMode::Captured in the options.
enum class Use { Plain, BufferedFrames, CapturedSound, FromMemory };

class DesktopPlayer final : public AnyPlayer {
public:
    DesktopPlayer(SoakRig& rig, const OpenOptions& options, Use use = Use::Plain)
        : plugin_(*rig.video), use_(use), handle_(plugin_.Create(options)) {
        plugin_.SetFrameBufferingEnabled(handle_, use == Use::BufferedFrames, false);
        plugin_.SetAudioDelayEnabled(handle_, use == Use::CapturedSound, false, 0.05);
    }

    ~DesktopPlayer() override {
        if (handle_) plugin_.CloseSource(handle_);
    }

    void Open(const std::string& path) override {
        if (!handle_) return;
        if (use_ == Use::FromMemory) {
            // The bytes are freed at the end of this block, right after the open call has
            // returned.
            const Bytes bytes = ReadBytes(path);
            handle_ = plugin_.OpenSourceFromBuffer(handle_, bytes.data(), bytes.size(), VideoApi::DirectShow,
                                                   AudioOutputMode::System, false, false, false, false, false,
                                                   nullptr, 0, nullptr, 0);
        } else {
            handle_ = plugin_.EndOpenSource(handle_, ToWindowsPath(path).c_str());
        }
    }

    void Play() override {
        // Looping is set before the start, so that even a clip of two seconds cannot run out
        // first.
        plugin_.SetLooping(handle_, true);
        plugin_.Play(handle_);
    }

    void Pause() override { plugin_.Pause(handle_); }
    void Seek(double seconds) override { plugin_.SetCurrentTime(handle_, seconds, false); }

    void* Update() override {
        float sound[512];
        AssetInfo asset;
        // The calls of one script frame, with the queries between Update and EndUpdate. The asset
        // information and the sound are thrown away; the calls are made for the work they cause in
        // the plugin.
        plugin_.Update(handle_);
        plugin_.GetAssetInfo(handle_, &asset);
        plugin_.GrabAudio(handle_, sound, std::size(sound), 2);
        plugin_.EndUpdate(handle_);
        if (use_ != Use::BufferedFrames) {
            // Until a frame has been counted the answer is null, which keeps AwaitPicture and
            // Works waiting.
            return plugin_.GetTextureFrameCount(handle_) > 0 ? plugin_.GetTexturePointer(handle_) : nullptr;
        }
        return plugin_.LockTextureFrame(handle_, FrameSelectMode::Oldest, 0, &frame_, true) ? frame_.texture
                                                                                            : nullptr;
    }

    bool HasFailed() override {
        // A failure is remembered, so an error code that is gone at the next call still counts.
        // The order also keeps a null handle from reaching GetLastErrorCode, and means that a
        // forgotten player counts as failed.
        return hasFailed_ =
                   hasFailed_ || !handle_ || plugin_.GetLastErrorCode(handle_) != PlayerErrorCode::None;
    }

    void Forget() override { handle_ = nullptr; }

private:
    // The constructor calls Create through plugin_ to fill handle_, so plugin_ must stay declared
    // before it.
    const VideoPlugin& plugin_;
    const Use use_;
    PlayerHandle handle_;
    // Kept between calls, because LockTextureFrame is given the same frame each time.
    TextureFrame frame_ = {};
    bool hasFailed_ = false;
};

class StreamingPlayer final : public AnyPlayer {
public:
    explicit StreamingPlayer(SoakRig& rig) : plugin_(*rig.streaming), handle_(plugin_.CreatePlayer()) {}

    ~StreamingPlayer() override {
        if (handle_) plugin_.DestroyPlayer(handle_);
    }

    void Open(const std::string& path) override {
        plugin_.OpenMedia(handle_, (L"file:///" + ToWindowsPath(path)).c_str(), nullptr, 0, false, false);
    }

    void Play() override {
        plugin_.SetLooping(handle_, true);
        plugin_.Play(handle_);
    }

    void Pause() override { plugin_.Pause(handle_); }
    void Seek(double seconds) override { plugin_.Seek(handle_, &seconds); }

    // The texture is blank until a frame has come after the one that caused it to be made.
    void* Update() override {
        plugin_.Update(handle_);
        const auto frame = plugin_.LatestFrame(handle_);
        // The first count seen is stored and its frame held back: if that is 3, the texture is
        // returned from 4 on. The optional tells a stored 0 from nothing stored.
        if (frame && !countWhenMade_) countWhenMade_ = frame->count;
        return frame && frame->count > countWhenMade_ ? frame->texture : nullptr;
    }

    bool HasFailed() override {
        return hasFailed_ =
                   hasFailed_ || !handle_ || plugin_.GetLastErrorCode(handle_) != PlayerErrorCode::None;
    }

    void Forget() override {}  // nothing but DestroyPlayer closes one

private:
    const WinRTPlugin& plugin_;
    const PlayerHandle handle_;
    std::optional<int64_t> countWhenMade_;
    bool hasFailed_ = false;
};

std::string MakeH264() {
    return GenerateNumberedClip({.width = 64, .height = 48, .audioOptions = "-c:a aac"});
}

// The decoder transform holds eight pictures, and a render thread that falls further behind finds none.
// These clips have no more than that, so a slow machine still shows them.
constexpr int kSlowFrameRate = 4;
// Eight frames at 4 per second last 2 seconds, so a seek to 1.5 still lands inside the clip.
constexpr int kSlowFrameCount = 8;

std::string MakeHap() {
    return GenerateNumberedClip({.name = "clip.mov",
                                 .width = 64,
                                 .height = 48,
                                 .frameRate = kSlowFrameRate,
                                 .frameCount = kSlowFrameCount,
                                 .videoOptions = "-c:v hap -format hap_q -chunks 4"});
}

// Wine's DirectShow sound renderer may keep the stream's one sound buffer when its thread ends with the
// stream, and the seek that loops the clip then waits for ever on the splitter. No test here lasts as
// long as this clip, so none of them reaches its end.
constexpr int kLongClipSeconds = 120;

// 480 frames of 64 by 48 pixels at 4 bytes each make about 5.9 MB of picture data, which the small
// size keeps bearable for a road that loads the whole file into memory.
std::string MakeUncompressed() {
    return GenerateNumberedClip({.name = "clip.avi",
                                 .width = 64,
                                 .height = 48,
                                 .frameRate = kSlowFrameRate,
                                 .frameCount = kSlowFrameRate * kLongClipSeconds,
                                 .videoOptions = "-c:v rawvideo -pix_fmt bgra",
                                 .audioOptions = "-c:a pcm_s16le -ar 8000"});
}

std::string MakeNotchLC() {
    // Written at the first call, after which every caller gets the same file. A test that damages
    // its clip must therefore work on a copy.
    static const std::string path = [] {
        MovClip clip = MakeNotchClip(64, 48, kSlowFrameCount);
        clip.frameRate = kSlowFrameRate;
        return WriteTemporary("clip.mov", WriteMov(clip));
    }();
    return path;
}

std::unique_ptr<AnyPlayer> Desktop(SoakRig& rig, const OpenOptions& options, Use use = Use::Plain) {
    return std::make_unique<DesktopPlayer>(rig, options, use);
}

// The names are more than labels: FaultTest compares them with "Hap" and "NotchLC" to decide which
// players must report a shortened file, so renaming one of these would silently drop that check.
// The functions capture nothing, as they have to convert to plain function pointers.
const Road kRoads[] = {
    {"Hardware", MakeH264, [](SoakRig& rig) { return Desktop(rig, {.mipmaps = true}); }},
    {"BufferedFrames", MakeH264, [](SoakRig& rig) { return Desktop(rig, {}, Use::BufferedFrames); }},
    {"CapturedSound", MakeH264,
     [](SoakRig& rig) {
         return Desktop(rig, {.audioOutput = AudioOutputMode::Captured}, Use::CapturedSound);
     }},
    {"Software", MakeH264, [](SoakRig& rig) { return Desktop(rig, {.kind = PlayerKind::Software}); }},
    {"Hap", MakeHap, [](SoakRig& rig) { return Desktop(rig, {.hapAndNotchLC = true}); }},
    {"NotchLC", MakeNotchLC, [](SoakRig& rig) { return Desktop(rig, {.hapAndNotchLC = true}); }},
    {"DirectShowFromMemory", MakeUncompressed,
     [](SoakRig& rig) { return Desktop(rig, {.kind = PlayerKind::DirectShow}, Use::FromMemory); }},
    {"DirectShowHap", MakeHap,
     [](SoakRig& rig) {
         return Desktop(rig, {.kind = PlayerKind::DirectShow, .preferredFilters = {L"Ormund-MPEG4"}});
     }},
    {"WinRT", MakeH264,
     [](SoakRig& rig) -> std::unique_ptr<AnyPlayer> { return std::make_unique<StreamingPlayer>(rig); }},
};

}  // namespace

std::span<const Road> ListRoads() {
    return kRoads;
}

// Nothing is checked here. A failed creation or open shows later through HasFailed, so callers
// have to ask for it.
std::unique_ptr<AnyPlayer> StartPlaying(SoakRig& rig, const Road& road, const std::string& path) {
    auto player = road.create(rig);
    player->Open(path);
    player->Play();
    return player;
}

bool AwaitPicture(SoakRig& rig, AnyPlayer& player) {
    // A failure ends the wait at once instead of letting it run out, which is why HasFailed is
    // asked again afterwards. It also turns down a player that showed a picture and an error
    // together.
    return WaitUntil([&] {
               rig.AwaitRenderedFrame();
               return player.Update() || player.HasFailed();
           }) &&
           !player.HasFailed();
}

// Stricter than AwaitPicture, which is content with a texture pointer: this reads the texture back
// and looks for the clip in it. The player is closed on return, so a later measurement does not
// count it.
testing::AssertionResult Works(SoakRig& rig, const Road& road) {
    const auto player = StartPlaying(rig, road, road.makeClip());
    // None of the clips is of one colour, as a texture that was never written is.
    const auto showsClip = [&](void* texture) {
        const Image picture = rig.host.ReadTexture(texture).ToImage();
        // Compares the picture with one filled with its own first pixel. A blank texture differs
        // by 0 whatever its colour, while a dark 20 beside a bright 235 differs by 215 and passes.
        return MaxDifference(picture, Image(picture.width, picture.height, picture.pixels[0])) > 100;
    };
    const bool hasEnded = WaitUntil([&] {
        rig.AwaitRenderedFrame();
        // Update is called once a round and its result kept, since each call moves the player on.
        // A null texture is never read back.
        void* texture = player->Update();
        return player->HasFailed() || (texture && showsClip(texture));
    });
    // The two ways to fail are told apart by hasEnded: true with an error means that the player
    // failed, false that the time ran out without a picture.
    if (hasEnded && !player->HasFailed()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << road.name << (hasEnded ? " failed" : " shows no picture");
}

}  // namespace Pelora::Testing
