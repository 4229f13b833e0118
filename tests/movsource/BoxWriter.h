#pragma once

// Builds QuickTime and MP4 boxes as a tree that a test can edit before it is written out.

#include "tests/support/Files.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace Pelora::Testing {

inline Bytes Join(const std::vector<Bytes>& pieces) {
    Bytes bytes;
    for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

template <class Integer>
Bytes BigEndian(const std::vector<Integer>& values) {
    Bytes bytes;
    for (const Integer value : values) {
        for (int byte = sizeof(Integer) - 1; byte >= 0; --byte)
            bytes.push_back(static_cast<uint8_t>(value >> 8 * byte));
    }
    return bytes;
}

inline constexpr auto& Big16 = BigEndian<uint16_t>;
inline constexpr auto& Big32 = BigEndian<uint32_t>;
inline constexpr auto& Big64 = BigEndian<uint64_t>;

inline Bytes Characters(std::string_view text) {
    return {text.begin(), text.end()};
}

struct TestBox {
    std::string type;
    Bytes fields;
    std::vector<TestBox> children;  // written after the fields

    // The first descendant on a path such as "trak/mdia/mdhd". Throws when there is none.
    TestBox& At(std::string_view path) {
        const auto child = std::ranges::find(children, path.substr(0, 4), &TestBox::type);
        if (child == children.end()) throw std::runtime_error("no box " + std::string(path));
        return path.size() > 4 ? child->At(path.substr(5)) : *child;
    }

    // Replaces the first child of the same type, or adds one.
    void Put(const TestBox& box) {
        const auto child = std::ranges::find(children, box.type, &TestBox::type);
        (child == children.end() ? children.emplace_back() : *child) = box;
    }

    // A box without a type is written without a header: a whole file, or bytes among children.
    Bytes Write() const {
        std::vector<Bytes> pieces = {fields};
        for (const TestBox& child : children) pieces.push_back(child.Write());
        const Bytes payload = Join(pieces);
        if (type.empty()) return payload;
        return Join({Big32({static_cast<uint32_t>(payload.size() + 8)}), Characters(type), payload});
    }
};

// Version and flags of zero, the number of entries, and the entries of that many words each.
inline TestBox MakeTableBox(const std::string& type, size_t wordsPerEntry,
                            const std::vector<uint32_t>& words) {
    return {type, Join({Big32({0, static_cast<uint32_t>(words.size() / wordsPerEntry)}), Big32(words)})};
}

}  // namespace Pelora::Testing
