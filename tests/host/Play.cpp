// play [FILE] [--api hardware|software|directshow]
// Uses the shipped DLL as a Unity project would, and saves frames read back from its texture.

#include "platform/MediaTime.h"
#include "tests/host/VideoPlugin.h"
#include "tests/standins/mediaengine/SourceResolver.h"
#include "tests/standins/mediaengine/StandInMediaEngines.h"
#include "tests/support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace Pelora;
using namespace Pelora::Testing;

namespace {

constexpr int kSheetColumns = 3;
constexpr int kSheetRows = 2;
constexpr int kMaxTileWidth = 480;
// Longer videos are sampled within this time only, which bounds how long the program plays.
constexpr double kMaxSeconds = 4;

struct Request {
    std::string path;
    PlayerKind kind = PlayerKind::Hardware;
};

// An argument that is not --api is taken as the path, even a misspelt option, and the last one
// wins. In "a.mp4 --api software", index 0 sets the path, and index 1 steps on to 2 and picks the
// kind.
Request ParseArguments(const std::vector<std::string>& arguments) {
    const std::map<std::string, PlayerKind> kinds = {{"hardware", PlayerKind::Hardware},
                                                     {"software", PlayerKind::Software},
                                                     {"directshow", PlayerKind::DirectShow}};
    Request request;
    for (size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != "--api") {
            request.path = arguments[index];
        } else if (++index < arguments.size() && kinds.contains(arguments[index])) {
            // The increment in the condition has already moved to the value, so the loop does not
            // take it for a path. When --api comes last, the size check fails first and nothing is
            // read past the end.
            request.kind = kinds.at(arguments[index]);
        } else {
            throw std::runtime_error("--api takes hardware, software or directshow");
        }
    }
    if (request.path.empty()) {
        // The default clip is generated only after all arguments have been accepted.
        request.path =
            GenerateNumberedClip({.width = 320, .height = 180, .frameCount = 75, .audioOptions = "-c:a aac"});
    }
    return request;
}

// Runs frames until the condition holds, and throws when the player reports an error first.
void RunUntil(const VideoPlugin& plugin, PlayerHandle player, const std::function<bool()>& condition) {
    const bool isMet = plugin.RunUntil(player, [&] {
        // Checked before the condition, so that a condition that holds cannot hide an error.
        if (const PlayerErrorCode code = plugin.GetLastErrorCode(player); code != PlayerErrorCode::None) {
            throw std::runtime_error("the player reports error " + std::to_string(static_cast<int>(code)));
        }
        return condition();
    });
    if (!isMet) throw std::runtime_error("the player does not get on");
}

void PrintAsset(const VideoPlugin& plugin, PlayerHandle player) {
    // Zeroed first, so that a field the plugin leaves alone prints as zero.
    AssetInfo asset = {};
    plugin.GetAssetInfo(player, &asset);
    std::printf("player    %s %s\n", plugin.GetPlayerDescription(player), plugin.GetPluginVersion());
    std::printf("video     %d x %d, %.3f s", asset.width, asset.height, asset.duration);
    // Four significant digits print 25 as 25 and 23.976 as 23.98.
    if (asset.frameRate > 0) std::printf(", %.4g frames/s", asset.frameRate);
    std::printf("\naudio     %s\n", plugin.HasAudio(player) ? "yes" : "no");
}

// Frames spread evenly over the first seconds.
std::vector<Image> CollectFrames(const VideoPlugin& plugin, PlayerHandle player) {
    constexpr int kCount = kSheetColumns * kSheetRows;
    // A video of 10 s is cut to 4 s and gives steps of 0.667 s, so the frames are due at 0, 0.667
    // and so on up to 3.333 s. The last one is due a full step before the end, which leaves time
    // to catch it.
    const double stepSeconds = std::min(plugin.GetDuration(player), kMaxSeconds) / kCount;
    std::vector<Image> frames;
    plugin.Play(player);
    while (frames.size() < kCount) {
        const int64_t dueHns = ConvertSecondsToHns(stepSeconds * static_cast<double>(frames.size()));
        // The texture pointer matters for the first frame: it is due at 0, which a time stamp of
        // zero would meet before there is any picture.
        const auto isDue = [&] {
            return plugin.GetTexturePointer(player) && plugin.GetTextureTimeStamp(player) >= dueHns;
        };
        // Playback runs on while pictures are read, so a frame is the first one seen at or after
        // its time and not an exact match. Waiting for the end as well keeps a short video from
        // being waited on in vain.
        RunUntil(plugin, player, [&] { return isDue() || plugin.IsFinished(player); });
        // The wait may have ended because the video did. Then the frames so far are returned,
        // which can be fewer than the sheet holds, or none.
        if (!isDue()) break;
        frames.push_back(plugin.ReadPicture(player));
        std::printf("frame %-3d at %.3f s, texture format %d\n", plugin.GetTextureFrameCount(player),
                    ConvertHnsToSeconds(plugin.GetTextureTimeStamp(player)), plugin.GetTextureFormat(player));
    }
    return frames;
}

