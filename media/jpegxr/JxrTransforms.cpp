// media/jpegxr/JxrTransforms.cpp
#include "media/jpegxr/JxrTransforms.h"

namespace jpegxr {

namespace {

// The scale step inlined into the filters that run it for every window.
inline void scaleStep(int32_t& p, int32_t& q)
{
    // Each line changes one value by an amount that depends on the other alone, so the step can be
    // undone exactly although the shifts drop bits. For 100 and 0 the values end as 118 and 72.
    // The shifts round separately; merging them would change the low bits.
    p = p + q;
    q = (p >> 1) - q;
    p = p + ((3 * q) >> 3);
    q = q - (p >> 10);
    q = q + (p >> 7);
    q = q + ((3 * p) >> 4);
}

} // namespace

void jxrScaleStep(int32_t& p, int32_t& q)
{
    scaleStep(p, q);
}

// Takes scaleStep's lines in reverse order. From 118 and 72, q goes back to 50, p to 100 and q to
// 0. The line with (p >> 1) - q is its own reverse as long as p is the same.
void jxrScaleStepForward(int32_t& p, int32_t& q)
{
    q = q - ((3 * p) >> 4);
    q = q - (p >> 7);
    q = q + (p >> 10);
    p = p - ((3 * q) >> 3);
    q = (p >> 1) - q;
    p = p - q;
}

// q is raised from p, p from q, and q again from the new p: 100 and 0 give q = 25, p = 113, q =
// 53. The pre-filter must use the same rounding terms, or the pair no longer cancels.
void jxrTwoPointPostFilter(int32_t& p, int32_t& q)
{
    q = q + ((p + 2) >> 2);
    p = p + ((q + 1) >> 1);
    p = p + (q >> 5);
    p = p + (q >> 9);
    p = p + (q >> 13);
    q = q + ((p + 2) >> 2);
}

void jxrTwoPointPreFilter(int32_t& p, int32_t& q)
{
    q = q - ((p + 2) >> 2);
    // The three shifts can share one line because q does not change between them.
    p = p - (q >> 13) - (q >> 9) - (q >> 5);
    p = p - ((q + 1) >> 1);
    q = q - ((p + 2) >> 2);
}

namespace {
// The four lines before Middle and the four after it undo each other, so the same frame serves
// both directions: with the reverse Middle, the whole function is reversed. Only the sums p and q
// pass through Middle; s and r hold the differences meanwhile.
template <void (*Middle)(int32_t&, int32_t&)> void twoByTwo(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
{
    p = p + s;
    q = q + r;
    s = s - ((p + 1) >> 1);
    r = r - ((q + 1) >> 1);
    Middle(p, q);
    s = s + ((p + 1) >> 1);
    r = r + ((q + 1) >> 1);
    p = p - s;
    q = q - r;
}
} // namespace

void jxr2x2PostFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
{
    twoByTwo<jxrTwoPointPostFilter>(p, q, r, s);
}

void jxr2x2PreFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
{
    twoByTwo<jxrTwoPointPreFilter>(p, q, r, s);
}

// Pairs the outer values p, s and the inner values q, r, and treats both pairs alike except where
// r and s are mixed. A flat window stays flat but is scaled: four 10s become sums of 20 and
// differences of 0, then 28 and 0, and end as four 14s.
void jxrFourPointPostFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
{
    p = p + s;
    q = q + r;
    s = s - ((p + 1) >> 1);
    r = r - ((q + 1) >> 1);
    scaleStep(p, s);
    scaleStep(q, r);
    p = p + ((3 * s + 4) >> 3);
    q = q + ((3 * r + 4) >> 3);
    s = s - (p >> 1);
    r = r - (q >> 1);
    p = p + s;
    q = q + r;
    s = -s;
    r = -r;
    // r is changed first and s then uses the new r, so the pre-filter has to restore s before r.
    r = r - ((s + 1) >> 1);
    s = s + ((r + 1) >> 1);
    s = s + ((p + 1) >> 1);
    r = r + ((q + 1) >> 1);
    p = p - s;
    q = q - r;
}

// Four 14s come back as four 10s. A change to a rounding term or to the order in
// jxrFourPointPostFilter needs its counterpart here.
void jxrFourPointPreFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s)
{
    // The post-filter's steps undone, last first.
    p = p + s;
    q = q + r;
    s = s - ((p + 1) >> 1);
    r = r - ((q + 1) >> 1);
    s = s - ((r + 1) >> 1);
    r = r + ((s + 1) >> 1);
    s = -s;
    r = -r;
    p = p - s;
    q = q - r;
    s = s + (p >> 1);
    r = r + (q >> 1);
    p = p - ((3 * s + 4) >> 3);
    q = q - ((3 * r + 4) >> 3);
    jxrScaleStepForward(p, s);
    jxrScaleStepForward(q, r);
    s = s + ((p + 1) >> 1);
    r = r + ((q + 1) >> 1);
    p = p - s;
    q = q - r;
}

namespace {

// Mixes four values with a single halving, t. The sum w + x and the difference z - y come out
// unchanged, which lets unstepH form the same t again. For 10, 4, 6, 2, t is 9 and the result 11,
// 3, 5, 1; the sum stays 14 and the difference -4.
void stepH(int32_t& w, int32_t& x, int32_t& y, int32_t& z)
{
    int32_t w1 = w + x;
    int32_t t = (w1 + y - z) >> 1;
    int32_t newY = t - x;
    int32_t newX = t - y;
    int32_t newW = w1 + y - t;
    int32_t newZ = z - y + newY;
    w = newW;
    x = newX;
    y = newY;
    z = newZ;
}

// u changes first, then v from the new u: 10 and 4 become 8 and 8. unstepR goes the other way
// round, v before u.
void stepR(int32_t& u, int32_t& v)
{
    u = u - ((v + 1) >> 1);
    v = v + ((u + 1) >> 1);
}

// The results u and v are left whole in x and z, so unstepG can read them directly and recover w1
// and y1 from them.
void stepG(int32_t& w, int32_t& x, int32_t& y, int32_t& z)
{
    int32_t w1 = w - x;
    int32_t y1 = y + ((3 * z + 4) >> 3);
    int32_t u = z - (w1 >> 1);
    int32_t v = ((y1 - w1) >> 1) - x;
    w = w1 + u;
    x = u;
    y = y1 - v;
    z = v;
}

} // namespace

void jxr4x4PostFilter(int32_t* const a[16])
{
    // The sixteen places never overlap: worked on as locals, so that each
    // store need not be assumed to change the others.
    int32_t a0 = *a[0], a1 = *a[1], a2 = *a[2], a3 = *a[3], a4 = *a[4], a5 = *a[5], a6 = *a[6], a7 = *a[7],
            a8 = *a[8], a9 = *a[9], a10 = *a[10], a11 = *a[11], a12 = *a[12], a13 = *a[13], a14 = *a[14],
            a15 = *a[15];
    // Counting the places in rows of four, each call takes a place and its mirror images about the
    // centre: 0 with 3, 12 and 15, or 5 with 6, 9 and 10. The later steps work on the sums and
    // differences this leaves.
    stepH(a0, a15, a12, a3);
    stepH(a1, a14, a13, a2);
    stepH(a4, a11, a8, a7);
    stepH(a5, a10, a9, a6);
    stepR(a13, a12);
    stepR(a9, a8);
    stepR(a7, a3);
    stepR(a6, a2);
    {
        int32_t& l = a15;
        int32_t& d = a10;
        int32_t& e = a11;
        int32_t& h = a14;
        l = l + d;
        h = h - e;
        // m, k and e0 keep values from before the lines that change l and e. The pre-filter works
        // out the same three again, so they must be taken at exactly these points.
        int32_t m = l;
        d = d - (m >> 1);
        int32_t k = h >> 1;
        int32_t e0 = e;
        e = e + k;
        d = d - ((3 * k + 3 * e0 + 6) >> 3);
        e = e + ((3 * d + 2) >> 2);
        d = d - ((3 * e + 4) >> 3);
        e = e - k;
        d = d + (m >> 1);
        h = h + e;
        l = l - d;
    }
    scaleStep(a0, a15);
    scaleStep(a1, a14);
    scaleStep(a4, a11);
    scaleStep(a5, a10);
    stepG(a3, a12, a0, a15);
    stepG(a2, a13, a1, a14);
    stepG(a7, a8, a4, a11);
    stepG(a6, a9, a5, a10);
    const int32_t out[16] = { a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15 };
    // Written back at the end, through pointers that must name sixteen different places; with a
    // repeated one, only the last value stored would remain.
    for (int i = 0; i < 16; ++i)
        *a[i] = out[i];
}

namespace {

// The post-filter's auxiliary steps undone.
void unstepH(int32_t& w, int32_t& x, int32_t& y, int32_t& z)
{
    // The post-filter kept w + x and the differences y - x and z - y.
    int32_t sum = w + x;
    // Equals the t of stepH, since sum and z - y are the same before and after that step.
    int32_t t = (sum - z + y) >> 1;
    int32_t oldX = t - y;
    int32_t oldY = t - x;
    int32_t oldZ = z - y + oldY;
    w = sum - oldX;
    x = oldX;
    y = oldY;
    z = oldZ;
}

void unstepR(int32_t& u, int32_t& v)
{
    v = v - ((u + 1) >> 1);
    u = u + ((v + 1) >> 1);
}

void unstepG(int32_t& w, int32_t& x, int32_t& y, int32_t& z)
{
    int32_t u = x, v = z;
    int32_t w1 = w - u;
    int32_t y1 = y + v;
    // z must be restored before y, whose correction is computed from the original z.
    z = u + (w1 >> 1);
    x = ((y1 - w1) >> 1) - v;
    y = y1 - ((3 * z + 4) >> 3);
    w = w1 + x;
}

} // namespace

void jxr4x4PreFilter(int32_t* const a[16])
{
    int32_t a0 = *a[0], a1 = *a[1], a2 = *a[2], a3 = *a[3], a4 = *a[4], a5 = *a[5], a6 = *a[6], a7 = *a[7],
            a8 = *a[8], a9 = *a[9], a10 = *a[10], a11 = *a[11], a12 = *a[12], a13 = *a[13], a14 = *a[14],
            a15 = *a[15];
    // The post-filter's five steps undone, last first.
    unstepG(a3, a12, a0, a15);
    unstepG(a2, a13, a1, a14);
    unstepG(a7, a8, a4, a11);
    unstepG(a6, a9, a5, a10);
    // The scale steps come between unstepG and the rotation, the mirror of their place in the
    // post-filter. A step moved there must move here too.
    jxrScaleStepForward(a0, a15);
    jxrScaleStepForward(a1, a14);
    jxrScaleStepForward(a4, a11);
    jxrScaleStepForward(a5, a10);
    {
        int32_t& l = a15;
        int32_t& d = a10;
        int32_t& e = a11;
        int32_t& h = a14;
        l = l + d;
        h = h - e;
        int32_t m = l;
        int32_t k = h >> 1;
        d = d - (m >> 1);
        e = e + k;
        d = d + ((3 * e + 4) >> 3);
        e = e - ((3 * d + 2) >> 2);
        int32_t e0 = e - k;
        d = d + ((3 * k + 3 * e0 + 6) >> 3);
        e = e0;
        d = d + (m >> 1);
        h = h + e;
        l = l - d;
    }
    unstepR(a13, a12);
    unstepR(a9, a8);
    unstepR(a7, a3);
    unstepR(a6, a2);
    unstepH(a0, a15, a12, a3);
    unstepH(a1, a14, a13, a2);
    unstepH(a4, a11, a8, a7);
    unstepH(a5, a10, a9, a6);
    const int32_t out[16] = { a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15 };
    for (int i = 0; i < 16; ++i)
        *a[i] = out[i];
}

void jxrInverseCoreTransform(int32_t dc, const int32_t* ac, int32_t* out)
{
    // All inputs are copied before the first store, so out may overlap ac. A DC of 16 with zero
    // coefficients gives sixteen samples of 4.
    const int32_t c0 = dc, c1 = ac[0], c2 = ac[1], c3 = ac[2], c4 = ac[3], c5 = ac[4], c6 = ac[5], c7 = ac[6],
                  c8 = ac[7], c9 = ac[8], c10 = ac[9], c11 = ac[10], c12 = ac[11], c13 = ac[12], c14 = ac[13],
                  c15 = ac[14];
    int32_t m = c13 + ((c7 - c13) >> 1);
    int32_t o = c5 + c15;
    int32_t e = c15 - ((o >> 1) + ((3 * m + 3) >> 3));
    int32_t r = (3 * e + 3) >> 2;
    int32_t f = c8 - c2;
    int32_t t = c0 + c10;
    int32_t u = (t - f + 1) >> 1;
    int32_t f2 = c1 - c11;
    int32_t v = c3 + c9;
    int32_t g = c3 - (v >> 1);
    int32_t w = f2 - ((3 * v + 4) >> 3);
    v = v + ((3 * w + 4) >> 3);
    int32_t A = c6 + c12;
    int32_t b = c12 - (A >> 1);
    int32_t f3 = c4 - c14;
    int32_t B = f3 - ((3 * A + 4) >> 3);
    A = A + ((3 * B + 4) >> 3);
    e = e + (o >> 1) - ((3 * m + 3 * r + 4) >> 3);
    t = t + o + c2 - e - u;
    int32_t l = c11 + ((f2 + 1) >> 1) - ((3 * g + 4) >> 3);
    int32_t C = l - ((v + 1) >> 1);
    int32_t d = c14 + ((f3 + 1) >> 1) - ((3 * b + 4) >> 3);
    int32_t D = d - ((A + 1) >> 1);
    A = A + D - C - v;
    v = ((t - A) >> 1) - C - v;
    // Uses t before it is reassigned below; out[3] and out[12] need the later value.
    out[0] = t - v;
    int32_t h = u - c10;
    int32_t a = c7 + r;
    b = ((B + 1) >> 1) - b - ((3 * d + 4) >> 3);
    g = ((w + 1) >> 1) - g - ((3 * l + 4) >> 3);
    // One rounded half is shared by four outputs. Since it is added in some and subtracted in
    // others, the lost bit cancels: out[1] + out[13] is exactly h + f + g.
    int32_t E = (h + f + b + g - a - B) >> 1;
    out[1] = h + f + g - a - E;
    out[2] = a + E + B - b - g;
    t = ((t - A) >> 1) + e - o;
    out[3] = t + A;
    int32_t c = c13 + r;
    w = w - g;
    int32_t F = (h + w - c - b) >> 1;
    out[4] = h + w - c - F;
    int32_t G = (e + u + C - c2 - D) >> 1;
    out[5] = e + u + C - c2 - G;
    out[6] = G + D - e - C;
    out[7] = c + F + b - w;
    out[8] = c + F;
    out[9] = G - e;
    out[10] = G - C;
    out[11] = F - w;
    out[12] = t;
    out[13] = a + E;
    out[14] = E - g;
    out[15] = v;
}

// For values that lie together, DC first; the result replaces them. The DC is passed by value, so
// writing c[0] cannot disturb it.
void jxrInverseCoreTransform(int32_t* c)
{
    int32_t ac[15];
    for (int i = 0; i < 15; ++i)
        ac[i] = c[i + 1];
    jxrInverseCoreTransform(c[0], ac, c);
}

// The encoding direction, in place: sixteen samples of 4 give 16 in place 0 and zeros elsewhere.
void jxrForwardCoreTransform(int32_t* x)
{
    const int32_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7],
                  x8 = x[8], x9 = x[9], x10 = x[10], x11 = x[11], x12 = x[12], x13 = x[13], x14 = x[14],
                  x15 = x[15];
    int32_t z[16];
    int32_t v = x15 + x0;
    int32_t w = x3 - x12;
    int32_t t = ((v - w) >> 1) - x15;
    int32_t u = ((v - w) >> 1) - x12;
    int32_t A = ((x14 + x1 + x13 - x2) >> 1) - x13;
    int32_t f = x5 + x10;
    int32_t k = x6 - x9;
    int32_t m = ((f - k) >> 1) - x9;
    int32_t e = x4 + x11;
    int32_t r = x7 - x8;
    v = v + f - m - u;
    int32_t l = ((e - r) >> 1) - x8;
    int32_t B = x14 + x1 + l - A - e;
    int32_t C = (v - B + 1) >> 1;
    z[4] = C + m - f;
    z[5] = C + l - e;
    z[0] = v + e - C - l;
    z[1] = C + m + B - f;
    // f is replaced only now, because z[1] and z[4] need the plain sum. The half is the one used
    // for m, so k must still be unchanged here.
    f = ((f - k) >> 1) - x10;
    w = w + t - f - k;
    k = k + f + ((w + 1) >> 1);
    e = ((e - r) >> 1) - x11;
    int32_t a = ((x14 + x1 + x13 - x2) >> 1) - x14;
    int32_t c = x2 + e + r + a - x13;
    r = ((c + 1) >> 1) - e - r - ((3 * k + 4) >> 3);
    w = w - ((3 * c + 4) >> 3);
    c = c + ((3 * w + 4) >> 3);
    k = k + ((3 * r + 4) >> 3) - ((c + 1) >> 1);
    z[6] = k;
    r = r + (w >> 1);
    z[7] = r;
    z[3] = w - r;
    z[2] = k + c;
    int32_t d = f + ((t - f + 1) >> 1);
    int32_t E = ((e + a + 1) >> 1) - a - ((3 * d + 4) >> 3);
    t = t - f - ((3 * (e + a) + 4) >> 3);
    int32_t F = E + (t >> 1);
    z[13] = F;
    z[12] = t - F;
    e = e + a + ((3 * t + 4) >> 3);
    d = d + ((3 * E + 4) >> 3) - ((e + 1) >> 1);
    z[8] = d + e;
    z[9] = d;
    int32_t G = ((l - A) >> 1) - l;
    int32_t H = m + ((3 * G + 4) >> 3);
    G = G - ((3 * (H - ((m + u) >> 1)) + 3) >> 2);
    H = H + ((3 * G + 3) >> 3);
    z[10] = H;
    G = G - ((l - A) >> 1);
    z[11] = G;
    z[14] = G + l - A;
    z[15] = m + u - H;
    // The results are worked out in a different order from the one the inverse reads: z[1] goes to
    // place 8 and z[13] to place 3. The table must name each place once.
    static constexpr int kPlace[16] = { 0, 8, 4, 6, 2, 10, 14, 12, 1, 11, 15, 13, 9, 3, 7, 5 };
    for (int i = 0; i < 16; ++i)
        x[kPlace[i]] = z[i];
}

// Its own inverse: v[0] + v[3] and v[1] - v[2] do not change, so a second run finds the same t.
// 10, 4, 6, 2 become 11, 3, 5, 1, and these turn back into 10, 4, 6, 2.
void jxrHadamard2x2(int32_t* v)
{
    int32_t a = v[0], b = v[1], c = v[2], d = v[3];
    int32_t t1 = a + d;
    int32_t t2 = b - c;
    int32_t t = (t1 - t2) >> 1;
    int32_t c2 = t - d;
    int32_t d2 = t - c;
    v[0] = t1 - d2;
    v[1] = c2 + t2;
    v[2] = c2;
    v[3] = d2;
}

// Leaves the difference in y and a rounded mean in x: 10 and 4 become 7 and -6.
void jxrLiftingPairForward(int32_t& x, int32_t& y)
{
    y = y - x;
    x = x + ((y + 1) >> 1);
}

void jxrLiftingPairInverse(int32_t& x, int32_t& y)
{
    // x must come first, while y still holds the difference: 7 - (-3) = 10, then -6 + 10 = 4.
    x = x - ((y + 1) >> 1);
    y = y + x;
}

} // namespace jpegxr
