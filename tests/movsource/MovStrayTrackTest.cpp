// A file with one track too many still plays, as long as its Hap or NotchLC video can be served.

#include "tests/movsource/PluginMovSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace Pelora::Testing {
namespace {

using Edit = std::function<void(TestBox&)>;

const MovClip kClip = MakeCountingClip(4);
const std::string kTable = "mdia/minf/stbl";

// Keeps the order of the descriptors, which the test compares too. emplace_back adds a zero and
// returns a reference to it for GetStreamIdentifier to fill.
std::vector<DWORD> ListStreamIds(IMFMediaSource* source) {
    ComPtr<IMFPresentationDescriptor> presentation;
    ThrowIfFailed(source->CreatePresentationDescriptor(&presentation));
    DWORD count = 0;
    ThrowIfFailed(presentation->GetStreamDescriptorCount(&count));
    std::vector<DWORD> ids;
    for (DWORD index = 0; index < count; ++index) {
        BOOL isSelected = FALSE;
        ComPtr<IMFStreamDescriptor> descriptor;
        ThrowIfFailed(presentation->GetStreamDescriptorByIndex(index, &isSelected, &descriptor));
        ThrowIfFailed(descriptor->GetStreamIdentifier(&ids.emplace_back()));
    }
    return ids;
}

// The reference points into the children of moov, so it holds only until another track is added
// there.
TestBox& AddVideoTrack(TestBox& file, uint32_t trackId) {
    return file.At("moov").children.emplace_back(MakeMovTrack(kClip, trackId));
}

TEST(MovStrayTrack, ATrackThatCannotBeServedIsLeftOut) {
    const Edit withoutSamples = [](TestBox& file) {
        // The last of the three numbers is the sample count.
        AddVideoTrack(file, 3).At(kTable).Put({"stsz", Big32({0, 0, 0})});
    };
    const Edit withoutTables = [](TestBox& file) {
        AddSoundTrack(file, kClip);
        // AddSoundTrack appends its track, so the last child is the one to empty.
        file.At("moov").children.back().At("mdia/minf").children.clear();
    };
    const Edit with96KHzAac = [](TestBox& file) {
        // 96,000 does not fit the 16-bit whole part of the older descriptions' rate field; version
        // 2 stores it as a double.
        AddSoundTrack(file, kClip, MakeVersion2SoundDescription(96000, 2, 16, 0, "mp4a"));
    };
    // Ten bytes end before the track id, which starts at byte 12 of these fields.
    const Edit withBrokenHeader = [](TestBox& file) { AddVideoTrack(file, 3).At("tkhd").fields.resize(10); };
    const struct {
        const char* name;
        Edit edit;
        std::vector<DWORD> streamIds;  // empty: the file fails to open
    } cases[] = {
        {"video without samples", withoutSamples, {1}},
        {"sound without tables", withoutTables, {1}},
        {"96 kHz AAC in a version-2 description", with96KHzAac, {1}},
        {"video with a damaged track header", withBrokenHeader, {1}},
        {"a second Hap track but the first without samples",
         [](TestBox& file) {
             // The file now holds tracks 1, 3 and 2 in that order. The first drops out, and 3 and
             // 2 remain.
             file.At("moov/trak/" + kTable).Put({"stsz", Big32({0, 0, 0})});
             AddVideoTrack(file, 3);
             AddSoundTrack(file, kClip);
         },
         {3, 2}},
        {"no Hap video left",
         [&](TestBox& file) {
             // Sound that could be served by itself is not enough to open the file.
             file.At("moov/trak/" + kTable).Put({"stsz", Big32({0, 0, 0})});
             AddSoundTrack(file, kClip);
         },
         {}},
    };
    const PluginMovSource plugin;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TestBox file = MakeMovBoxes(kClip);
        test.edit(file);
        const ComPtr<IMFMediaSource> source = plugin.Open(file);
        // A refused file gives a null source, which is right just where no ids are listed; there
        // is then nothing to list or shut down.
        EXPECT_EQ(source != nullptr, !test.streamIds.empty());
        if (!source) continue;
        EXPECT_EQ(ListStreamIds(source.Get()), test.streamIds);
        EXPECT_EQ(source->Shutdown(), S_OK);
    }
}

}  // namespace
}  // namespace Pelora::Testing
