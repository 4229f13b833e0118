#pragma once

#include "tests/standins/winrt/Support.h"

namespace Pelora::Testing::Runtime {

ComPtr<IActivationFactory> CreateDataWriterFactory();
// The stream serves only to make a writer: nothing is ever stored in it.
ComPtr<IActivationFactory> CreateInMemoryStreamFactory();

}  // namespace Pelora::Testing::Runtime
