// blowfish_test.cpp - the block cipher against the published ECB vectors and
// against OpenSSL's implementation, and Encrypt / Decrypt round trips and
// rejections.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "runtime/core/blowfish.h"
#include "runtime/core/rt_string.h"

namespace {

// Copies exactly `length` bytes, so zero bytes inside an RtString survive into the std::string
// used by the comparisons below.
std::string Str(const RtString& s) { return std::string(s.buffer, s.length); }

// With allowZero false each byte comes from 1..255. The round-trip test uses that for its texts
// because Decrypt ends at the first zero byte, so a zero inside the text would shorten the result.
std::string RandomBytes(std::mt19937& rng, size_t n, bool allowZero) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(allowZero ? rng() % 256 : 1 + rng() % 255);
    return s;
}

// Base 16; each vector field has 16 hex digits, which fit in 64 bits.
uint64_t ParseHex64(const char* h) { return std::stoull(h, nullptr, 16); }

// What Encrypt should give, computed by OpenSSL. Its ECB function reads each
// 32-bit half big-endian, ours little-endian: reversing the bytes of each half
// before and after makes the two agree on the same halves.
std::string ReferenceEncrypt(const std::string& key, const std::string& text) {
    BF_KEY k;
    // Passes the full key length. OpenSSL's key schedule uses at most 72 bytes, which is why the
    // 100-byte keys still agree.
    BF_set_key(&k, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    std::string padded = text;
    // Zero-pads to a whole number of 8-byte blocks, as Encrypt does: 9 bytes become 16, 8 stay 8,
    // 0 stays 0 and gives no block at all.
    padded.resize((text.size() + 7) / 8 * 8, '\0');
    std::string hex;
    for (size_t at = 0; at < padded.size(); at += 8) {
        unsigned char in[8], out[8];
        // The index (i / 4) * 4 + 3 - i % 4 maps i = 0..7 to 3, 2, 1, 0, 7, 6, 5, 4. That reverses
        // the bytes inside each 32-bit half while keeping the halves in place.
        for (int i = 0; i < 8; ++i) in[i] = static_cast<unsigned char>(padded[at + (i / 4) * 4 + 3 - i % 4]);
        BF_ecb_encrypt(in, out, &k, BF_ENCRYPT);
        for (int i = 0; i < 8; ++i) {
            char two[3];
            // Undoes the same per-half reversal on the output. Each byte then prints as two
            // lower-case hex digits, so one block gives 16 characters.
            snprintf(two, sizeof two, "%02x", out[(i / 4) * 4 + 3 - i % 4]);
            hex += two;
        }
    }
    return hex;
}

// Published Blowfish ECB vectors for 8-byte keys; halves big-endian.
struct Vector {
    // Each field is 16 hex digits read as one 64-bit number, most significant byte first.
    const char* key;
    const char* plain;
    const char* cipher;
};
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
};

TEST(BlowfishBlock, PublishedVectorsEncryptAndDecrypt) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        uint64_t key = ParseHex64(v.key);
        uint8_t keyBytes[8];
        // Key byte 0 is the top byte (key >> 56) and byte 7 the lowest, so the bytes go to the
        // schedule in the order the vector writes them.
        for (int i = 0; i < 8; ++i) keyBytes[i] = static_cast<uint8_t>(key >> (56 - 8 * i));
        BlowfishState st;
        BlowfishSetKey(st, keyBytes, 8);
        uint64_t plain = ParseHex64(v.plain);
        // The high 32 bits are the left half and the low 32 bits the right half. The block
        // functions take words, so byte order plays no part in this test.
        uint32_t l = static_cast<uint32_t>(plain >> 32), r = static_cast<uint32_t>(plain);
        BlowfishEncryptBlock(st, l, r);
        EXPECT_EQ((uint64_t{l} << 32 | r), ParseHex64(v.cipher));
        // l and r now hold the cipher halves; decrypting them with the same state must give back
        // the plain halves.
        BlowfishDecryptBlock(st, l, r);
        EXPECT_EQ((uint64_t{l} << 32 | r), plain);
    }
}

// Keys shorter than a word, odd lengths, the 56-byte maximum of the cipher's
// description, the 72 bytes the schedule can use, and longer (extra bytes unused).
TEST(BlowfishEncrypt, MatchesOpenSslForManyKeyAndTextLengths) {
    // A fixed seed keeps every random key and text the same from run to run.
    std::mt19937 rng(1234);
    for (size_t keyLength : {1u, 3u, 5u, 8u, 16u, 56u, 57u, 72u, 100u}) {
        for (size_t textLength : {1u, 7u, 8u, 9u, 16u, 33u, 200u}) {
            std::string key = RandomBytes(rng, keyLength, true);
            std::string text = RandomBytes(rng, textLength, true);
            SCOPED_TRACE(testing::Message() << "key " << keyLength << " text " << textLength);
            // Both RtStrings get explicit lengths, so the zero bytes RandomBytes may produce stay
            // part of the key and the text.
            RtString got = Encrypt(RtString(key.data(), static_cast<uint32_t>(key.size())),
                                   RtString(text.data(), static_cast<uint32_t>(text.size())));
            EXPECT_EQ(Str(got), ReferenceEncrypt(key, text));
        }
    }
}

