#include "tests/players/PlayerTest.h"

#include "platform/PropVariant.h"
#include "tests/support/ComIdentity.h"

#include <algorithm>
#include <set>

namespace Pelora::Testing {
namespace {

enum class Fault { None, RefusesUnknown, SplitIdentity, OneWay, RefusalLeavesResult };

// An object with IAgileObject on itself and IPersist on a tear-off, which breaks one rule when told.
class Subject final : public ComObject<IAgileObject> {
public:
    explicit Subject(Fault fault) : fault_(fault), tearOff_(MakeCom<TearOff>(*this)) {}

    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        if (id == IID_IPersist) return tearOff_->QueryInterface(id, out);
        if (id == IID_IUnknown && fault_ == Fault::RefusesUnknown) return Refuse(out);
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
            const bool isOwn =
                id == IID_IPersist || (id == IID_IUnknown && owner_.fault_ == Fault::SplitIdentity);
            if (isOwn) return ComObject::QueryInterface(id, out);
            if (id != IID_IUnknown && owner_.fault_ == Fault::OneWay) return Refuse(out);
            return owner_.QueryInterface(id, out);
        }

    private:
        Subject& owner_;
    };

    static HRESULT Refuse(void** out) {
        *out = nullptr;
        return E_NOINTERFACE;
    }

    const Fault fault_;
    const ComPtr<TearOff> tearOff_;
};

TEST(ComIdentity, EachBrokenRuleIsFound) {
    const IID interfaces[] = {__uuidof(IAgileObject), IID_IPersist, __uuidof(IMarshal)};
    const struct {
        Fault fault;
        const char* found;
    } cases[] = {{Fault::RefusesUnknown, "the object refuses IUnknown"},
                 {Fault::SplitIdentity, "IUnknown is another object's"},
                 {Fault::OneWay, "is refused, though the object answers it"},
                 {Fault::RefusalLeavesResult, "left its result"}};
    EXPECT_EQ(FindIdentityFaults(MakeCom<Subject>(Fault::None)->AsUnknown(), interfaces),
              std::vector<std::string>());
    for (const auto& test : cases) {
        const auto subject = MakeCom<Subject>(test.fault);
        const std::vector<std::string> faults = FindIdentityFaults(subject->AsUnknown(), interfaces);
        EXPECT_TRUE(std::ranges::any_of(faults, [&](const std::string& fault) {
            return fault.find(test.found) != fault.npos;
        })) << test.found;
    }
}

// The stand-in media engine and its resolver check each object of the plugin that they receive.
TEST_F(PlayerTest, EveryObjectThatTheMediaEngineReceivesKeepsTheRulesOfIdentity) {
    TakeIdentityReports();
    const std::string hapClip = GenerateNumberedClip(
        {.name = "hap.mov", .frameCount = 8, .videoOptions = "-c:v hap", .audioOptions = "-c:a pcm_s16le"});
    {
        const SteppedPlayer player(*this, hapClip,
                                   {.audioOutput = AudioOutputMode::Captured, .hapAndNotchLC = true});
        plugin.Play(player);
        player.Step();
        EXPECT_EQ(player.FrameNumber(), 1);
        PropVariant options;
        ASSERT_HRESULT_SUCCEEDED(player.Engine().Attachments().resolverConfiguration->GetValue(
            {{0x45464784, 0xc678, 0x49dd, {0x85, 0xea, 0xc6, 0xba, 0x6a, 0x3b, 0x0b, 0x77}}, 0}, &options));
        ReportIdentity("player options", options.punkVal);
    }
    std::set<std::string> checked;
    for (const IdentityReport& report : TakeIdentityReports()) {
        checked.insert(report.what);
        EXPECT_EQ(report.faults, std::vector<std::string>()) << report.what;
    }
    EXPECT_EQ(checked,
              (std::set<std::string>{"InsertAudioEffect", "InsertVideoEffect", "byte-stream handler",
                                     "byte-stream handler activator", "media engine callback", "media source",
                                     "media stream", "player options", "presentation descriptor",
                                     "stream descriptor", "timed text notify"}));
}

}  // namespace
}  // namespace Pelora::Testing
