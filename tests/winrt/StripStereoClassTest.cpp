#include "PeloraVideoWinRT-Desktop/StripStereoClass.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace WinRT;

constexpr std::wstring_view kClassName = L"Quen.VideoTransforms.StripStereoMFT";

ComPtr<IInspectable> ActivateStripStereo() {
    ComPtr<IActivationFactory> factory;
    ThrowIfFailed(FindActivationFactory(HString(kClassName).Get(), &factory));
    return Get(factory, &IActivationFactory::ActivateInstance);
}

TEST(WinRTStripStereoClass, AnswersItsInterfacesAsOneObject) {
    const auto object = ActivateStripStereo();
    EXPECT_EQ(Get(object, &IInspectable::GetRuntimeClassName).View(), kClassName);
    EXPECT_EQ(As<IMediaExtension>(object)->SetProperties(nullptr), S_OK);
    EXPECT_FALSE(QueryAs<IMFTransform>(object));

    ULONG count = 0;
    IID* block = nullptr;
    Call(object, &IInspectable::GetIids, &count, &block);
    const TaskMemory<IID> owner(block);
    ASSERT_EQ(count, 3u);
    for (const IID& id : {block[0], block[1], block[2], __uuidof(IMarshal), __uuidof(IAgileObject)}) {
        ComPtr<IUnknown> part;
        ASSERT_HRESULT_SUCCEEDED(object->QueryInterface(id, &part));
        EXPECT_TRUE(IsSameObject(part.Get(), object.Get()));
    }

    ComPtr<IMFTransform> transform;
    ComPtr<IMFAttributes> attributes;
    ASSERT_HRESULT_SUCCEEDED(object->QueryInterface(block[2], &transform));
    EXPECT_HRESULT_SUCCEEDED(transform->GetAttributes(&attributes));
}

TEST(WinRTStripStereoClass, AWeakReferenceResolvesOnlyWhileTheObjectLives) {
    const int liveBefore = LiveObject::Count();
    auto object = ActivateStripStereo();
    auto weak = Get(object, &IWeakReferenceSource::GetWeakReference);
    EXPECT_EQ(Get(weak, &IWeakReference::Resolve, __uuidof(IInspectable)).Get(), object.Get());
    object.Reset();
    EXPECT_FALSE(Get(weak, &IWeakReference::Resolve, __uuidof(IInspectable)));
    weak.Reset();
    EXPECT_EQ(LiveObject::Count(), liveBefore);
}

TEST(WinRTStripStereoClass, IsBuiltIntoThePlugin) {
    const Bytes image = ReadBytes(BuildPath("bin/PeloraVideoWinRT.dll"));
    EXPECT_FALSE(
        std::ranges::search(std::as_bytes(std::span(image)), std::as_bytes(std::span(kClassName))).empty());
}

}  // namespace
}  // namespace Pelora::Testing
