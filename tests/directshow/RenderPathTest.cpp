// From the frame sink's pin to the texture, with samples that the test makes.

#include "platform/MediaSubtype.h"
#include "tests/directshow/PlayerTest.h"
#include "tests/hap/HapWriter.h"
#include "tests/support/Hooks.h"
#include "tests/support/Wait.h"

#include <d3d11.h>

namespace Pelora::Testing {
namespace {

constexpr int32_t kBgra8 = 2;
constexpr int32_t kRgb10A2 = 11;

MediaType MakeRgbType(int width, int height) {
    return MakeVideoType(MEDIASUBTYPE_RGB32, width, height);
}

MediaType MakeP010Type(int width, int height, std::optional<SIZE> pictureShape = {}) {
    return MakeVideoType(MakeMediaSubtype(FourCc("P010")), width, height, 24, pictureShape);
}

// A bitmap wider and taller than the picture, as decoders that pad their rows describe it.
MediaType WithPictureIn(MediaType type, RECT picture) {
    reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->rcSource = picture;
    return type;
}

// The colour fields lie above the control flags' first 8 bits: 4 of chroma siting, 3 of range, 3 of
// matrix.
MediaType WithColour(MediaType type, DWORD matrix, DWORD range) {
    auto& header = *reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
    header.dwControlFlags = AMCONTROL_USED | AMCONTROL_COLORINFO_PRESENT | range << 12 | matrix << 15;
    return type;
}

class RenderPath : public PlayerTest {
protected:
    // The blue of the top left pixel after one more render event.
    int ShowNext() {
        plugin_.RunFrame(player_);
        return Picture().At(0, 0)[2];
    }

    // Frames drawn and dropped since the graph last started to run.
    static std::pair<int, int> FrameFigures() {
        ComPtr<IBaseFilter> sink;
        LastFileGraph()->FindFilterByName(L"QuenFrameSinkRender", &sink);
        const auto quality = QueryAs<IQualProp>(sink);
        std::pair figures = {-1, -1};
        quality->get_FramesDrawn(&figures.first);
        quality->get_FramesDroppedInRenderer(&figures.second);
        return figures;
    }
};

TEST_F(RenderPath, ConvertsEachFormatAsFFmpegDoes) {
    constexpr SIZE kSquare = {64, 48};
    const struct {
        const char* pixelFormat;
        MediaType type;
        const char* filters;
        OpenOptions options;
        int32_t textureFormat;
        double tolerance;
    } cases[] = {
        {"bgra", MakeRgbType(64, -48), "null", {}, kBgra8, 0},
        {"bgra", MakeRgbType(64, -48), "null", {.mipmaps = true}, kBgra8, 0},
        {"bgra", WithPictureIn(MakeRgbType(72, 52), {4, 2, 68, 50}), "pad=72:52:4:2,vflip", {}, kBgra8, 0},
        {"nv12",
         MakeVideoType(MEDIASUBTYPE_NV12, 64, 48, 12),
         "scale=out_color_matrix=bt601",
         {.tenBit = true},
         kBgra8,
         1},
        {"nv12",
         WithPictureIn(MakeVideoType(MEDIASUBTYPE_NV12, 80, 56, 12), {8, 4, 72, 52}),
         "scale=out_color_matrix=bt601,pad=80:56:8:4",
         {},
         kBgra8,
         1},
        {"nv12",
         WithColour(MakeVideoType(MEDIASUBTYPE_NV12, 64, 48, 12, kSquare), 1, 1),
         "scale=out_color_matrix=bt709:out_range=full",
         {},
         kBgra8,
         1},
        {"p010le", MakeP010Type(64, 48), "scale=out_color_matrix=bt601", {.mipmaps = true}, kBgra8, 1},
        {"p010le",
         WithColour(MakeP010Type(64, 48, kSquare), 1, 2),
         "scale=out_color_matrix=bt709",
         {.tenBit = true},
         kRgb10A2,
         1},
    };
    const std::string source =
        GenerateMedia("gradient.png",
                      "-f lavfi -i 'color=s=64x48,format=gbrp,geq=r=40+X*2:g=30+Y*4:b=220-X-Y' -frames:v 1");
    const Image expected = DecodeFrames(source).at(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pixelFormat) + " " + c.filters);
        const std::string conversion = std::string(" -vf ") + c.filters + " -f rawvideo -pix_fmt ";
        PlayScripted(c.type,
                     ReadBytes(GenerateMedia("frame.raw", "-i " + source + conversion + c.pixelFormat)),
                     c.options);
        EXPECT_EQ(plugin_.GetTextureFormat(player_), -1);
        plugin_.RunFrame(player_);
        EXPECT_EQ(plugin_.GetTextureFormat(player_), c.textureFormat);
        EXPECT_LE(MeanDifference(Picture(), expected), c.tolerance);

