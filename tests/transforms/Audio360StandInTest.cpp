// The spatialiser's stand-in refuses what the real library would not take, so that a wrong slot or a
// wrong argument in the transform fails the transform's tests. Each rule is broken here by hand,
// through calls laid out as the library lays out its own, without the transform's declarations.

#include "tests/standins/audio360/Audio360StandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace Pelora::Testing {
namespace {

using Misuses = std::vector<std::string>;

// The operation at that slot of the object's table, called with the object first.
template <class Returned, class... Arguments>
Returned CallSlot(void* object, size_t slot, Arguments... arguments) {
    // The first pointer inside the object leads to its table of operations.
    const auto table = *static_cast<void (*const* const*)()>(object);
    // The argument types are deduced from the call and become the signature, so a literal's type
    // matters: 1u passes an unsigned int and size_t{1} a 64-bit value on x64. No declaration is
    // there to convert a wrong one.
    return reinterpret_cast<Returned (*)(void*, Arguments...)>(table[slot])(object, arguments...);
}

using CreateDecoder = int32_t(void**, const char*, size_t);
using CreateEngine = int32_t(void**, void*);
using DestroyEngine = void(void**);

// Holds one decoder, one engine and one queue made by that engine. The tests break a rule on these
// objects and must leave all three usable, because TearDown destroys them and accepts no misuse
// while doing so.
class Audio360StandInTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MakeDecoder(), 0);
        ASSERT_EQ(MakeEngine(NamedSettings()), 0);
        ASSERT_EQ(CallSlot<int32_t>(engine, 26, &queue), 0);
        // Drops the calls recorded while making the objects, so that a test sees only its own.
        library.TakeCalls();
    }

    void TearDown() override {
        // Slot 0 with flag 1 destroys the decoder and frees it. The queue must go before the
        // engine, as it is the engine's slot 27 that destroys it.
        CallSlot<void*>(decoder, 0, 1u);
        CallSlot<void>(engine, 27, &queue);
        destroyEngine(&engine);
        EXPECT_EQ(library.TakeMisuses(), Misuses()) << "while making or destroying the objects";
        // A count above zero means that a test made an object of its own and did not destroy it.
        EXPECT_EQ(library.liveObjectCount, 0);
    }

    int32_t MakeDecoder(void*& made) {
        // An Opus identification header with version 1 and two channels. The remaining bytes of
        // the 19 are zero.
        const char header[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
        return createDecoder(&made, header, sizeof(header));
    }

    int32_t MakeDecoder() { return MakeDecoder(decoder); }

    int32_t MakeEngine(void* record) { return createEngine(&engine, record); }

    // Zeros, but for the name of the device.
    uint8_t* NamedSettings() {
        // The record holds a pointer to the name at byte 16, not the characters. A string literal
        // outlives the call, so the pointer stays valid.
        const char* name = "";
        std::memcpy(settings + 16, &name, sizeof(name));
        return settings;
    }

    // Members are initialised in the order of their declaration. The library must come first,
    // because GetModuleHandleW only finds a module that is already loaded, and the exports are
    // looked up in that module.
    Audio360StandIn& library = Audio360StandIn::Load();
    const HMODULE module = GetModuleHandleW(L"Audio360.dll");
    CreateDecoder* createDecoder =
        FindExport<CreateDecoder>(module, "TBE_CreateAudioFormatDecoderFromHeader");
    CreateEngine* createEngine = FindExport<CreateEngine>(module, "TBE_CreateAudioEngine");
    DestroyEngine* destroyEngine = FindExport<DestroyEngine>(module, "TBE_DestroyAudioEngine");

    // Larger than the 112-byte records used below, so that one starting 8 bytes in still ends
    // inside the array, at byte 120.
    alignas(16) uint8_t settings[128] = {};
    void* decoder = nullptr;
    void* engine = nullptr;
    void* queue = nullptr;
};

