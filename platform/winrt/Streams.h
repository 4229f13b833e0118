/*
 * Gives the compiler what it needs to call Windows Runtime streams through their binary interface.
 * Short global names stand for the platform's types, and each asynchronous operation in use gets
 * an interface ID, so that __uuidof can name it in a query. Stream interfaces that are only named
 * elsewhere are defined as tables of virtual methods, where position, not name, decides what is
 * called. Bytes become an IBuffer by way of the data writer: the factory makes one, bytes are
 * written to it, and DetachBuffer hands out the result.
 */
#pragma once

// Windows.Storage.Streams.

#include "platform/winrt/Foundation.h"

#include <windows.storage.streams.h>

using ABI::Windows::Storage::Streams::IBuffer;
using ABI::Windows::Storage::Streams::IContentTypeProvider;
using ABI::Windows::Storage::Streams::IInputStream;
using ABI::Windows::Storage::Streams::IOutputStream;
using ABI::Windows::Storage::Streams::IRandomAccessStream;
using ABI::Windows::Storage::Streams::IRandomAccessStreamWithContentType;

// Passed by value across the binary interface, so the underlying type has to stay 32 bits wide.
// The values are bits: 1 and 2 together make 3.
enum class InputStreamOptions : UINT32 { None = 0, Partial = 1, ReadAhead = 2 };

using ReadOperation = IAsyncOperationWithProgress<IBuffer*, UINT32>;
// The Windows Runtime derives the ID of a generic interface from its type arguments, so an
// operation and each of its handler types have IDs of their own. Another result or progress type
// needs a new set; an ID left as it was would make queries fail or name the wrong interface.
__CRT_UUID_DECL(ReadOperation, 0xd26b2819, 0x897f, 0x5c7d, 0x84, 0xd6, 0x56, 0xd7, 0x96, 0x56, 0x14, 0x31)
__CRT_UUID_DECL(ReadOperation::CompletedHandler, 0x06386a7a, 0xe009, 0x5b0b, 0xab, 0x68, 0xa8, 0xe4, 0x8b,
                0x51, 0x66, 0x47)
__CRT_UUID_DECL(ReadOperation::ProgressHandler, 0xbf666554, 0x7605, 0x5d9a, 0xb1, 0x4e, 0x18, 0xd8, 0xc8,
                0x47, 0x2a, 0xfe)

using InputStreamOperation = IAsyncOperationWithProgress<IInputStream*, UINT64>;
// Progress is counted in 64 bits here but in 32 bits for ReadOperation, which makes the two
// unrelated types with unrelated IDs. Of the handlers, just the completed one is given an ID here.
__CRT_UUID_DECL(InputStreamOperation, 0x455aa601, 0xf13e, 0x5dee, 0xb9, 0xcb, 0x16, 0xb5, 0x31, 0x99, 0x63,
                0x27)
__CRT_UUID_DECL(InputStreamOperation::CompletedHandler, 0x8db69706, 0x3dd1, 0x5a28, 0x98, 0x6a, 0x93, 0xbe,
                0x07, 0x76, 0xd9, 0xc3)

using OpenStreamOperation = IAsyncOperation<IRandomAccessStreamWithContentType*>;
// An IAsyncOperation reports no progress, so there is no progress handler to give an ID to.
__CRT_UUID_DECL(OpenStreamOperation, 0xc4a57c5e, 0x32b0, 0x55b3, 0xad, 0x13, 0xce, 0x1c, 0x23, 0x04, 0x1e,
                0xd6)
__CRT_UUID_DECL(OpenStreamOperation::CompletedHandler, 0x3dddecf4, 0x1d39, 0x58e8, 0x83, 0xb1, 0xdb, 0xed,
                0x54, 0x1c, 0x7f, 0x35)