TEST(BlowfishEncrypt, PadsWithZerosToWholeBlocksInLowerCaseHex) {
    RtString key("k");
    // An empty text gives an empty result, not a padded block.
    EXPECT_EQ(Encrypt(key, RtString()).length, 0u);
    // Eight bytes are exactly one block: 8 bytes give 16 hex digits.
    EXPECT_EQ(Encrypt(key, RtString("12345678")).length, 16u);  // no extra block
    RtString nine = Encrypt(key, RtString("123456789"));
    // Nine bytes pad to two blocks, so the result has 32 hex digits.
    EXPECT_EQ(nine.length, 32u);
    // Zero padding: the 9-byte text and the same text with explicit zeros agree.
    EXPECT_EQ(Str(nine), Str(Encrypt(key, RtString("123456789\0\0\0\0\0\0\0", 16))));
    // Each output character must be 0-9 or a-f.
    for (uint32_t i = 0; i < nine.length; ++i) {
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(nine.buffer[i])) || (nine.buffer[i] >= 'a' && nine.buffer[i] <= 'f'));
    }
}

TEST(BlowfishDecrypt, RoundTripsForKeysOfSeveralLengths) {
    std::mt19937 rng(99);
    for (size_t keyLength : {1u, 5u, 56u, 80u}) {
        for (size_t textLength : {1u, 7u, 8u, 9u, 64u, 1000u}) {
            std::string key = RandomBytes(rng, keyLength, true);
            std::string text = RandomBytes(rng, textLength, false);
            RtString k(key.data(), static_cast<uint32_t>(key.size()));
            RtString hex = Encrypt(k, RtString(text.data(), static_cast<uint32_t>(text.size())));
            // Both strings are rebuilt with explicit lengths, so zero bytes in the key are kept.
            // The texts have no zero byte, so the decrypted text must match in full.
            EXPECT_EQ(Str(Decrypt(k, hex)), text) << "key " << keyLength << " text " << textLength;
        }
    }
}

TEST(BlowfishDecrypt, WrongKeyDoesNotGiveThePlainText) {
    RtString hex = Encrypt(RtString("right"), RtString("attack at dawn"));
    EXPECT_NE(Str(Decrypt(RtString("wrong"), hex)), "attack at dawn");
}

TEST(BlowfishDecrypt, EndsAtTheFirstZeroByte) {
    RtString key("key");
    // The 12 bytes "abc", zero, "defghijk" pad to 16. Decryption gives back those bytes, but the
    // result stops at the zero at position 3.
    RtString hex = Encrypt(key, RtString("abc\0defghijk", 12));
    EXPECT_EQ(Str(Decrypt(key, hex)), "abc");
}

TEST(BlowfishDecrypt, AcceptsUpperCaseAndLowerCasesItsArgument) {
    RtString key("secret");
    RtString hex = Encrypt(key, RtString("Hello, world"));
    std::string lower = Str(hex);
    // Decrypt accepts the upper-cased hex. The last check shows that it lower-cases hex's own
    // bytes in place.
    UpperInPlace(hex);
    EXPECT_EQ(Str(Decrypt(key, hex)), "Hello, world");
    EXPECT_EQ(Str(hex), lower);
}

// Text that cannot be Encrypt's output, and an empty key, give the empty text.
TEST(BlowfishDecrypt, RejectsMalformedInputAndEmptyKey) {
    RtString key("secret");
    // Sixteen bytes make two blocks, so the hex is 32 characters.
    std::string good = Str(Encrypt(key, RtString("sixteen bytes!!!")));
    ASSERT_EQ(good.size(), 32u);
    // The bad inputs are: lengths 31, 17, 8 and 33, none a multiple of 16; a 'g' put in place of
    // the character at position 15; a space at position 30.
    const std::string bad[] = {
        good.substr(0, 31), good.substr(0, 17), good.substr(0, 8), good + "0",
        good.substr(0, 15) + "g" + good.substr(16), good.substr(0, 30) + " 1",
    };
    for (const std::string& b : bad) {
        // The hex texts contain no zero byte, so building from c_str keeps their full length.
        RtString hex(b.c_str());
        EXPECT_EQ(Decrypt(key, hex).length, 0u) << b;
    }
    RtString hex(good.c_str());
    // An empty key is rejected both by Decrypt and, on the next line, by Encrypt.
    EXPECT_EQ(Decrypt(RtString(), hex).length, 0u);
    EXPECT_EQ(Encrypt(RtString(), RtString("text")).length, 0u);
    RtString empty;
    EXPECT_EQ(Decrypt(key, empty).length, 0u);
}

}  // namespace