// Needs at least one frame, as the first one sets the tile size for all.
Image MakeContactSheet(const std::vector<Image>& frames) {
    constexpr int kGap = 4;
    const int width = std::min(frames[0].width, kMaxTileWidth);
    // Keeps the proportions: 1920 x 1080 becomes 480 x 270, and the sheet 1456 x 552. The lower
    // bound of 1 serves very wide pictures, whose height would round down to 0.
    const int height = std::max(frames[0].height * width / frames[0].width, 1);
    Image sheet(kSheetColumns * (width + kGap) + kGap, kSheetRows * (height + kGap) + kGap,
                {128, 128, 128, 255});
    for (int index = 0; index < std::ssize(frames); ++index) {
        const Image& frame = frames[index];
        // Column and row are worked out before the multiplication. With tiles of 480 x 270, index
        // 4 is column 1 of row 1, so its corner is at 488, 278.
        const int left = kGap + index % kSheetColumns * (width + kGap);
        const int top = kGap + index / kSheetColumns * (height + kGap);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Takes the nearest source pixel without blending, here every fourth one of a
                // picture 1920 wide. Each frame is scaled from its own size, so one that differs
                // from the first still fills its tile.
                sheet.At(left + x, top + y) = frame.At(x * frame.width / width, y * frame.height / height);
            }
        }
    }
    return sheet;
}

// Finds out by trying to open the file with the local handlers, so the answer does not depend on
// the file's extension alone.
bool HoldsHapOrNotchLC(const std::string& path) {
    const ComPtr<IMFMediaSource> source = ResolveWithLocalHandlers(ToWindowsPath(path), nullptr);
    // A Media Foundation source has to be shut down by whoever created it; releasing the reference
    // is not enough.
    if (source) source->Shutdown();
    return source != nullptr;
}

// Null where Wine's own media engine serves.
std::unique_ptr<StandInMediaEngines> ChooseEngine(const OpenOptions& options) {
    if (options.kind == PlayerKind::DirectShow) return nullptr;
    if (options.kind == PlayerKind::Hardware && !options.hapAndNotchLC) {
        std::printf("engine    Wine's media engine\n");
        return nullptr;
    }
    // A software player with a Hap or NotchLC file meets both conditions, and the message then
    // names the QuickTime source.
    std::printf("engine    the tests' stand-in, without sound: Wine's media engine cannot %s\n",
                options.hapAndNotchLC ? "use the plugin's QuickTime source" : "fill a bitmap");
    return std::make_unique<StandInMediaEngines>(EngineConditions{.clockRuns = true, .recordsAudio = false});
}

void PlayAndSave(const Request& request) {
    // Declared before the plugin and so destroyed after it, since the host's destructor expects
    // the plugin's callbacks to be gone.
    EngineHost host;
    const VideoPlugin plugin(host);
    OpenOptions options{.kind = request.kind, .hapAndNotchLC = HoldsHapOrNotchLC(request.path)};
    if (options.hapAndNotchLC) options.preferredFilters = {L"Ormund-MPEG4"};
    const auto standIn = ChooseEngine(options);
    const PlayerHandle player = plugin.Open(request.path, options);
    if (!player) throw std::runtime_error("the file could not be opened");
    // The asset's details and HasVideo are asked for only once the metadata has arrived.
    RunUntil(plugin, player, [&] { return plugin.HasMetaData(player); });
    PrintAsset(plugin, player);
    // A file with sound alone ends here as a success, with its details printed and no picture
    // saved.
    if (!plugin.HasVideo(player)) return;

    const std::vector<Image> frames = CollectFrames(plugin, player);
    if (frames.empty()) throw std::runtime_error("no frame reached the texture");
    SavePng(MakeContactSheet(frames), BuildPath("play.png"));
    std::printf("saved     build/play.png\n");
}

}  // namespace

int main(int argumentCount, char** arguments) {
    try {
        // Skips the program's own name. Parsing lies inside the try block, so a bad argument is
        // also reported as a message and exit code 1.
        PlayAndSave(ParseArguments({arguments + 1, arguments + argumentCount}));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "play: %s\n", error.what());
        return 1;
    }
}
