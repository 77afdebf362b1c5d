#pragma once
// The digest that seals a saved face list: MD5 with its 32-bit words read and
// written big-endian (message words, the two length words, the result words).

#include <cstdint>

// The 16-byte digest of `size` bytes.
void SFB_FaceListDigest(const uint8_t *data, uint32_t size, uint8_t out[16]);
