/*
 * Checks a Windows Runtime class inside the plugin by activating it through a factory function
 * looked up by symbol name. One test asks the object, its factory and its weak reference for their
 * interfaces and compares the answers with the COM identity rules. The other follows the plugin's
 * counter of live objects while references are dropped one by one. Both reach the object through
 * Activate, which goes through FindFactory each time.
 */
#include "PeloraVideoWinRT-Desktop/StripStereoClass.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/ModuleImage.h"
#include "tests/winrt/PlayerFixture.h"

namespace Pelora::Testing {
namespace {

using namespace WinRT;

constexpr std::wstring_view kClassName = L"Quen.VideoTransforms.StripStereoMFT";

// The class is dormant: no export leads to it, so its factory is found through the symbol table of
// the plugin's file.
class WinRTStripStereoClass : public PlayerFixture {
protected:
    // A missing symbol or a failed call ends the test with an exception, so callers can use the
    // result without checking it.
    ComPtr<IActivationFactory> FindFactory() {
        const auto find = reinterpret_cast<decltype(&FindActivationFactory)>(
            FindSymbol(plugin.Module(), "FindActivationFactory"));
        if (!find) throw std::runtime_error("the plugin has no activation factory");
        ComPtr<IActivationFactory> factory;
        ThrowIfFailed(find(HString(kClassName).Get(), &factory));
        return factory;
    }

    ComPtr<IInspectable> Activate() { return Get(FindFactory(), &IActivationFactory::ActivateInstance); }

    // The plugin's own count of the objects whose code the platform may still call.
    int CountLiveObjects() {
        // The lookup goes by the mangled name, so renaming the counter, its class or its
        // namespaces makes this throw until the string is changed too.
        const auto* count = static_cast<const std::atomic<int>*>(
            FindSymbol(plugin.Module(), "_ZN6Pelora5WinRT10LiveObject6count_E"));
        if (!count) throw std::runtime_error("the plugin does not count its live objects");
        return count->load();
    }
};

TEST_F(WinRTStripStereoClass, IsBuiltIntoThePluginAndAnswersItsInterfacesAsOneObject) {
    const auto object = Activate();
    EXPECT_EQ(Get(object, &IInspectable::GetRuntimeClassName).View(), kClassName);
    EXPECT_EQ(As<IMediaExtension>(object)->SetProperties(nullptr), S_OK);
    const ComPtr<IUnknown> parts[] = {object, FindFactory(),
                                      Get(object, &IWeakReferenceSource::GetWeakReference)};
    for (const ComPtr<IUnknown>& part : parts)
        EXPECT_EQ(FindIdentityFaults(part.Get(), ListPluginInterfaces()), std::vector<std::string>());

    ULONG count = 0;
    IID* block = nullptr;
    Call(object, &IInspectable::GetIids, &count, &block);
    // Takes over the array that GetIids allocated, so that it is freed even if the assertion below
    // leaves the test.
    const TaskMemory<IID> owner(block);
    ASSERT_EQ(count, 3u);
    // The three listed ids must be answered by QueryInterface, and so must three that are asked
    // for by name, whether listed or not.
    for (const IID& id :
         {block[0], block[1], block[2], __uuidof(IMFTransform), __uuidof(IMarshal), __uuidof(IAgileObject)}) {
        ComPtr<IUnknown> part;
        EXPECT_HRESULT_SUCCEEDED(object->QueryInterface(id, &part));
    }
    ComPtr<IMFTransform> transform;
    ComPtr<IMFAttributes> attributes;
    // The third listed id is received as an IMFTransform, and the call to GetAttributes goes
    // through that table. The order of the listed ids therefore matters to this test.
    ASSERT_HRESULT_SUCCEEDED(object->QueryInterface(block[2], &transform));
    EXPECT_HRESULT_SUCCEEDED(transform->GetAttributes(&attributes));
}

TEST_F(WinRTStripStereoClass, AWeakReferenceResolvesOnlyWhileTheObjectLives) {
    // Only differences from this number are compared, so objects that the fixture keeps alive do
    // not matter.
    const int liveBefore = CountLiveObjects();
    auto object = Activate();
    auto weak = Get(object, &IWeakReferenceSource::GetWeakReference);
    // The resolved reference is a temporary that ends with this statement; if it were kept, the
    // Reset below would not release the object.
    EXPECT_EQ(Get(weak, &IWeakReference::Resolve, __uuidof(IInspectable)).Get(), object.Get());
    object.Reset();
    EXPECT_FALSE(Get(weak, &IWeakReference::Resolve, __uuidof(IInspectable)));
    // The one object left over is the weak reference itself, which is counted separately from the
    // object it pointed to.
    EXPECT_EQ(CountLiveObjects(), liveBefore + 1) << "the object outlived its last reference";
    weak.Reset();
    EXPECT_EQ(CountLiveObjects(), liveBefore) << "the weak reference outlived its last reference";
}

}  // namespace
}  // namespace Pelora::Testing