TEST_F(Audio360StandInTest, ReportsEachCallThatTheLibraryWouldNotTake) {
    // Eight floats leave room for a whole quaternion at offsets 1 and 2. The alignment of the
    // array makes sure that those offsets, 4 and 8 bytes in, are not multiples of 16.
    alignas(16) float quaternion[8] = {};
    // Static and constant, so that it lies in read-only memory. A local array would be writable,
    // and the case would then fail for its missing name instead.
    alignas(16) static const uint8_t readOnlySettings[112] = {};
    // Aligned and writable, so that the missing name pointer is all that is left to refuse.
    alignas(16) uint8_t zeroSettings[112] = {};
    const float samples[2] = {};
    // The lambdas capture by reference and run one by one in the loop, so the arguments are
    // evaluated then and not while the table is built. Refused calls must leave their objects
    // intact: the decoder that is wrongly destroyed is used again further down, and the refused
    // creations are given the address of the fixture's own engine.
    const struct {
        const char* call;
        std::function<void()> make;
        std::string misuse;
    } cases[] = {
        {"the slot of the engine's destructor", [&] { CallSlot<int32_t>(engine, 0); },
         "engine slot 0 is no operation of ours"},
        {"the queue's 16-bit enqueue", [&] { CallSlot<int32_t>(queue, 44, samples, 2, 5); },
         "queue slot 44 is no operation of ours"},
        {"the decoder's decode without input", [&] { CallSlot<size_t>(decoder, 7); },
         "decoder slot 7 is no operation of ours"},
        {"the decoder's seek", [&] { CallSlot<int32_t>(decoder, 6, size_t{0}); },
         "decoder slot 6 is no operation of ours"},
        {"the decoder destroyed without freeing it", [&] { CallSlot<void*>(decoder, 0, 0u); },
         "DestroyAndFree: flags other than 1"},
        {"the engine instead of its variable", [&] { destroyEngine(static_cast<void**>(engine)); },
         "TBE_DestroyAudioEngine: not the address of a variable holding an engine"},
        {"the queue instead of its variable", [&] { CallSlot<void>(engine, 27, queue); },
         "DestroyQueue: not the address of a variable holding a queue of this engine"},
        {"an unaligned quaternion", [&] { CallSlot<void>(engine, 6, quaternion + 1); },
         "SetListenerOrientation: a quaternion not at an aligned copy"},
        {"an unaligned quaternion for the focus", [&] { CallSlot<void>(queue, 24, quaternion + 2); },
         "SetFocusOrientation: a quaternion not at an aligned copy"},
        {"an enqueue of nothing", [&] { CallSlot<int32_t>(queue, 45, nullptr, 0, 5); },
         "EnqueueFloats: no samples"},
        {"a decode without room", [&] { CallSlot<size_t>(decoder, 8, "\1", size_t{1}, nullptr, 0); },
         "DecodePacket: no packet or no room"},
        {"unaligned settings", [&] { MakeEngine(NamedSettings() + 8); },
         "TBE_CreateAudioEngine: the settings are not at a writable, aligned copy"},
        {"settings that cannot be written", [&] { MakeEngine(const_cast<uint8_t*>(readOnlySettings)); },
         "TBE_CreateAudioEngine: the settings are not at a writable, aligned copy"},
        {"settings without a device name", [&] { MakeEngine(zeroSettings); },
         "TBE_CreateAudioEngine: no device name"},
        {"the free space for an unknown layout", [&] { CallSlot<int32_t>(queue, 42, 29); },
         "GetFreeSampleCount: a channel map that names no layout"},
        {"the size for no layout", [&] { CallSlot<int32_t>(queue, 43, 30); },
         "GetQueuedSampleCount: a channel map that names no layout"},
        {"an enqueue for a negative layout", [&] { CallSlot<int32_t>(queue, 45, samples, 2, -1); },
         "EnqueueFloats: a channel map that names no layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        c.make();
        // Comparing the whole list proves that the call was reported exactly once and for this
        // reason alone.
        EXPECT_EQ(library.TakeMisuses(), Misuses{c.misuse});
        // A refused call must not also be recorded as one that was carried out.
        EXPECT_EQ(library.TakeCalls(), Misuses());
    }
}

// Pending is no failure: the object that comes with it is made and works.
TEST_F(Audio360StandInTest, CanAnswerPendingWithAWorkingObject) {
    // Set after SetUp, which expects 0, so only the objects made below answer 1.
    library.creationResult = 1;
    library.startResult = 1;
    void* pendingDecoder = nullptr;
    void* pendingEngine = nullptr;
    void* pendingQueue = nullptr;
    EXPECT_EQ(MakeDecoder(pendingDecoder), 1);
    EXPECT_EQ(createEngine(&pendingEngine, NamedSettings()), 1);
    EXPECT_EQ(CallSlot<int32_t>(pendingEngine, 26, &pendingQueue), 1);
    // Slot numbers belong to the kind of object: slot 1 answers the start result on an engine, but
    // 2 on this decoder.
    EXPECT_EQ(CallSlot<int32_t>(pendingEngine, 1), 1);
    EXPECT_EQ(CallSlot<int32_t>(pendingDecoder, 1), 2);
    EXPECT_EQ(CallSlot<int32_t>(pendingQueue, 42, 5), library.freeSampleCount);
    // Three objects from SetUp and three made here.
    EXPECT_EQ(library.liveObjectCount, 6);
    // TearDown knows only the fixture's objects, so these are destroyed here, with the queue again
    // before its engine.
    CallSlot<void*>(pendingDecoder, 0, 1u);
    CallSlot<void>(pendingEngine, 27, &pendingQueue);
    destroyEngine(&pendingEngine);
}

TEST_F(Audio360StandInTest, ReportsTheUseOfADestroyedObject) {
    void* destroyed = decoder;
    CallSlot<void*>(decoder, 0, 1u);
    CallSlot<int32_t>(destroyed, 1);
    EXPECT_EQ(library.TakeMisuses(), Misuses{"slot 1 of a destroyed object"});
    // Gives TearDown a live decoder again. Destroying the old one twice would be reported as
    // another misuse.
    EXPECT_EQ(MakeDecoder(), 0);
}

}  // namespace
}  // namespace Pelora::Testing
