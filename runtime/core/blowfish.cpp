// blowfish.cpp - the block cipher (key schedule, block function) and the two
// string commands built on it: Encrypt (ECB, zero padding, little-endian
// halves, lower-case hex out) and Decrypt (the inverse).
//
// A text too long to encrypt is the out-of-memory error (7).
#include "runtime/core/blowfish.h"

#include <cstring>

#include "runtime/core/rt_string.h"
#include "runtime/diag/errors.h"

namespace {

#include "runtime/core/blowfish_pi_tables.inc"

inline uint32_t Feistel(const BlowfishState& st, uint32_t x) {
    uint32_t h = st.s[0][x >> 24] + st.s[1][(x >> 16) & 0xFF];
    return (h ^ st.s[2][(x >> 8) & 0xFF]) + st.s[3][x & 0xFF];
}

inline uint32_t LoadLE(const uint8_t* b) {
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

inline void StoreLE(uint8_t* b, uint32_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void BlowfishEncryptBlock(const BlowfishState& st, uint32_t& left, uint32_t& right) {
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= st.p[i];
        r ^= Feistel(st, l);
        r ^= st.p[i + 1];
        l ^= Feistel(st, r);
    }
    l ^= st.p[16];
    r ^= st.p[17];
    left = r;  // the last round's swap is undone by writing the halves crosswise
    right = l;
}

void BlowfishDecryptBlock(const BlowfishState& st, uint32_t& left, uint32_t& right) {
    uint32_t l = left, r = right;
    for (int i = 17; i > 1; i -= 2) {
        l ^= st.p[i];
        r ^= Feistel(st, l);
        r ^= st.p[i - 1];
        l ^= Feistel(st, r);
    }
    l ^= st.p[1];
    r ^= st.p[0];
    left = r;
    right = l;
}

void BlowfishSetKey(BlowfishState& st, const uint8_t* key, size_t keyLength) {
    memcpy(st.p, kPiPArray, sizeof st.p);
    memcpy(st.s, kPiSBoxes, sizeof st.s);
    size_t j = 0;
    for (uint32_t& word : st.p) {
        uint32_t data = 0;
        for (int k = 0; k < 4; ++k) {
            data = data << 8 | key[j];
            if (++j == keyLength) j = 0;
        }
        word ^= data;
    }
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncryptBlock(st, l, r);
        st.p[i] = l;
        st.p[i + 1] = r;
    }
    for (auto& box : st.s) {
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncryptBlock(st, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

// ECB over the text's stored bytes, zero-filled to a multiple of 8. An empty key
// cannot drive the key schedule; the result is then empty rather than the text
// in the clear or a cipher under a made-up key.
RtString Encrypt(const RtString& key, const RtString& text) {
    RtString hex;
    if (key.length == 0) return hex;
    uint64_t padded = (static_cast<uint64_t>(text.length) + 7) & ~uint64_t{7};
    if (padded == 0) return hex;
    if (padded * 2 >= UINT32_MAX) {  // the hex text could not be held by a string
        FatalError(kErrOutOfMemory);
        return hex;
    }
    BlowfishState st;
    BlowfishSetKey(st, reinterpret_cast<const uint8_t*>(key.buffer), key.length);
    Reserve(hex, static_cast<uint32_t>(padded * 2), false);
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text.buffer);
    char* out = hex.buffer;
    for (uint64_t at = 0; at < padded; at += 8) {
        uint8_t block[8] = {};
        uint64_t take = text.length - at < 8 ? text.length - at : 8;
        memcpy(block, in + at, take);
        uint32_t l = LoadLE(block), r = LoadLE(block + 4);
        BlowfishEncryptBlock(st, l, r);
        StoreLE(block, l);
        StoreLE(block + 4, r);
        for (uint8_t b : block) {
            *out++ = kDigits[b >> 4];
            *out++ = kDigits[b & 15];
        }
    }
    hex.length = static_cast<uint32_t>(padded * 2);
    hex.buffer[hex.length] = 0;
    return hex;
}

// Lower-cases `hex` in place, then decrypts it. Text that cannot be the output
// of Encrypt - digit count not a multiple of 16, or a byte that is not a hex
// digit - and an empty key give the empty result.
RtString Decrypt(const RtString& key, RtString& hex) {
    LowerInPlace(hex);
    if (key.length == 0 || hex.length % 16 != 0) return RtString();
    for (uint32_t i = 0; i < hex.length; ++i) {
        if (HexValue(hex.buffer[i]) < 0) return RtString();
    }
    if (hex.length == 0) return RtString();
    BlowfishState st;
    BlowfishSetKey(st, reinterpret_cast<const uint8_t*>(key.buffer), key.length);
    RtString plain;
    Reserve(plain, hex.length / 2, false);
    for (uint32_t at = 0; at < hex.length; at += 16) {
        uint8_t block[8];
        for (int b = 0; b < 8; ++b) {
            const char* d = hex.buffer + at + 2 * b;
            block[b] = static_cast<uint8_t>(HexValue(d[0]) << 4 | HexValue(d[1]));
        }
        uint32_t l = LoadLE(block), r = LoadLE(block + 4);
        BlowfishDecryptBlock(st, l, r);
        StoreLE(block, l);
        StoreLE(block + 4, r);
        const void* zero = memchr(block, 0, 8);
        uint32_t keep = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - block) : 8;
        Append(plain, reinterpret_cast<const char*>(block), keep);
        if (zero) break;  // the text ends at its first zero byte
    }
    return plain;
}
