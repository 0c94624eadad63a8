// SPDX-License-Identifier: MIT
// A text's last few bytes looked at sixteen at a time, as the scans of the
// JSON and markup writers take them.
#ifndef SDWHOST_RENDER_LAST_SIXTEEN_H
#define SDWHOST_RENDER_LAST_SIXTEEN_H

#if defined(__SSE2__)
#  include <emmintrin.h>

#  include <cstddef>
#  include <cstdint>

namespace sdwhost {

// Sixteen bytes of 0xFF, then sixteen of zero: loaded from 16 - n, the
// first n bytes of a mask.
alignas(16) inline constexpr uint8_t kFirstBytes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The last sixteen bytes of data[0, size), those before at taken as spaces,
// which no scan stops at (size >= 16, at within the last sixteen).
inline __m128i LastSixteenFrom(const char *data, size_t at, size_t size) {
    const size_t seen = 16 - (size - at);  // bytes of the window before at
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size - 16));
    const __m128i before =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstBytes + 16 - seen));
    return _mm_or_si128(_mm_andnot_si128(before, last), _mm_and_si128(before, _mm_set1_epi8(' ')));
}

}  // namespace sdwhost

#endif
#endif