        void* texture = plugin_.GetTexturePointer(player_);
        ASSERT_EQ(host_.ReadTexture(texture).mipCount > 1, c.options.mipmaps);
        if (c.options.mipmaps) {
            EXPECT_NEAR(host_.ReadTexture(texture, 1).ToImage().At(10, 10)[1], expected.At(20, 20)[1], 6);
        }
    }
}

// Fewer render events than frames must not leave the picture behind the sound. Each frame that came since
// the graph last ran counts once, as drawn or as dropped.
TEST_F(RenderPath, ShowsTheNewestFrameAndAfterPlayWaitsForTwo) {
    PlayScripted(MakeRgbType(4, 4), Bytes(64, 1));
    for (const uint8_t mark : {2, 3, 4}) file_->Push({.data = Bytes(64, mark)});
    // After Play the newest frame is held in reserve for one event.
    for (const int mark : {3, 4, 4}) EXPECT_EQ(ShowNext(), mark);
    EXPECT_EQ(FrameCount(), 2);
    // Of the four, 1 and 2 were passed over; so was the copy of 1 that was cued before Play.
    EXPECT_EQ(FrameFigures(), std::pair(2, 2));

    plugin_.Pause(player_);
    plugin_.Play(player_);
    file_->Push({.data = Bytes(64, 5)});
    EXPECT_EQ(ShowNext(), 4);
    file_->Push({.data = Bytes(64, 6)});
    EXPECT_EQ(ShowNext(), 5);
    EXPECT_EQ(FrameFigures(), std::pair(2, 0));

    plugin_.Issue(RenderEvent::ExtractFrames);
    EXPECT_EQ(FrameCount(), 3);
    plugin_.StartExtractFrame(player_);
    plugin_.Issue(RenderEvent::ExtractFrames);
    EXPECT_EQ(Picture().At(0, 0)[2], 6);

    // 7 came before the graph ran again, and is passed over after.
    file_->Push({.data = Bytes(64, 7)});
    plugin_.Pause(player_);
    plugin_.Play(player_);
    for (const uint8_t mark : {8, 9}) file_->Push({.data = Bytes(64, mark)});
    EXPECT_EQ(ShowNext(), 8);
    EXPECT_EQ(FrameFigures(), std::pair(2, 0));
}

TEST_F(RenderPath, ShowsNothingFromBeforeAFlush) {
    PlayScripted(MakeRgbType(4, 4), Bytes(64, 1));
    EXPECT_EQ(ShowNext(), 1);
    for (const uint8_t mark : {2, 3}) file_->Push({.data = Bytes(64, mark)});
    file_->Output().DeliverBeginFlush();
    EXPECT_EQ(ShowNext(), 1);
    file_->Output().DeliverEndFlush();
    EXPECT_EQ(ShowNext(), 1);
    EXPECT_EQ(FrameCount(), 1);

    file_->Push({.data = Bytes(64, 4)});
    EXPECT_EQ(ShowNext(), 4);
}

// Holds the render thread inside the write of a frame into a texture of the given width, until the
// flushing thread waits or has returned. Says whether it returned meanwhile.
class HeldUpload {
public:
    HeldUpload(ID3D11Device* device, UINT width) {
        ComPtr<ID3D11DeviceContext> context;
        device->GetImmediateContext(&context);
        width_ = width;
        HookMethod(context.Get(), &ID3D11DeviceContext::UpdateSubresource, &UpdateSubresource, update_);
        HookMethod(context.Get(), &ID3D11DeviceContext::Map, &Map, map_);
        waitCondition_ = HookImport(GetModuleHandleW(L"PeloraVideo.dll"), "SleepConditionVariableCS", &Wait);
    }

    void Arm(DWORD renderThread) { heldThread_ = renderThread; }
    bool IsHeld() const { return isHeld_; }
    // The flush runs on the calling thread.
    void Flush(BaseOutputPin& output) {
        flushingThread_ = GetCurrentThreadId();
        output.DeliverBeginFlush();
        hasFlushReturned_ = true;
    }
    bool DidFlushWait() const { return doesFlushWait_; }
    bool DidFlushReturnDuringTheUpload() const { return didFlushReturnDuringTheUpload_; }

private:
    static void Hold(ID3D11Resource* resource) {
        D3D11_TEXTURE2D_DESC description = {};
        if (GetCurrentThreadId() != heldThread_ || !QueryAs<ID3D11Texture2D>(resource)) return;
        QueryAs<ID3D11Texture2D>(resource)->GetDesc(&description);
        if (description.Width != width_) return;
        heldThread_ = 0;
        isHeld_ = true;
        // A limit that runs out leaves both false, which the test reports.
        (void)WaitUntil([] { return doesFlushWait_ || hasFlushReturned_; });
        didFlushReturnDuringTheUpload_ = hasFlushReturned_;
    }

