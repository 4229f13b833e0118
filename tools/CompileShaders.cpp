// compile_shaders COMPILER_DLL SOURCE PROFILE OUTPUT [DEFINE...]

#include "platform/Com.h"

#include <d3dcompiler.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argumentCount, char** arguments) {
    if (argumentCount < 5) return 2;
    const auto compile = Pelora::FindExport<decltype(D3DCompile)>(LoadLibraryA(arguments[1]), "D3DCompile");
    if (!compile) {
        std::fprintf(stderr, "cannot load %s\n", arguments[1]);
        return 1;
    }

    std::ifstream file(arguments[2], std::ios::binary);
    const std::string source(std::istreambuf_iterator<char>(file), {});
    std::vector<D3D_SHADER_MACRO> defines;
    for (int index = 5; index < argumentCount; ++index) defines.push_back({arguments[index], "1"});
    defines.push_back({});

    ComPtr<ID3DBlob> bytecode;
    ComPtr<ID3DBlob> messages;
    const HRESULT result =
        compile(source.data(), source.size(), arguments[2], defines.data(), D3D_COMPILE_STANDARD_FILE_INCLUDE,
                "main", arguments[3], D3DCOMPILE_OPTIMIZATION_LEVEL3 | D3DCOMPILE_WARNINGS_ARE_ERRORS, 0,
                &bytecode, &messages);
    if (messages) std::fputs(static_cast<const char*>(messages->GetBufferPointer()), stderr);
    if (FAILED(result)) return 1;

    std::ofstream output(arguments[4], std::ios::binary);
    output.write(static_cast<const char*>(bytecode->GetBufferPointer()),
                 static_cast<std::streamsize>(bytecode->GetBufferSize()));
    return output.good() ? 0 : 1;
}
