/*
 * Checks that COM objects keep the identity rules of QueryInterface. The first tests try the
 * checker on objects that break a rule on purpose; the others play clips and check the plugin's
 * objects that reach the platform. Reports of checked objects pile up in shared state until they
 * are taken, so the player tests empty it before they start and count by kind afterwards. For
 * DirectShow a hook on CoCreateInstance catches the graph, which is then walked while its player
 * is open.
 */
#include "tests/players/PlayerTest.h"

#include "platform/PropVariant.h"
#include "platform/directshow/DirectShow.h"
#include "tests/standins/audio360/Audio360StandIn.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/Hooks.h"

#include <inspectable.h>

#include <algorithm>
#include <functional>
#include <map>

namespace Pelora::Testing {
namespace {

// None is the control, which has to pass without a fault. The others each switch one branch in the
// QueryInterface of the subject or of its tear-off.
enum class Fault { None, RefusesUnknown, SplitIdentity, OneWay, NotReflexive, RefusalLeavesResult };

// An object with IAgileObject on itself and IPersist on a tear-off, which breaks one rule when told.
class Subject final : public ComObject<IAgileObject> {
public:
    // The tear-off gets a reference to a subject still under construction, so its constructor may
    // only store it.
    explicit Subject(Fault fault) : fault_(fault), tearOff_(MakeCom<TearOff>(*this)) {}

    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        if (id == IID_IPersist) {
            *out = static_cast<IPersist*>(tearOff_.Get());
            // The reference is counted on the tear-off, since it is the tear-off's pointer that
            // goes out and will be released.
            tearOff_->AddRef();
            return S_OK;
        }
        if (id == IID_IUnknown && fault_ == Fault::RefusesUnknown) return Refuse(out);
        // Unlike Refuse, this leaves the caller's pointer as it was, where COM requires null.
        // IMarshal is the interface in the test's list that gets here.
        if (id != IID_IUnknown && id != __uuidof(IAgileObject) && fault_ == Fault::RefusalLeavesResult)
            return E_NOINTERFACE;
        return ComObject::QueryInterface(id, out);
    }

private:
    class TearOff final : public ComObject<IPersist> {
    public:
        explicit TearOff(Subject& owner) : owner_(owner) {}

        STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }

        STDMETHODIMP QueryInterface(REFIID id, void** out) override {
            // This has to come before the tear-off's own answer below, which would otherwise grant
            // IPersist.
            if (id == IID_IPersist && owner_.fault_ == Fault::NotReflexive) return Refuse(out);
            // Answering IUnknown here gives the one object two IUnknown pointers, although COM
            // compares those to tell whether two interfaces belong to the same object.
            const bool isOwn =
                id == IID_IPersist || (id == IID_IUnknown && owner_.fault_ == Fault::SplitIdentity);
            if (isOwn) return ComObject::QueryInterface(id, out);
            // IUnknown is let through, so that the identity stays right and only the way back to
            // the subject's other interfaces is missing.
            if (id != IID_IUnknown && owner_.fault_ == Fault::OneWay) return Refuse(out);
            // The subject answers for the rest, and so both interfaces lead to the same IUnknown.
            return owner_.QueryInterface(id, out);
        }

    private:
        // A plain reference, because the subject already owns the tear-off and a counted one would
        // close a cycle that keeps both alive. The subject must therefore outlive every use of the
        // tear-off.
        Subject& owner_;
    };

    static HRESULT Refuse(void** out) {
        *out = nullptr;
        return E_NOINTERFACE;
    }

    // Declared before the tear-off, so it is set first and destroyed last.
    const Fault fault_;
    const ComPtr<TearOff> tearOff_;
};

TEST(ComIdentity, EachBrokenRuleIsFound) {
    const IID interfaces[] = {__uuidof(IAgileObject), IID_IPersist, __uuidof(IMarshal)};
    // The two identifiers in the texts are those of IAgileObject and IPersist. In the NotReflexive
    // case IPersist is both the interface that is asked and the one that is refused.
    const struct {
        Fault fault;
        const char* found;
    } cases[] = {
        {Fault::RefusesUnknown, "the object refuses IUnknown"},
        {Fault::SplitIdentity, "IUnknown is another object's"},
        {Fault::OneWay, "{94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90} is refused, though the object answers it"},
        {Fault::NotReflexive,
         "from {0000010C-0000-0000-C000-000000000046}, {0000010C-0000-0000-C000-000000000046} is refused"},
        {Fault::RefusalLeavesResult, "left its result"}};
    EXPECT_EQ(FindIdentityFaults(MakeCom<Subject>(Fault::None)->AsUnknown(), interfaces),
              std::vector<std::string>());
    for (const auto& test : cases) {
        const auto subject = MakeCom<Subject>(test.fault);
        const std::vector<std::string> faults = FindIdentityFaults(subject->AsUnknown(), interfaces);
        // One broken rule may lead to further faults, so it is enough that the expected text
        // occurs in one of them.
        EXPECT_TRUE(std::ranges::any_of(faults, [&](const std::string& fault) {
            return fault.find(test.found) != fault.npos;
        })) << test.found;
    }
}

