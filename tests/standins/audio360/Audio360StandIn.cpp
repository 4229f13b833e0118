// The library's objects as its own build lays them out: each begins with the address of a table of
// operations, and an operation is a plain function that takes the object first. The tables are
// filled by slot number; a slot that the transform has no use for, the library's other overloads
// among them, is a misuse, and so is any argument that the library would not take.

#include "tests/standins/audio360/Audio360StandIn.h"

#include "platform/Immortal.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace Pelora::Testing {
namespace {

using Entry = void (*)();
constexpr size_t kTableSize = 64;  // beyond the last slot of every object
using Table = std::array<Entry, kTableSize>;

enum class Kind { engine, queue, decoder, destroyed };

constexpr const char* kKindNames[] = {"engine", "queue", "decoder", "destroyed object"};

// Every object starts with its table; the library's callers know nothing else of it.
struct Engine {
    const Entry* table;
};

struct Queue {
    const Entry* table;
    const Engine* engine;
    bool isEndOfStream = false;
};

struct Decoder {
    const Entry* table;
    int32_t channelCount;
};

struct Quaternion {
    float x, y, z, w;
};

constexpr size_t kSettingsSize = 112;
constexpr size_t kDeviceNameOffset = 16;

Immortal<Audio360StandIn> standIn;

// Audio libraries are known to leave the loading thread in this state.
[[maybe_unused]] const unsigned int kControlWord = _controlfp(_DN_FLUSH, _MCW_DN);

template <class... Arguments>
int32_t Record(const char* name, Arguments... arguments) {
    std::ostringstream call;
    call << name;
    ((call << ' ' << arguments), ...);
    standIn->Record(call.str());
    return 0;
}

bool Require(bool isProper, const std::string& misuse) {
    if (!isProper) standIn->ReportMisuse(misuse);
    return isProper;
}

// A queue is told the layout of its samples; 29 and 30 are what a decoder reports when it knows none.
bool RequireLayout(int32_t map, const char* operation) {
    return Require(map >= 0 && map <= 28, std::string(operation) + ": a channel map that names no layout");
}

// What the library made and has not destroyed. Destroyed objects are kept, with a table that
// reports every use, so that a late call is a misuse rather than a crash.
class Objects {
public:
    template <class Object>
    Object* Make(Kind kind, Object object) {
        auto* made = new Object(object);
        std::lock_guard hold(mutex_);
        kinds_[made] = kind;
        ++standIn->liveObjectCount;
        return made;
    }

    bool IsLive(const void* object, Kind kind) {
        std::lock_guard hold(mutex_);
        const auto found = kinds_.find(object);
        return found != kinds_.end() && found->second == kind;
    }

