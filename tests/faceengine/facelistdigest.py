#!/usr/bin/env python3
"""Test vectors of the face-list digest: MD5 (RFC 1321) whose 32-bit words are
read and written big-endian instead of little-endian (the message words, the two
length words and the four result words). Written apart from the engine's C++ so
that the two can be checked against each other; the same routine in little-endian
order is checked against Python's own MD5 first.

Usage: facelistdigest.py  (prints the vectors of tst_facelist)"""

import hashlib
import math
import struct

S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
K = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]


def rotl(x, c):
    return ((x << c) | (x >> (32 - c))) & 0xFFFFFFFF


def md5(message, order):
    """order '<' is RFC 1321's MD5; '>' the digest of the face lists."""
    bits = (8 * len(message)) & 0xFFFFFFFFFFFFFFFF
    data = message + b"\x80" + b"\x00" * ((55 - len(message)) % 64)
    data += struct.pack(order + "II", bits & 0xFFFFFFFF, bits >> 32)
    a0, b0, c0, d0 = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for off in range(0, len(data), 64):
        M = struct.unpack(order + "16I", data[off:off + 64])
        A, B, C, D = a0, b0, c0, d0
        for i in range(64):
            if i < 16:
                F, g = (B & C) | (~B & D), i
            elif i < 32:
                F, g = (D & B) | (~D & C), (5 * i + 1) % 16
            elif i < 48:
                F, g = B ^ C ^ D, (3 * i + 5) % 16
            else:
                F, g = C ^ (B | ~D), (7 * i) % 16
            F = (F + A + K[i] + M[g]) & 0xFFFFFFFF
            A, D, C = D, C, B
            B = (B + rotl(F, S[i])) & 0xFFFFFFFF
        a0, b0, c0, d0 = [(x + y) & 0xFFFFFFFF for x, y in zip((a0, b0, c0, d0), (A, B, C, D))]
    return struct.pack(order + "4I", a0, b0, c0, d0)


def pattern(n):
    return bytes((i * 37 + 11) & 0xFF for i in range(n))


for m in [b"", b"abc", pattern(55), pattern(56), pattern(64), pattern(1000)]:
    assert md5(m, "<") == hashlib.md5(m).digest()

# Bytes (37 i + 11) mod 256 of each length: around the padding's limits (55, 56
# bytes) and the block's (63, 64, 65), several blocks.
for n in [0, 1, 55, 56, 63, 64, 65, 1000]:
    print('QTest::addRow("%d bytes") << %d << QByteArray::fromHex("%s");' % (n, n, md5(pattern(n), ">").hex()))