// A runtime object that names an interface which it does not answer.
class Boaster final : public ComObject<IInspectable> {
public:
    // The array comes from CoTaskMemAlloc because the caller has to free it with CoTaskMemFree.
    STDMETHODIMP GetIids(ULONG* count, IID** ids) override {
        *ids = static_cast<IID*>(CoTaskMemAlloc(sizeof(IID)));
        if (!*ids) return E_OUTOFMEMORY;
        **ids = IID_IPersist;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
};

TEST(ComIdentity, ARuntimeObjectMustAnswerWhatItClaims) {
    // The list of interfaces is empty, so the fault can come only from what GetIids claims.
    EXPECT_EQ(
        FindIdentityFaults(MakeCom<Boaster>()->AsUnknown(), {}),
        std::vector<std::string>{"the object claims {0000010C-0000-0000-C000-000000000046} but refuses it"});
}

// The graph that the plugin made last; it lives as long as the player that made it.
std::atomic<IFilterGraph*> latestGraph = nullptr;

HRESULT CreateAndCatchGraph(REFCLSID classId, IUnknown* outer, DWORD context, REFIID id, void** out) {
    const HRESULT result = CoCreateInstance(classId, outer, context, id, out);
    // The reference from QueryAs is released at the end of the statement, so latestGraph does not
    // keep the graph alive and may be used only while the player is open.
    if (SUCCEEDED(result) && classId == CLSID_FilterGraph)
        latestGraph = QueryAs<IFilterGraph>(static_cast<IUnknown*>(*out)).Get();
    return result;
}

// What the graph holds of the plugin: its filters, their pins, the enumerators that they hand out and
// the allocators of the input pins.
void ReportGraph(IFilterGraph* graph) {
    ComPtr<IEnumFilters> filters;
    // A failed assertion returns from this function alone, so the calling test goes on.
    ASSERT_HRESULT_SUCCEEDED(graph->EnumFilters(&filters));
    // Next gives S_OK only when it fills the one place asked for, which ends the loop after the
    // last filter. ReleaseAndGetAddressOf lets go of the previous filter before its pointer is
    // overwritten.
    for (ComPtr<IBaseFilter> filter; filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
        ReportIdentity("DirectShow filter", filter.Get());
        ComPtr<IEnumPins> pins;
        ASSERT_HRESULT_SUCCEEDED(filter->EnumPins(&pins));
        ReportIdentity("DirectShow pin enumerator", pins.Get());
        for (ComPtr<IPin> pin; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
            ReportIdentity("DirectShow pin", pin.Get());
            ComPtr<IMemAllocator> allocator;
            // Output pins do not answer IMemInputPin and are passed over, as is an input pin that
            // has no allocator to give.
            if (const auto input = QueryAs<IMemInputPin>(pin);
                input && SUCCEEDED(input->GetAllocator(&allocator)))
                ReportIdentity("DirectShow allocator", allocator.Get());
            ComPtr<IEnumMediaTypes> types;
            if (SUCCEEDED(pin->EnumMediaTypes(&types)))
                ReportIdentity("DirectShow type enumerator", types.Get());
        }
    }
}

class ComIdentityOfThePlayers : public PlayerTest {
protected:
    // How many objects of the plugin the platform received of each kind since the last call, each
    // checked for keeping the rules.
    std::map<std::string, int> TakeChecked() {
        std::map<std::string, int> checked;
        for (const IdentityReport& report : TakeIdentityReports()) {
            // The platform's own objects are reported too, but only the plugin's are counted and
            // judged.
            if (report.module != L"PeloraVideo.dll") continue;
            ++checked[report.what];
            EXPECT_EQ(report.faults, std::vector<std::string>()) << report.what;
        }
        return checked;
    }

