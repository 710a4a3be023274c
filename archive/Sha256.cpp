/*
 * Computes SHA-256 over data given in pieces of any size. addData() passes whole 64-byte blocks to
 * the block function the constructor picked and keeps the remainder in m_buffer; result() feeds
 * the closing padding through that same path, reads the digest out of m_state and resets, so one
 * object can hash message after message. The portable and the instruction version take the same
 * arguments and leave the same state, in the plain order a to h, so nothing outside them depends
 * on which one runs.
 */
#include "Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define OSTRA12_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ostra {
namespace {

// The instruction version reads these four at a time with an aligned load, which may fault if the
// table is not on a 16-byte boundary.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kStart[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t rotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

void portableBlocks(uint32_t state[8], const unsigned char *data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[64];
        // Building each word from bytes by shifts gives the big-endian value on any processor and
        // needs no alignment of data.
        for (int i = 0; i < 16; ++i) {
            w[i] = uint32_t(data[4 * i]) << 24 | uint32_t(data[4 * i + 1]) << 16 |
                   uint32_t(data[4 * i + 2]) << 8 | uint32_t(data[4 * i + 3]);
        }
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 =
                rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 =
                rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            // Sums wrap modulo 2^32, as the algorithm requires. The first word made, w[16], comes
            // from w[0], w[1], w[9] and w[14].
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) +
                                ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const uint32_t t2 = (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) +
                                ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: each variable takes its neighbour's value before that neighbour
            // is overwritten, so e is set before d changes, and a comes last.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef OSTRA12_SHA_INSTRUCTIONS
// Four rounds at a time, as the instructions take them: the state is kept as ABEF and CDGH, and
// the message schedule in four registers of four words, each group made from the four before it.
__attribute__((target("sha,sse4.1,ssse3"))) void
instructionBlocks(uint32_t state[8], const unsigned char *data, size_t blocks)
{
    // Reverses the bytes within each 32-bit word, since the message is big-endian and x86 is not.
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4]));
    // Register names list the words from the highest lane to the lowest. The round instruction
    // wants a, b, e, f in one register and c, d, g, h in the other, so the two halves of the state
    // are regrouped here once and put back after the last block.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i message[4];
        for (int group = 0; group < 16; ++group) {
            // The slot about to be overwritten holds the words from 16 back, the oldest still
            // needed.
            __m128i &words = message[group % 4];
            if (group < 4) {
                words = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * group)),
                    byteOrder);
            } else {
                const __m128i last = message[(group + 3) % 4];
                __m128i next = _mm_sha256msg1_epu32(words, message[(group + 1) % 4]);
                // Adds the words from 7 back, which straddle two registers: for group 4 these are
                // words 9 to 12. The last step then needs the finished sum, because the upper two
                // new words depend on the lower two.
                next = _mm_add_epi32(next, _mm_alignr_epi8(last, message[(group + 2) % 4], 4));
                words = _mm_sha256msg2_epu32(next, last);
            }
            __m128i added = _mm_add_epi32(
                words, _mm_load_si128(reinterpret_cast<const __m128i *>(&kRound[4 * group])));
            // Each call does two rounds and returns the new ABEF, while the old ABEF becomes the
            // new CDGH. The two variables therefore swap roles, and after the second call each
            // again holds what its name says.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, added);
            added = _mm_shuffle_epi32(added, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, added);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), hgfe);
}

bool askProcessor()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return false;
    }
    // SSSE3 covers the byte shuffle and alignr, SSE4.1 the blend; the SHA bit is in leaf 7, which
    // older processors do not report.
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return false;
    }
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}
#else
bool askProcessor()
{
    return false;
}
#endif

} // namespace

bool Sha256::processorHasInstructions()
{
    // Asked once per process; later calls reuse the answer.
    static const bool has = askProcessor();
    return has;
}

Sha256::Sha256(Engine engine)
{
#ifdef OSTRA12_SHA_INSTRUCTIONS
    if (engine == Engine::Best && processorHasInstructions()) {
        m_blocks = instructionBlocks;
    }
#endif
    if (!m_blocks) {
        m_blocks = portableBlocks;
    }
    reset();
}

void Sha256::reset()
{
    std::memcpy(m_state, kStart, sizeof m_state);
    m_buffered = 0;
    m_length = 0;
}

void Sha256::addData(QByteArrayView data)
{
    auto bytes = reinterpret_cast<const unsigned char *>(data.data());
    size_t size = size_t(data.size());
    m_length += size;
    if (m_buffered > 0) {
        const size_t taken = std::min(size, sizeof m_buffer - m_buffered);
        std::memcpy(m_buffer + m_buffered, bytes, taken);
        m_buffered += taken;
        bytes += taken;
        size -= taken;
        // Still short of a block, so all the input is already in the buffer.
        if (m_buffered < sizeof m_buffer) {
            return;
        }
        m_blocks(m_state, m_buffer, 1);
        m_buffered = 0;
    }
    if (size >= 64) {
        m_blocks(m_state, bytes, size / 64);
        bytes += size / 64 * 64;
        size %= 64;
    }
    // Fewer than 64 bytes remain, so m_buffered stays below 64 between calls, which result()
    // relies on for its padding.
    std::memcpy(m_buffer, bytes, size);
    m_buffered = size;
}

QByteArray Sha256::result()
{
    // Taken before the padding is added, because addData() counts those bytes in m_length too.
    const uint64_t bits = m_length * 8;
    // 0x80, zeros up to 56 bytes of a block, then the length in bits, big-endian.
    unsigned char tail[72] = {0x80};
    // The padding and the 8 length bytes end exactly on a block boundary, so addData() leaves
    // nothing buffered. With 55 bytes buffered, 1 + 8 fill the block; with 56 the length no longer
    // fits, and 64 + 8 run on into a second block, the longest tail.
    const size_t padding = (m_buffered < 56 ? 56 : 120) - m_buffered;
    for (int i = 0; i < 8; ++i) {
        tail[padding + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    addData(QByteArrayView(reinterpret_cast<const char *>(tail), qsizetype(padding + 8)));
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<char>(m_state[i] >> (24 - 8 * j));
        }
    }
    reset();
    return digest;
}

} // namespace ostra
