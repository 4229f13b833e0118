/*
 * Builds paths for test files, converts them for the plugins, and reads and writes whole files as
 * bytes.
 */
#include "tests/support/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace Pelora::Testing {

std::string BuildPath(const std::string& relativePath) {
    return PELORA_CHECKOUT "/build/" + relativePath;
}

std::string TemporaryPath(const std::string& name) {
    std::random_device random;
    return "/tmp/" + std::to_string(random()) + std::to_string(random()) + "-" + name;
}

std::wstring ToWindowsPath(const std::string& path) {
    // Taking the bytes as UTF-8 keeps names outside ASCII intact. Wine maps Z: to the Linux root
    // by default, so /tmp/a.png becomes Z:\tmp\a.png.
    std::wstring converted = L"Z:" + std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
    std::ranges::replace(converted, L'/', L'\\');
    return converted;
}

Bytes ReadBytes(const std::string& path) {
    // Opening at the end makes tellg the file's size; the read must then go back to the start.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) throw std::runtime_error("cannot read " + path);
    Bytes bytes(static_cast<size_t>(file.tellg()));
    file.seekg(0).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    return bytes;
}

void WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary);
    // Flushing here brings a late write error into the check below; in the destructor it would go
    // unnoticed.
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)).flush();
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::string WriteTemporary(const std::string& name, std::span<const uint8_t> bytes) {
    const std::string path = TemporaryPath(name);
    WriteBytes(path, bytes);
    return path;
}

}  // namespace Pelora::Testing