// MinGW names these three without defining them.
namespace ABI::Windows::Storage::Streams {

// The order of the methods is the contract. IUnknown and IInspectable take slots 0 to 5, so the
// first method declared here is called through slot 6.
struct IInputStream : IInspectable {
    virtual HRESULT ReadAsync(IBuffer* buffer, UINT32 count, InputStreamOptions options,
                              ReadOperation** operation) = 0;
};

// WriteAsync has to stay ahead of FlushAsync: swapped, a call to one would land in the other with
// the wrong arguments.
struct IOutputStream : IInspectable {
    virtual HRESULT WriteAsync(IBuffer* buffer, IAsyncOperationWithProgress<UINT32, UINT32>** operation) = 0;
    virtual HRESULT FlushAsync(IAsyncOperation<boolean>** operation) = 0;
};

struct IContentTypeProvider : IInspectable {
    virtual HRESULT get_ContentType(HSTRING* value) = 0;
};

}  // namespace ABI::Windows::Storage::Streams

// These stand after the namespace closes because the macro specialises a template that lives at
// global scope.
__CRT_UUID_DECL(IInputStream, 0x905a0fe2, 0xbc53, 0x11df, 0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda)
__CRT_UUID_DECL(IOutputStream, 0x905a0fe6, 0xbc53, 0x11df, 0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda)
__CRT_UUID_DECL(IContentTypeProvider, 0x97d098a5, 0x3b99, 0x4de9, 0x88, 0xa5, 0xe1, 0x1d, 0x2f, 0x50, 0xc7,
                0x95)

struct IDataWriter : IInspectable {
    // Unused methods still take up a slot each. These five fill slots 6 to 10, which puts
    // WriteByte in slot 11 and WriteBytes in slot 12.
    PELORA_UNUSED_SLOT(get_UnstoredBufferLength);
    PELORA_UNUSED_SLOT(get_UnicodeEncoding);
    PELORA_UNUSED_SLOT(put_UnicodeEncoding);
    PELORA_UNUSED_SLOT(get_ByteOrder);
    PELORA_UNUSED_SLOT(put_ByteOrder);
    virtual HRESULT WriteByte(BYTE value) = 0;
    virtual HRESULT WriteBytes(UINT32 count, BYTE* bytes) = 0;
    PELORA_UNUSED_SLOT(WriteBuffer);
    PELORA_UNUSED_SLOT(WriteBufferRange);
    PELORA_UNUSED_SLOT(WriteBoolean);
    PELORA_UNUSED_SLOT(WriteGuid);
    PELORA_UNUSED_SLOT(WriteInt16);
    PELORA_UNUSED_SLOT(WriteInt32);
    PELORA_UNUSED_SLOT(WriteInt64);
    PELORA_UNUSED_SLOT(WriteUInt16);
    PELORA_UNUSED_SLOT(WriteUInt32);
    PELORA_UNUSED_SLOT(WriteUInt64);
    PELORA_UNUSED_SLOT(WriteSingle);
    PELORA_UNUSED_SLOT(WriteDouble);
    PELORA_UNUSED_SLOT(WriteDateTime);
    PELORA_UNUSED_SLOT(WriteTimeSpan);
    PELORA_UNUSED_SLOT(WriteString);
    PELORA_UNUSED_SLOT(MeasureString);
    PELORA_UNUSED_SLOT(StoreAsync);
    PELORA_UNUSED_SLOT(FlushAsync);
    // The 18 placeholders above fill slots 13 to 30, so this is slot 31. A caller may leave out
    // methods after the last one it uses, but none in between.
    virtual HRESULT DetachBuffer(IBuffer** buffer) = 0;
};
__CRT_UUID_DECL(IDataWriter, 0x64b89265, 0xd341, 0x4922, 0xb3, 0x8a, 0xdd, 0x4a, 0xf8, 0x80, 0x8c, 0x4e)

struct IDataWriterFactory : IInspectable {
    virtual HRESULT CreateDataWriter(IOutputStream* stream, IDataWriter** writer) = 0;
};
__CRT_UUID_DECL(IDataWriterFactory, 0x338c67c2, 0x8b84, 0x4c2b, 0x9c, 0x50, 0x7b, 0x87, 0x67, 0x84, 0x7a,
                0x1f)
