/*
 * Collects written bytes in memory and hands them out as one buffer. Writes append to unstored_,
 * and DetachBuffer moves that into a MemoryBuffer, so the writer starts again from nothing.
 */
#include "tests/standins/winrt/DataWriter.h"

#include "tests/standins/winrt/Buffers.h"

namespace Pelora::Testing::Runtime {
namespace {

class InMemoryStream final : public RuntimeObject<IOutputStream> {
public:
    STDMETHODIMP WriteAsync(IBuffer*, IAsyncOperationWithProgress<UINT32, UINT32>**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP FlushAsync(IAsyncOperation<boolean>**) override { return E_NOTIMPL; }
};

class DataWriter final : public RuntimeObject<IDataWriter> {
public:
    STDMETHODIMP WriteByte(BYTE value) override { return WriteBytes(1, &value); }
    STDMETHODIMP WriteBytes(UINT32 count, BYTE* bytes) override {
        unstored_.insert(unstored_.end(), bytes, bytes + count);
        return S_OK;
    }
    STDMETHODIMP DetachBuffer(IBuffer** buffer) override {
        // The exchange leaves an empty vector behind: a second detach without a write in between
        // gives a buffer of length 0.
        return Return(Make<MemoryBuffer>(std::exchange(unstored_, {})), buffer);
    }

private:
    Bytes unstored_;
};

class DataWriterFactory final : public StaticsFactory<IDataWriterFactory> {
public:
    STDMETHODIMP CreateDataWriter(IOutputStream* stream, IDataWriter** writer) override {
        // The stream is checked for null and then dropped, so the writer holds no reference to it.
        return stream ? Return(Make<DataWriter>(), writer) : E_POINTER;
    }
};

}  // namespace

ComPtr<IActivationFactory> CreateDataWriterFactory() {
    return Make<DataWriterFactory>();
}

ComPtr<IActivationFactory> CreateInMemoryStreamFactory() {
    return Make<DefaultFactory<InMemoryStream>>();
}

}  // namespace Pelora::Testing::Runtime
