/*
 * Opens clips from disk through the handler and checks the result code, and what is still held
 * afterwards. Whether the handler steps aside depends on an options object passed in a property
 * store. Broken files and failing allocations must both end in a plain error, with the file closed
 * and the memory given back. The last test leaves the handler out and opens the byte stream by
 * itself, to pin down how it reads paths and URLs.
 */
#include "PeloraVideoDesktop/movsource/CMFByteStream.h"
#include "PeloraVideoDesktop/movsource/IMediaEnginePlayerOptions.h"
#include "platform/PropVariant.h"
#include "tests/movsource/MovSoundWriter.h"
#include "tests/movsource/OpenedMovSource.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <propsys.h>

#include <filesystem>

namespace Pelora::Testing {
namespace {

using Quen::MediaSources::CMFByteStream;

struct Options final : ComObject<Quen::Win8Hardware::IMediaEnginePlayerOptions> {
    explicit Options(bool enabled) : isEnabled(enabled) {}
    bool IsCustomMovParserEnabled() override { return isEnabled; }
    bool isEnabled;
};

TEST(MovHandler, DeclinesOnlyWhenThePlayerSaysSo) {
    const std::wstring path = ToWindowsPath(WriteTemporary("clip.mov", WriteMov(MakeCountingClip(3))));
    const auto openWith = [&](const PropVariant& value) {
        ComPtr<IPropertyStore> store;
        PSCreateMemoryPropertyStore(IID_PPV_ARGS(&store));
        // An empty value stands for a store in which the key was never set, which is a case of its
        // own below.
        if (value.vt != VT_EMPTY) store->SetValue(Quen::Win8Hardware::kPlayerOptionsKey, value);
        return OpenedMovSource(path, store.Get()).result;
    };
    const auto off = MakeCom<Options>(false);
    EXPECT_EQ(openWith(PropVariant(off.Get())), MF_E_CANNOT_PARSE_BYTESTREAM);
    // AddRef answers the new count, so 2 means that only this test still held the object: neither
    // the store nor the handler kept a reference.
    EXPECT_EQ(off->AddRef(), 2u);
    off->Release();
    EXPECT_EQ(openWith(PropVariant(MakeCom<Options>(true).Get())), S_OK);
    // An object without the options interface, a plain number and a missing value all leave the
    // parser on. Only an explicit false turns it off.
    EXPECT_EQ(openWith(PropVariant(MakeCom<CMFByteStream>().Get())), S_OK);
    EXPECT_EQ(openWith(PropVariant(int64_t{0})), S_OK);
    EXPECT_EQ(openWith(PropVariant()), S_OK);
    EXPECT_EQ(OpenedMovSource(path, nullptr, MF_RESOLUTION_BYTESTREAM).result, E_INVALIDARG);
}

TEST(MovHandler, FailsTheOpenOfAFileItCannotPlayAndLetsGoOfIt) {
    const Bytes whole = WriteMov(MakeCountingClip(3));
    const auto withTiming = [](uint32_t durationTicks) {
        TestBox file = MakeMovBoxes(MakeCountingClip(3));
        // The zeros leave the movie header without a time scale, so the parser cannot fall back on
        // it. With 25 ticks a second, 100 ticks make 4 seconds for 3 frames, or 0.75 frames a
        // second.
        file.At("moov/mvhd").fields = Bytes(100);
        file.At("moov/trak/mdia/mdhd").fields = Big32({0, 0, 0, 25, durationTicks, 0});
        return file.Write();
    };
    const struct {
        const char* name;
        Bytes bytes;
        HRESULT result;
    } cases[] = {{"H.264", ReadBytes(GenerateNumberedClip({.name = "clip.mov", .frameCount = 3})), E_FAIL},
                 {"empty", {}, E_FAIL},
                 {"cut short", {whole.begin(), whole.end() - 1}, E_FAIL},
                 {"no duration", withTiming(0), E_UNEXPECTED},
                 {"below a frame a second", withTiming(100), E_FAIL}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::wstring path = ToWindowsPath(WriteTemporary("clip.mov", test.bytes));
        const OpenedMovSource opened(path);
        EXPECT_EQ(opened.result, test.result);
        EXPECT_EQ(opened.objectType, MF_OBJECT_INVALID);
        EXPECT_FALSE(opened.source);
        // The opened object is still alive here, so the deletion succeeds only if the failed open
        // has already closed its handle.
        EXPECT_TRUE(DeleteFileW(path.c_str()));
    }
}

TEST(MovHandler, SurvivesTheFailureOfAnyAllocationWithoutALeak) {
    const MovClip clip = MakeCountingClip(3);
    TestBox file = MakeMovBoxes(clip);
    AddSoundTrack(file, clip);
    const std::wstring path = ToWindowsPath(WriteTemporary("clip.mov", file.Write()));
    AllocationWatch::Attach(GetModuleHandleW(nullptr));
    const auto openFailingAllocation = [&](int64_t number) {
        AllocationWatch::FailAllocation(number);
        const HRESULT result = OpenedMovSource(path).result;
        const bool hasFailed = !AllocationWatch::IsFailurePending();
        // Whether the failure struck has to be read before this call, which ends the failing
        // before the test framework allocates anything itself.
        AllocationWatch::FailAllocation(0);
        // Checked both ways: an open that lost an allocation may not report success, and one that
        // lost none may not fail.
        EXPECT_EQ(FAILED(result), hasFailed) << number;
        return hasFailed;
    };
    // Stops at the first number that the open never reaches: if it made 20 allocations, number
    // would end at 21.
    int64_t number = 1;
    while (openFailingAllocation(number)) ++number;
    EXPECT_GT(number, 15);
    // The first round has made what the run-time library keeps for each thread that throws.
    const int64_t before = AllocationWatch::LiveBytes();
    while (--number > 0) openFailingAllocation(number);
    // The second round repeats the same failures from the last to the first. It waits because
    // memory may be given back on another thread shortly after the open returns.
    EXPECT_TRUE(WaitUntil([&] { return AllocationWatch::LiveBytes() <= before; }));
}

TEST(MovByteStream, OpensPathsAndFileUrlsButNothingElse) {
    const std::string folder = TemporaryPath("urls");
    std::filesystem::create_directory(folder);
    // The size of each file is its place in this list, so the size of a stream tells which file
    // was opened. A URL with %20 must find the second file, a path with the same text the first.
    // In the third name %41 is literal and must not become an A.
    const std::string names[] = {"a%20b.mov", "a b.mov", "c %41.mov", "d#e.mov"};
    for (size_t index = 0; index < std::size(names); ++index)
        WriteBytes(folder + "/" + names[index], Bytes(index + 1));
    const std::wstring path = ToWindowsPath(folder) + L"\\";
    const std::wstring url = L"file:///Z:" + std::wstring(folder.begin(), folder.end()) + L"/";
    const struct {
        std::wstring text;
        uint64_t size;  // 0: refused
    } cases[] = {{path + L"a%20b.mov", 1},  {url + L"a%20b.mov", 2},
                 {url + L"c%20%41.mov", 3}, {url + L"d%23e.mov", 4},
                 {path + L"d%23e.mov", 0},  {L"http://x" + path + L"a b.mov", 0},
                 {url + L"none.mov", 0},    {L"short", 0}};
    for (const auto& test : cases) {
        const auto stream = MakeCom<CMFByteStream>();
        DWORD capabilities = 0;
        EXPECT_EQ(stream->Open(test.text.c_str(), &capabilities), test.size ? S_OK : E_UNEXPECTED)
            << test.text;
        EXPECT_EQ(stream->Size(), test.size) << test.text;
        EXPECT_EQ(stream->SeekRelative(1), test.size ? S_OK : E_UNEXPECTED);
        // One byte more than the file holds, so a read that is cut short must count as failed. For
        // a refused name this is a read of one byte from a stream that never opened.
        Bytes beyondTheEnd(test.size + 1);
        EXPECT_FALSE(stream->ReadAt(0, beyondTheEnd));
    }
}

}  // namespace
}  // namespace Pelora::Testing