    template <class Object>
    void Destroy(Object* object, const Entry* destroyedTable) {
        std::lock_guard hold(mutex_);
        kinds_.erase(object);
        object->table = destroyedTable;
        --standIn->liveObjectCount;
    }

private:
    std::mutex mutex_;
    std::map<const void*, Kind> kinds_;
};

Immortal<Objects> objects;

// A T*& of the library's is the address of the caller's variable, which holds the object.
bool IsVariableHolding(const void* variable, Kind kind) {
    return variable && objects->IsLive(*static_cast<const void* const*>(variable), kind);
}

bool IsAligned16(const void* address) {
    return reinterpret_cast<uintptr_t>(address) % 16 == 0;
}

bool IsWritable(const void* address) {
    MEMORY_BASIC_INFORMATION region = {};
    constexpr DWORD kWritable =
        PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return VirtualQuery(address, &region, sizeof(region)) == sizeof(region) && region.State == MEM_COMMIT &&
           (region.Protect & kWritable) != 0;
}

// A record taken by value is the address of the caller's copy, which the library may overwrite.
std::optional<Quaternion> TakeQuaternion(Quaternion* copy, const char* operation) {
    if (!Require(copy && IsAligned16(copy), std::string(operation) + ": a quaternion not at an aligned copy"))
        return std::nullopt;
    const Quaternion taken = *copy;
    std::fill_n(&copy->x, 4, std::numeric_limits<float>::quiet_NaN());
    return taken;
}

template <Kind kind, size_t Slot>
uintptr_t Unexpected() {
    std::ostringstream misuse;
    if (kind == Kind::destroyed)
        misuse << "slot " << Slot << " of a destroyed object";
    else
        misuse << kKindNames[static_cast<int>(kind)] << " slot " << Slot << " is no operation of ours";
    standIn->ReportMisuse(misuse.str());
    return 0;
}

template <class Function>
Entry ToEntry(Function* function) {
    return reinterpret_cast<Entry>(function);
}

template <Kind kind, size_t... Slots>
Table MakeUnexpectedTable(std::index_sequence<Slots...>) {
    return {ToEntry(&Unexpected<kind, Slots>)...};
}

template <Kind kind>
Table MakeTable(std::initializer_list<std::pair<size_t, Entry>> operations) {
    Table table = MakeUnexpectedTable<kind>(std::make_index_sequence<kTableSize>());
    for (const auto& [slot, entry] : operations) table[slot] = entry;
    return table;
}

const Table destroyedTable = MakeTable<Kind::destroyed>({});

namespace QueueOperations {

int32_t Play(Queue*) {
    return Record("Play");
}

int32_t Pause(Queue*) {
    return Record("Pause");
}

void EnableFocus(Queue*, bool enabled, bool followsListener) {
    Record("EnableFocus", enabled, followsListener);
}

void SetOffFocusLevel(Queue*, float decibels) {
    Record("SetOffFocusLevel", decibels);
}

void SetFocusWidth(Queue*, float degrees) {
    Record("SetFocusWidth", degrees);
}

void SetFocusOrientation(Queue*, Quaternion* copy) {
    if (const auto q = TakeQuaternion(copy, "SetFocusOrientation"))
        Record("SetFocusOrientation", q->x, q->y, q->z, q->w);
}

void SetVolume(Queue*, float gain, float rampMilliseconds, bool endsPreviousRamp) {
    Record("SetVolume", gain, rampMilliseconds, endsPreviousRamp);
}

int32_t GetFreeSampleCount(Queue*, int32_t map) {
    return RequireLayout(map, "GetFreeSampleCount") ? standIn->freeSampleCount.load() : 0;
}

int32_t GetQueuedSampleCount(Queue*, int32_t map) {
    if (!RequireLayout(map, "GetQueuedSampleCount")) return 0;
    Record("QueueSize", map);
    return 0;
}

int32_t EnqueueFloats(Queue*, const float* samples, int32_t sampleCount, int32_t map) {
    if (!Require(samples && sampleCount > 0, "EnqueueFloats: no samples") ||
        !RequireLayout(map, "EnqueueFloats"))
        return 0;
    Record("Enqueue", samples[sampleCount - 1], sampleCount, map);
    return std::min<int32_t>(sampleCount, standIn->enqueueLimit);
}

void Flush(Queue*) {
    Record("Flush");
}

void SetEndOfStream(Queue* queue, bool isEnd) {
    Record("SetEndOfStream", queue->isEndOfStream = isEnd);
}

bool IsEndOfStream(Queue* queue) {
    return queue->isEndOfStream;
}

}  // namespace QueueOperations

const Table queueTable = MakeTable<Kind::queue>({
    {0, ToEntry(&QueueOperations::Play)},
    {4, ToEntry(&QueueOperations::Pause)},
    {20, ToEntry(&QueueOperations::EnableFocus)},
    {22, ToEntry(&QueueOperations::SetOffFocusLevel)},
    {23, ToEntry(&QueueOperations::SetFocusWidth)},
    {24, ToEntry(&QueueOperations::SetFocusOrientation)},
    {25, ToEntry(&QueueOperations::SetVolume)},
    {42, ToEntry(&QueueOperations::GetFreeSampleCount)},
    {43, ToEntry(&QueueOperations::GetQueuedSampleCount)},
    {45, ToEntry(&QueueOperations::EnqueueFloats)},
    {47, ToEntry(&QueueOperations::Flush)},
    {49, ToEntry(&QueueOperations::SetEndOfStream)},
    {50, ToEntry(&QueueOperations::IsEndOfStream)},
});

namespace EngineOperations {

int32_t Start(Engine*) {
    Record("Start");
    return standIn->startResult;
}

int32_t Suspend(Engine*) {
    return Record("Suspend");
}

void SetListenerOrientation(Engine*, Quaternion* copy) {
    if (const auto q = TakeQuaternion(copy, "SetListenerOrientation"))
        Record("SetListenerOrientation", q->x, q->y, q->z, q->w);
}

float GetOutputSampleRate(Engine*) {
    return Audio360StandIn::kSampleRate;
}

int32_t CreateQueue(Engine* engine, Queue** queue) {
    if (!Require(queue, "CreateQueue: nowhere to put the queue") || standIn->refusedCreation == 3) return -1;
    *queue = objects->Make(Kind::queue, Queue{queueTable.data(), engine});
    Record("CreateQueue");
    return standIn->creationResult;
}

void DestroyQueue(Engine* engine, Queue** variable) {
    if (!Require(IsVariableHolding(variable, Kind::queue) && (*variable)->engine == engine,
                 "DestroyQueue: not the address of a variable holding a queue of this engine"))
        return;
    Record("DestroyQueue");
    objects->Destroy(*variable, destroyedTable.data());
}

}  // namespace EngineOperations

const Table engineTable = MakeTable<Kind::engine>({
    {1, ToEntry(&EngineOperations::Start)},
    {2, ToEntry(&EngineOperations::Suspend)},
    {6, ToEntry(&EngineOperations::SetListenerOrientation)},
    {19, ToEntry(&EngineOperations::GetOutputSampleRate)},
    {26, ToEntry(&EngineOperations::CreateQueue)},
    {27, ToEntry(&EngineOperations::DestroyQueue)},
});

namespace DecoderOperations {

void* DestroyAndFree(Decoder* decoder, uint32_t flags) {
    // Any other flags destroy the decoder but leave its memory to a runtime that is not the library's.
    if (!Require(flags == 1, "DestroyAndFree: flags other than 1")) return decoder;
    Record("DeleteDecoder");
    objects->Destroy(decoder, destroyedTable.data());
    return decoder;
}

int32_t GetChannelCount(Decoder* decoder) {
    return decoder->channelCount;
}

size_t DecodePacket(Decoder* decoder, const char* packet, size_t packetSize, float* samples,
                    int32_t capacity) {
    if (!Require(packet && packetSize > 0 && samples && capacity > 0, "DecodePacket: no packet or no room"))
        return 0;
    Record("Decode", packetSize, capacity);
    const auto value = static_cast<uint8_t>(packet[0]);
    if (value == Audio360StandIn::kBadPacket) return 0;
    const int32_t count = std::min(capacity, Audio360StandIn::kFramesPerPacket * decoder->channelCount);
    std::fill_n(samples, count, value);
    return static_cast<size_t>(count);
}

float GetSampleRate(Decoder*) {
    return Audio360StandIn::kSampleRate;
}

int32_t GetMaxSamplesPerChannel(Decoder*) {
    return Audio360StandIn::kMaxFramesPerPacket;
}

void Reset(Decoder*, bool toStart) {
    Record("Reset", toStart);
}

int32_t GetChannelMap(Decoder*) {
    return standIn->channelMap;
}

}  // namespace DecoderOperations

const Table decoderTable = MakeTable<Kind::decoder>({
    {0, ToEntry(&DecoderOperations::DestroyAndFree)},
    {1, ToEntry(&DecoderOperations::GetChannelCount)},
    {8, ToEntry(&DecoderOperations::DecodePacket)},
    {9, ToEntry(&DecoderOperations::GetSampleRate)},
    {14, ToEntry(&DecoderOperations::GetMaxSamplesPerChannel)},
    {16, ToEntry(&DecoderOperations::Reset)},
    {18, ToEntry(&DecoderOperations::GetChannelMap)},
});

// The settings are the caller's fresh copy, which the library may overwrite.
bool TakeSettings(uint8_t* settings) {
    if (!Require(settings && IsAligned16(settings) && IsWritable(settings),
                 "TBE_CreateAudioEngine: the settings are not at a writable, aligned copy"))
        return false;
    std::memcpy(standIn->engineSettings.data(), settings, kSettingsSize);
    const char* name = nullptr;
    std::memcpy(&name, settings + kDeviceNameOffset, sizeof(name));
    if (!Require(name, "TBE_CreateAudioEngine: no device name")) return false;
    standIn->customDeviceName = name;
    std::memset(settings, 0xA5, kSettingsSize);
    return true;
}

}  // namespace

