/*
 * Turns blocks of interleaved records into per-field columns, and splits packed words into bit
 * fields. Each kernel runs up to three tiers: an AVX2 path chosen at run time on x86, an SSE2 path
 * when the build targets SSE2, and a scalar loop. Each tier returns or advances the index it
 * reached, and the next tier starts there, so every record or word is written once whichever tiers
 * run. The AVX2 paths use streaming stores only when every destination pointer is 32-byte aligned,
 * and end them with a store fence.
 */
#include "block_columns.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSC_X86 1
#endif

#ifdef OSC_X86
namespace {

bool has_avx2() {
    // The CPU query runs once, on the first call; a function-local static makes that
    // initialisation thread-safe.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Columns that are all 32-byte aligned take streaming stores: the parse writes twice as many
// bytes as it reads and nothing reads them back soon, so they bypass the cache instead of
// loading every destination line first.
bool aligned_32(const qint32* const* pointers, int count) {
    // OR-ing the addresses keeps any low bit that any pointer sets, so one test covers them all.
    // For example, 0x1000 and 0x1024 give 0x1024, whose low five bits are 4, so the set is not
    // aligned.
    quintptr bits = 0;
    for (int i = 0; i < count; ++i) bits |= reinterpret_cast<quintptr>(pointers[i]);
    return (bits & 31) == 0;
}

// Words k .. k + 7 of the 8 records from `r` on, as 8 vectors of one word each.
__attribute__((target("avx2"))) inline void transpose_8x8(const qint32* r, int record_length, int k,
                                                          __m256i* c) {
    __m256i w[8];
    for (int i = 0; i < 8; ++i) {
        // Unaligned loads, since records need not start on a 32-byte boundary. The caller must
        // keep k + 8 <= record_length, because 8 words of each record are read from k.
        w[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i * record_length + k));
    }
    // Three rounds of interleaving. The 32-bit unpacks pair records 0/1, 2/3 and so on. The 64-bit
    // unpacks put four records in each 128-bit lane, with word k+i in the low lane and k+i+4 in
    // the high lane. The lane permutes then join the low lanes (0x20) or high lanes (0x31) of
    // records 0-3 and 4-7, so c[i] holds word k+i of records 0 to 7.
    const __m256i t0 = _mm256_unpacklo_epi32(w[0], w[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(w[0], w[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(w[2], w[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(w[2], w[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(w[4], w[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(w[4], w[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(w[6], w[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(w[6], w[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    c[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    c[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    c[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    c[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    c[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    c[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    c[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    c[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Returns the number of records done.
__attribute__((target("avx2"))) int transpose_avx2(const qint32* block, int record_length,
                                                   int records, qint32* const* columns) {
    // Words covered by whole 8-word tiles. For example, record_length 21 gives 16, leaving words
    // 16 to 20 to the scalar tail.
    const int vector_words = record_length - record_length % 8;
    int s = 0;
    if (aligned_32(columns, record_length)) {
        // Sixteen records at a time, so each column gets one whole 64-byte line per step.
        for (; s + 16 <= records && vector_words == record_length; s += 16) {
            const qint32* r = block + static_cast<ptrdiff_t>(s) * record_length;
            for (int k = 0; k < record_length; k += 8) {
                __m256i low[8];
                __m256i high[8];
                transpose_8x8(r, record_length, k, low);
                transpose_8x8(r + 8 * record_length, record_length, k, high);
                for (int i = 0; i < 8; ++i) {
                    // Each column gets 16 consecutive samples, 64 bytes, at offset s. With the
                    // column 32-byte aligned and s a multiple of 16, both addresses are aligned,
                    // as _mm256_stream_si256 requires.
                    auto* out = reinterpret_cast<__m256i*>(columns[k + i] + s);
                    _mm256_stream_si256(out, low[i]);
                    _mm256_stream_si256(out + 1, high[i]);
                }
            }
        }
        // Streaming stores are weakly ordered; the fence makes them globally visible before any
        // later store.
        _mm_sfence();
    }
    // Continues wherever the 16-record loop stopped, 8 records a step, with unaligned stores.
    for (; s + 8 <= records; s += 8) {
        const qint32* r = block + static_cast<ptrdiff_t>(s) * record_length;
        int k = 0;
        for (; k < vector_words; k += 8) {
            __m256i c[8];
            transpose_8x8(r, record_length, k, c);
            for (int i = 0; i < 8; ++i) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns[k + i] + s), c[i]);
            }
        }
        // Words past the last whole tile are copied one by one for these 8 records.
        for (; k < record_length; ++k) {
            for (int i = 0; i < 8; ++i) columns[k][s + i] = r[i * record_length + k];
        }
    }
    // Fewer than 8 records may remain; the caller's SSE2 or scalar loop takes them from s.
    return s;
}

__attribute__((target("avx2"))) int extract_bits_avx2(const qint32* words, int count, int fields,
                                                      const quint32* masks, const int* shifts,
                                                      qint32* const* outputs) {
    int j = 0;
    // Same alignment rule as the transpose: 16 words per step give each output 64 aligned bytes.
    if (aligned_32(outputs, fields)) {
        for (; j + 16 <= count; j += 16) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j));
            const __m256i high =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j + 8));
            for (int f = 0; f < fields; ++f) {
                // Mask and shift are broadcast per field. _mm256_srl_epi32 is a logical shift, so
                // it matches the unsigned shift of the scalar loop and never fills in the sign
                // bit.
                const __m256i mask = _mm256_set1_epi32(static_cast<int>(masks[f]));
                const __m128i shift = _mm_cvtsi32_si128(shifts[f]);
                auto* out = reinterpret_cast<__m256i*>(outputs[f] + j);
                _mm256_stream_si256(out, _mm256_srl_epi32(_mm256_and_si256(low, mask), shift));
                _mm256_stream_si256(out + 1, _mm256_srl_epi32(_mm256_and_si256(high, mask), shift));
            }
        }
        _mm_sfence();
    }
    // The remaining whole groups of 8 words, with unaligned stores.
    for (; j + 8 <= count; j += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j));
        for (int f = 0; f < fields; ++f) {
            const __m256i masked =
                _mm256_and_si256(w, _mm256_set1_epi32(static_cast<int>(masks[f])));
            const __m256i value = _mm256_srl_epi32(masked, _mm_cvtsi32_si128(shifts[f]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outputs[f] + j), value);
        }
    }
    // Fewer than 8 words may remain for the caller's loops.
    return j;
}

}  // namespace
#endif

void BlockColumns::transpose(const qint32* block, int record_length, int records,
                             qint32* const* columns) {
    // s is the first record that no faster tier has done.
    int s = 0;
#ifdef OSC_X86
    // The check is made at run time, and the kernels carry their own target attribute, so a build
    // without AVX2 enabled still uses the path on CPUs that have it.
    if (has_avx2()) s = transpose_avx2(block, record_length, records, columns);
#endif
#ifdef __SSE2__
    // Four records at a time, read in order; each 4 x 4 tile of words is transposed in registers
    // and stored as four samples of four columns.
    const int vector_words = record_length - record_length % 4;
    for (; s + 4 <= records; s += 4) {
        // For example, records = 11 without AVX2: this loop does records 0-3 and 4-7, and the
        // scalar loop does 8-10.
        const qint32* r0 = block + static_cast<ptrdiff_t>(s) * record_length;
        const qint32* r1 = r0 + record_length;
        const qint32* r2 = r1 + record_length;
        const qint32* r3 = r2 + record_length;
        int k = 0;
        for (; k < vector_words; k += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + k));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + k));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + k));
            // Interleaving a with b and c with d, then joining their 64-bit halves, gives word k
            // of r0 to r3 in the first store, word k+1 in the second, and so on.
            const __m128i ab_low = _mm_unpacklo_epi32(a, b);
            const __m128i cd_low = _mm_unpacklo_epi32(c, d);
            const __m128i ab_high = _mm_unpackhi_epi32(a, b);
            const __m128i cd_high = _mm_unpackhi_epi32(c, d);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[k] + s),
                             _mm_unpacklo_epi64(ab_low, cd_low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[k + 1] + s),
                             _mm_unpackhi_epi64(ab_low, cd_low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[k + 2] + s),
                             _mm_unpacklo_epi64(ab_high, cd_high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[k + 3] + s),
                             _mm_unpackhi_epi64(ab_high, cd_high));
        }
        for (; k < record_length; ++k) {
            qint32* out = columns[k] + s;
            out[0] = r0[k];
            out[1] = r1[k];
            out[2] = r2[k];
            out[3] = r3[k];
        }
    }
#endif
    // The scalar tail takes the records the vector tiers left, or every record on other targets.
    for (; s < records; ++s) {
        const qint32* record = block + static_cast<ptrdiff_t>(s) * record_length;
        for (int k = 0; k < record_length; ++k) columns[k][s] = record[k];
    }
}

void BlockColumns::extract_bits(const qint32* words, int count, int fields, const quint32* masks,
                                const int* shifts, qint32* const* outputs) {
    // j is the first word that no faster tier has split.
    int j = 0;
#ifdef OSC_X86
    if (has_avx2()) j = extract_bits_avx2(words, count, fields, masks, shifts, outputs);
#endif
#ifdef __SSE2__
    // One load of four words serves every field of the word.
    for (; j + 4 <= count; j += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
        for (int f = 0; f < fields; ++f) {
            const __m128i masked = _mm_and_si128(w, _mm_set1_epi32(static_cast<int>(masks[f])));
            const __m128i value = _mm_srl_epi32(masked, _mm_cvtsi32_si128(shifts[f]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outputs[f] + j), value);
        }
    }
#endif
    for (; j < count; ++j) {
        // The word is read as unsigned so the shift is logical: a word 0x80000000 with mask
        // 0x80000000 and shift 31 gives 1, not -1.
        const auto w = static_cast<quint32>(words[j]);
        for (int f = 0; f < fields; ++f)
            outputs[f][j] = static_cast<qint32>((w & masks[f]) >> shifts[f]);
    }
}
