#pragma once

// Windows.Foundation: what MinGW-w64 declares of it, and the generic interfaces. Each instantiation
// of a generic has an id of its own, declared where it is used.
//
// In every header of this folder the order of the methods is the binary interface. Slots after the
// last one that is called are left out, except in the interfaces that the plugin implements.

#include "platform/Com.h"

#include <activation.h>
#include <asyncinfo.h>
#include <eventtoken.h>
#include <windows.foundation.h>

// Keeps the place of a method that is never called, and whose parameters are therefore not declared.
#define PELORA_UNUSED_SLOT(name)      \
    virtual HRESULT Unused_##name() { \
        return E_NOTIMPL;             \
    }

using ABI::Windows::Foundation::DateTime;
using ABI::Windows::Foundation::IAsyncAction;
using ABI::Windows::Foundation::IAsyncActionCompletedHandler;
using ABI::Windows::Foundation::IClosable;
using ABI::Windows::Foundation::IUriRuntimeClass;
using ABI::Windows::Foundation::IUriRuntimeClassFactory;
using ABI::Windows::Foundation::TimeSpan;
using ABI::Windows::Foundation::Collections::IPropertySet;

inline constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000B);
inline constexpr HRESULT E_ILLEGAL_STATE_CHANGE = static_cast<HRESULT>(0x8000000D);
inline constexpr HRESULT E_ILLEGAL_METHOD_CALL = static_cast<HRESULT>(0x8000000E);
inline constexpr HRESULT E_ILLEGAL_DELEGATE_ASSIGNMENT = static_cast<HRESULT>(0x80000018);

struct IWeakReference : IUnknown {
    virtual HRESULT Resolve(REFIID id, IInspectable** object) = 0;
};
__CRT_UUID_DECL(IWeakReference, 0x00000037, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IWeakReferenceSource : IUnknown {
    virtual HRESULT GetWeakReference(IWeakReference** reference) = 0;
};
__CRT_UUID_DECL(IWeakReferenceSource, 0x00000038, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46)

struct IVectorChangedEventArgs : IInspectable {};
__CRT_UUID_DECL(IVectorChangedEventArgs, 0x575933df, 0x34fe, 0x4480, 0xaf, 0x15, 0x07, 0x69, 0x1f, 0x3d, 0x5d,
                0x9b)

template <class Sender, class Arguments>
struct ITypedEventHandler : IUnknown {
    virtual HRESULT Invoke(Sender sender, Arguments arguments) = 0;
};

template <class Result>
struct IAsyncOperation : IInspectable {
    struct CompletedHandler : IUnknown {
        virtual HRESULT Invoke(IAsyncOperation* operation, AsyncStatus status) = 0;
    };

    virtual HRESULT put_Completed(CompletedHandler* handler) = 0;
    virtual HRESULT get_Completed(CompletedHandler** handler) = 0;
    virtual HRESULT GetResults(Result* result) = 0;
};

template <class Result, class Progress>
struct IAsyncOperationWithProgress : IInspectable {
    struct ProgressHandler : IUnknown {
        virtual HRESULT Invoke(IAsyncOperationWithProgress* operation, Progress progress) = 0;
    };
    struct CompletedHandler : IUnknown {
        virtual HRESULT Invoke(IAsyncOperationWithProgress* operation, AsyncStatus status) = 0;
    };

    virtual HRESULT put_Progress(ProgressHandler* handler) = 0;
    virtual HRESULT get_Progress(ProgressHandler** handler) = 0;
    virtual HRESULT put_Completed(CompletedHandler* handler) = 0;
    virtual HRESULT get_Completed(CompletedHandler** handler) = 0;
    virtual HRESULT GetResults(Result* result) = 0;
};

template <class Value>
struct IReference : IInspectable {
    virtual HRESULT get_Value(Value* value) = 0;
};

// Kind tells apart the lists of two classes that are passed as the same interface.
template <class Element, class Kind = Element>
struct IVectorView : IInspectable {
    virtual HRESULT GetAt(UINT32 index, Element* element) = 0;
    virtual HRESULT get_Size(UINT32* size) = 0;
};

template <class Element>
struct IVector : IInspectable {
    virtual HRESULT GetAt(UINT32 index, Element* element) = 0;
    virtual HRESULT get_Size(UINT32* size) = 0;
};

template <class Key, class Value>
struct IMap : IInspectable {
    virtual HRESULT Lookup(Key key, Value* value) = 0;
    PELORA_UNUSED_SLOT(get_Size);
    virtual HRESULT HasKey(Key key, boolean* found) = 0;
    PELORA_UNUSED_SLOT(GetView);
    virtual HRESULT Insert(Key key, Value value, boolean* replaced) = 0;
};

using OptionalTimeSpan = IReference<TimeSpan>;
__CRT_UUID_DECL(OptionalTimeSpan, 0x604d0c4c, 0x91de, 0x5c2a, 0x93, 0x5f, 0x36, 0x2f, 0x13, 0xea, 0xf8, 0x00)

using OptionalDateTime = IReference<DateTime>;
__CRT_UUID_DECL(OptionalDateTime, 0x5541d8a7, 0x497c, 0x5aa4, 0x86, 0xfc, 0x77, 0x13, 0xad, 0xbf, 0x2a, 0x2c)

using StringMap = IMap<HSTRING, HSTRING>;
__CRT_UUID_DECL(StringMap, 0xf6d1f700, 0x49c2, 0x52ae, 0x81, 0x54, 0x82, 0x6f, 0x99, 0x08, 0x77, 0x3c)