extern "C" Audio360StandIn* GetAudio360StandIn() {
    return &*standIn;
}

}  // namespace Pelora::Testing

using namespace Pelora::Testing;

extern "C" int32_t TBE_CreateAudioFormatDecoderFromHeader(Decoder** decoder, const char* header,
                                                          size_t size) {
    if (!Require(decoder && header,
                 "TBE_CreateAudioFormatDecoderFromHeader: no header or nowhere to put it") ||
        standIn->refusedCreation == 1 || size < 19 || std::memcmp(header, "OpusHead", 8) != 0)
        return -1;
    *decoder = objects->Make(Kind::decoder, Decoder{decoderTable.data(), static_cast<uint8_t>(header[9])});
    Record("CreateDecoder", size);
    return standIn->creationResult;
}

extern "C" int32_t TBE_CreateAudioEngine(Engine** engine, uint8_t* settings) {
    if (!Require(engine, "TBE_CreateAudioEngine: nowhere to put the engine") || !TakeSettings(settings) ||
        standIn->refusedCreation == 2)
        return -1;
    *engine = objects->Make(Kind::engine, Engine{engineTable.data()});
    Record("CreateEngine");
    return standIn->creationResult;
}

extern "C" void TBE_DestroyAudioEngine(Engine** variable) {
    if (!Require(IsVariableHolding(variable, Kind::engine),
                 "TBE_DestroyAudioEngine: not the address of a variable holding an engine"))
        return;
    Record("DestroyEngine");
    objects->Destroy(*variable, destroyedTable.data());
}
