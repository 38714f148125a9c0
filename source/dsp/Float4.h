#pragma once

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define PULSOR_FLOAT4_SSE 1
#else
    #define PULSOR_FLOAT4_SSE 0
#endif

#include <cmath>
#include <utility>

/**
    Four floats processed together, for loops that run independent channels side by side. Every
    operation is the IEEE operation of the scalar code on each lane (no fused or reordered
    arithmetic), so a lane gives exactly the bits its scalar loop gives. SSE2 on x86-64, plain
    arrays elsewhere.
*/
struct Float4
{
#if PULSOR_FLOAT4_SSE
    __m128 v;

    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    static Float4 fill (float x) noexcept { return { _mm_set1_ps (x) }; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    Float4 operator-() const noexcept { return { _mm_xor_ps (v, _mm_set1_ps (-0.0f)) }; }
    Float4 abs() const noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), v) }; }

    /** Lane masks of a > b and a < b. */
    friend Float4 greater (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
    friend Float4 less (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }

    /** mask ? a : b, lane by lane. */
    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
    }

    /** Stores lanes 0 to 2 only. */
    void storeThree (float* p) const noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
        _mm_store_ss (p + 2, _mm_movehl_ps (v, v));
    }

    /** The lanes moved up by one, with first in lane 0: (first, v0, v1, v2). */
    static Float4 shiftIn (float first, Float4 a) noexcept
    {
        return { _mm_move_ss (_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (first)) };
    }

    /** Rows of four channels to lanes and back: after the call row k holds sample k of every
        channel (and the reverse). */
    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }
#else
    float v[4];

    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = v[i]; }
    static Float4 fill (float x) noexcept { return { { x, x, x, x } }; }

    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i) r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }

    Float4 operator-() const noexcept { return each (*this, *this, [] (float x, float) { return -x; }); }
    Float4 abs() const noexcept { return each (*this, *this, [] (float x, float) { return std::abs (x); }); }

    // Masks hold 1 or 0 in this form.
    friend Float4 greater (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? 1.0f : 0.0f; }); }
    friend Float4 less (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? 1.0f : 0.0f; }); }

    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i) r.v[i] = mask.v[i] != 0.0f ? a.v[i] : b.v[i];
        return r;
    }

    void storeThree (float* p) const noexcept { for (int i = 0; i < 3; ++i) p[i] = v[i]; }
    static Float4 shiftIn (float first, Float4 a) noexcept { return { { first, a.v[0], a.v[1], a.v[2] } }; }

    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        Float4* rows[] = { &a, &b, &c, &d };
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i]->v[j], rows[j]->v[i]);
    }
#endif
};
