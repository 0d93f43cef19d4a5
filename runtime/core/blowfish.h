// blowfish.h - the 64-bit block cipher behind Encrypt and Decrypt: standard key
// schedule and block function, 16 rounds. Private to the runtime (and its tests);
// programs use Encrypt / Decrypt from rt_string.h.
//
// Halves are plain 32-bit values here; the byte order in which a caller reads
// them from a block is the caller's business (Encrypt reads them little-endian).
//
// The initial state comes from the digits of pi (blowfish_pi_tables.inc).
#pragma once

#include <cstddef>
#include <cstdint>

struct BlowfishState {
    uint32_t p[18];
    uint32_t s[4][256];
};

// Standard key schedule: the key's bytes are cycled over the P-array (4 bytes to
// a word, first byte most significant), then P and the S-boxes are replaced by
// repeatedly encrypting a zero block. Only the first 72 key bytes can take part.
// keyLength must be at least 1.
void BlowfishSetKey(BlowfishState& st, const uint8_t* key, size_t keyLength);
void BlowfishEncryptBlock(const BlowfishState& st, uint32_t& left, uint32_t& right);
void BlowfishDecryptBlock(const BlowfishState& st, uint32_t& left, uint32_t& right);