    static void STDMETHODCALLTYPE UpdateSubresource(ID3D11DeviceContext* context, ID3D11Resource* resource,
                                                    UINT subresource, const D3D11_BOX* box, const void* data,
                                                    UINT rowPitch, UINT depthPitch) {
        Hold(resource);
        update_(context, resource, subresource, box, data, rowPitch, depthPitch);
    }

    static HRESULT STDMETHODCALLTYPE Map(ID3D11DeviceContext* context, ID3D11Resource* resource,
                                         UINT subresource, D3D11_MAP type, UINT flags,
                                         D3D11_MAPPED_SUBRESOURCE* mapped) {
        Hold(resource);
        return map_(context, resource, subresource, type, flags, mapped);
    }

    static BOOL WINAPI Wait(CONDITION_VARIABLE* condition, CRITICAL_SECTION* section, DWORD milliseconds) {
        if (GetCurrentThreadId() == flushingThread_) doesFlushWait_ = true;
        return waitCondition_(condition, section, milliseconds);
    }

    static inline UINT width_ = 0;
    static inline std::atomic<DWORD> heldThread_ = 0;
    static inline std::atomic<DWORD> flushingThread_ = 0;
    static inline std::atomic<bool> isHeld_ = false;
    static inline std::atomic<bool> doesFlushWait_ = false;
    static inline std::atomic<bool> hasFlushReturned_ = false;
    static inline bool didFlushReturnDuringTheUpload_ = false;
    static inline decltype(&UpdateSubresource) update_ = nullptr;
    static inline decltype(&Map) map_ = nullptr;
    static inline decltype(&Wait) waitCondition_ = nullptr;
};

// The streaming thread's flush and the render thread's upload meet at the frame that is being
// uploaded: the flush waits for it, so that nothing from before the flush lands once it has returned.
TEST_F(RenderPath, AFlushWaitsForTheUploadUnderWay) {
    PlayScripted(MakeRgbType(4, 4), Bytes(64, 1));
    EXPECT_EQ(ShowNext(), 1);
    file_->Push({.data = Bytes(64, 2)});
    HeldUpload upload(QueryAs<ID3D11Device>(host_.Device().Native()).Get(), 4);
    DWORD renderThread = 0;
    host_.RunOnRenderThread([&] { renderThread = GetCurrentThreadId(); });
    upload.Arm(renderThread);
    auto render = host_.PostToRenderThread([&] { plugin_.UnityRenderEvent(RenderEvent::Render); });
    ASSERT_TRUE(WaitUntil([&] { return upload.IsHeld(); }));
    auto flush = std::async(std::launch::async, [&] { upload.Flush(file_->Output()); });
    render.get();
    flush.get();
    EXPECT_FALSE(upload.DidFlushReturnDuringTheUpload());
    EXPECT_TRUE(upload.DidFlushWait());
    file_->Output().DeliverEndFlush();
    EXPECT_EQ(Picture().At(0, 0)[2], 2);
    file_->Push({.data = Bytes(64, 3)});
    EXPECT_EQ(ShowNext(), 3);
}

TEST_F(RenderPath, FollowsChangesOfSizeAndFormat) {
    PlayScripted(MakeVideoType(MEDIASUBTYPE_RGB32, 4, 4, 32, SIZE{2, 1}), Bytes(64, 1));
    EXPECT_EQ(plugin_.GetTexturePixelAspectRatio(player_), 2.0f);
    const GUID hap = MakeMediaSubtype(FourCc("Hap1"));
    const auto makeWhiteHap = [](int blockCount) {
        Bytes blocks(blockCount * 8);
        for (int block = 0; block < blockCount; ++block) blocks[block * 8] = blocks[block * 8 + 1] = 0xFF;
        return WriteHapFrame(Quen::HapFormat::Hap1, blocks);
    };
    const struct {
        MediaType type;
        Bytes frame;
        int width, height, blue;
    } steps[] = {
        {MakeRgbType(32, 16), Bytes(32 * 16 * 4, 7), 32, 16, 7},  // before any texture exists
        {MakeVideoType(MEDIASUBTYPE_NV12, 32, 16, 12), Bytes(32 * 24, 128), 32, 16, 130},
        {MakeVideoType(hap, 8, 8), makeWhiteHap(4), 8, 8, 255},
        {MakeVideoType(hap, 16, 12), makeWhiteHap(12), 16, 12, 255},
    };
    for (const auto& step : steps) {
        file_->Push({.data = step.frame, .newType = step.type});
        file_->Push({.data = step.frame});
        EXPECT_NEAR(ShowNext(), step.blue, 1);
        const Image picture = Picture();
        EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(step.width, step.height));
        EXPECT_EQ(std::pair(plugin_.GetWidth(player_), plugin_.GetHeight(player_)),
                  std::pair(step.width, step.height));
    }
}

}  // namespace
}  // namespace Pelora::Testing