    // The sound track is needed as well: it supplies the second media stream and gives the audio
    // effects something to work on.
    const std::string hapClip = GenerateNumberedClip(
        {.name = "hap.mov", .frameCount = 8, .videoOptions = "-c:v hap", .audioOptions = "-c:a pcm_s16le"});
};

// The stand-in media engine and its resolver report each object that they receive. The source's
// descriptors are the platform's own.
TEST_F(ComIdentityOfThePlayers, EveryObjectThatTheMediaEngineReceivesKeepsTheRules) {
    // Drops what earlier work left behind, which would spoil the exact counts below.
    TakeIdentityReports();
    {
        // The delay is one of the two audio effects counted below, and it is switched on before
        // the clip is opened.
        const auto withDelay = [&](PlayerHandle opening) {
            plugin.SetAudioDelayEnabled(opening, true, false, 0.1);
        };
        const SteppedPlayer player(
            *this, hapClip,
            {.audioOutput = AudioOutputMode::Captured, .hapAndNotchLC = true, .beforeOpen = withDelay});
        plugin.Play(player);
        player.Step();
        // Shows that playback really got to a frame, so that the counts are not those of a clip
        // that failed to start.
        EXPECT_EQ(player.FrameNumber(), 1);
        PropVariant options;
        ASSERT_HRESULT_SUCCEEDED(player.Engine().Attachments().resolverConfiguration->GetValue(
            {{0x45464784, 0xc678, 0x49dd, {0x85, 0xea, 0xc6, 0xba, 0x6a, 0x3b, 0x0b, 0x77}}, 0}, &options));
        // The pointer belongs to the PropVariant, so it is reported while that is still in scope.
        ReportIdentity("player options", options.punkVal);
    }
    // The delay and the capture, the stereo strip and the decoder, and the source's two streams.
    EXPECT_EQ(TakeChecked(), (std::map<std::string, int>{{"InsertAudioEffect", 2},
                                                         {"InsertVideoEffect", 2},
                                                         {"byte-stream handler", 1},
                                                         {"byte-stream handler activator", 1},
                                                         {"media engine callback", 1},
                                                         {"media source", 1},
                                                         {"media stream", 2},
                                                         {"player options", 1},
                                                         {"timed text notify", 1}}));

    Audio360StandIn::Load();
    {
        const SteppedPlayer player(*this, clip, {.audioOutput = AudioOutputMode::Audio360});
        plugin.Play(player);
        player.Step();
    }
    // Without the delay and the capture, one audio effect is left. Taking the reports also checks
    // the other kinds for faults, though only this count is compared.
    EXPECT_EQ(TakeChecked()["InsertAudioEffect"], 1) << "the spatialiser";
}

TEST_F(ComIdentityOfThePlayers, EveryObjectInTheDirectShowGraphKeepsTheRules) {
    // Replaces the import of the plugin's module, so its own calls to CoCreateInstance pass
    // through the function that remembers the graph.
    HookImport(plugin.Module(), "CoCreateInstance", CreateAndCatchGraph);
    const std::vector<const wchar_t*> demultiplexer = {L"Ormund-MPEG4"};
    const Bytes bytes = ReadBytes(hapClip);
    // The demultiplexer and the frame sink, behind the platform's file source or the plugin's own.
    const std::pair<int, std::function<PlayerHandle()>> roads[] = {
        {2,
         [&] {
             return plugin.Open(hapClip, {.kind = PlayerKind::DirectShow, .preferredFilters = demultiplexer});
         }},
        {3, [&] {
             // The clip is handed over as memory, so the source filter is the plugin's own and
             // raises the count from two to three.
             return plugin.OpenSourceFromBuffer(nullptr, bytes.data(), bytes.size(), VideoApi::DirectShow,
                                                AudioOutputMode::System, false, false, false, false, false,
                                                nullptr, 48000, demultiplexer.data(), demultiplexer.size());
         }}};
    for (const auto& [filterCount, open] : roads) {
        TakeIdentityReports();
        // The pointer from the round before refers to a graph whose player is closed. Cleared, it
        // cannot satisfy the assertion below when no new graph was caught.
        latestGraph = nullptr;
        const PlayerHandle player = open();
        ASSERT_TRUE(player && latestGraph);
        // This has to happen before the source is closed, since the graph goes with its player.
        ReportGraph(latestGraph);
        plugin.CloseSource(player);
        std::map<std::string, int> checked = TakeChecked();
        EXPECT_EQ(checked["DirectShow filter"], filterCount);
        EXPECT_EQ(checked["DirectShow pin enumerator"], filterCount);
        // The demultiplexer has more than one pin, so there are more pins than filters, and each
        // of them has to supply a type enumerator.
        EXPECT_GT(checked["DirectShow pin"], filterCount);
        EXPECT_EQ(checked["DirectShow type enumerator"], checked["DirectShow pin"]);
        EXPECT_GT(checked["DirectShow allocator"], 0);
    }
}

}  // namespace
}  // namespace Pelora::Testing
