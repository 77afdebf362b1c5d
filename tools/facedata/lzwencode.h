#pragma once
// Our LZW encoder for the face engine's mask templates: codes most significant
// bit first, 9 to 16 bits, clear 256, end 257, first code 258; the width grows
// as soon as the next free code reaches the width's limit (one code early, as in
// TIFF), and the dictionary is cleared before a code would need 17 bits. The
// stream starts with a clear and ends with the end code, padded with 0 bits.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace facedata
{

inline std::vector<uint8_t> lzwEncode(const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t code, int w) {
        acc = (acc << w) | code;
        bits += w;
        while (bits >= 8) {
            out.push_back(uint8_t(acc >> (bits - 8)));
            bits -= 8;
        }
        acc &= (uint64_t(1) << bits) - 1;
    };
    std::unordered_map<uint32_t, uint32_t> dict; // (prefix << 8) | byte -> code
    int w = 9;
    uint32_t limit = 512, next = 258;
    // Every data code reserves the next entry (the decoder defines it one code late).
    auto reserve = [&] {
        if (++next == limit) {
            ++w;
            limit *= 2;
        }
    };
    put(256, w);
    if (!in.empty()) {
        uint32_t cur = in[0];
        for (size_t i = 1; i < in.size(); ++i) {
            const uint32_t key = (cur << 8) | in[i];
            const auto it = dict.find(key);
            if (it != dict.end()) {
                cur = it->second;
                continue;
            }
            put(cur, w);
            dict.emplace(key, next);
            reserve();
            if (next == 65535) {
                put(256, w);
                dict.clear();
                w = 9;
                limit = 512;
                next = 258;
            }
            cur = in[i];
        }
        put(cur, w);
        reserve();
    }
    put(257, w);
    if (bits > 0)
        out.push_back(uint8_t(acc << (8 - bits)));
    return out;
}

} // namespace facedata
