/*
 * Multiplies a packed weight matrix by one or several vectors with a kernel picked once at
 * start-up from the CPU's features: AVX-512, AVX2 or a baseline, all compiled from one body.
 * `Pack` copies a row-major matrix into zero-padded, 64-byte aligned panels whose rows are
 * interleaved column by column. `MultiplyAdd` hands the panels to the kernel, which keeps one
 * vector lane per panel row and adds the finished sums into `y`, dropping the lanes of padding
 * rows.
 */
#include "PackedMatrix.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace v7 {

namespace {

// GCC vector of `kPanelRows` floats, one lane per row of a panel; `+` and `*` on it act lane by
// lane.
typedef float Lanes __attribute__((vector_size(PackedMatrix::kPanelRows * sizeof(float))));

using Kernel = void (*)(const float *panels, int panelCount, int rows, int cols, const float *x,
                        ptrdiff_t xStride, int count, float *y, ptrdiff_t yStride);

constexpr int kP = PackedMatrix::kPanelRows;

// Adds the lanes of acc to y[row0 ..], skipping the padding rows of the last panel.
[[gnu::always_inline]] inline void Store(const Lanes &acc, float *y, int row0, int rows) {
    // Limits the store to real rows; for example, with rows 20 the second panel starts at row 16,
    // so n is 4 and its 12 padding lanes are dropped.
    const int n = rows - row0 < kP ? rows - row0 : kP;
    for (int l = 0; l < n; ++l)
        y[row0 + l] += acc[l];
}

// Panels p .. p + N - 1 times one vector x, into y.
template <int N>
[[gnu::always_inline]] inline void PanelsTimesVector(const float *panels, int p, int rows, int cols,
                                                     const float *x, float *y) {
    const float *w[N];
    Lanes a[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        // Each panel holds cols × kP floats, so panel p + n starts at (p + n) · cols · kP.
        w[n] = panels + (size_t)(p + n) * cols * kP;
        a[n] = Lanes{};
    }
    for (int c = 0; c < cols; ++c) {
        const float xc = x[c];
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n) {
            Lanes v;
            // Loads one column's kP weights through `memcpy`, without relying on the vector type's
            // alignment.
            std::memcpy(&v, w[n] + (size_t)c * kP, sizeof v);
            a[n] = a[n] + xc * v;
        }
    }
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
        Store(a[n], y, (p + n) * kP, rows);
}

// Panel p times the vectors k .. k + N - 1 of x, into the same vectors of y.
template <int N>
[[gnu::always_inline]] inline void PanelTimesVectors(const float *panels, int p, int rows, int cols,
                                                     const float *x, ptrdiff_t xStride, int k,
                                                     float *y, ptrdiff_t yStride) {
    const float *w = panels + (size_t)p * cols * kP;
    const float *xs[N];
    Lanes a[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        // Vector k + n starts at (k + n) · xStride; a stride of 0 points every entry at the same
        // vector.
        xs[n] = x + (k + n) * xStride;
        a[n] = Lanes{};
    }
    for (int c = 0; c < cols; ++c) {
        Lanes v;
        std::memcpy(&v, w + (size_t)c * kP, sizeof v);
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n)
            a[n] = a[n] + xs[n][c] * v;
    }
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
        Store(a[n], y + (k + n) * yStride, p * kP, rows);
}

// One body, compiled once per instruction set (the helpers above are inlined into each). Several
// panels (one vector) or several vectors (one panel) at a time keep independent sums in flight;
// each sum is still one chain in column order.
[[gnu::always_inline]] inline void KernelBody(const float *panels, int panelCount, int rows,
                                              int cols, const float *x, ptrdiff_t xStride,
                                              int count, float *y, ptrdiff_t yStride) {
    // With a single vector, four panels share each x[c] and keep four independent sums; for
    // example, panelCount 7 runs one group of four, then three single panels.
    if (count == 1) {
        int p = 0;
        for (; p + 4 <= panelCount; p += 4)
            PanelsTimesVector<4>(panels, p, rows, cols, x, y);
        for (; p < panelCount; ++p)
            PanelsTimesVector<1>(panels, p, rows, cols, x, y);
        return;
    }
    // With several vectors, each panel column loaded once serves four vectors; for example, count
    // 10 runs two groups of four, then two single vectors.
    for (int p = 0; p < panelCount; ++p) {
        int k = 0;
        for (; k + 4 <= count; k += 4)
            PanelTimesVectors<4>(panels, p, rows, cols, x, xStride, k, y, yStride);
        for (; k < count; ++k)
            PanelTimesVectors<1>(panels, p, rows, cols, x, xStride, k, y, yStride);
    }
}

#if defined(__x86_64__)
// The target attribute lets the compiler use AVX-512 for the inlined body inside this function
// only; `PickKernel` returns it only when the CPU reports support.
__attribute__((target("avx512f"))) void KernelAvx512(const float *panels, int panelCount, int rows,
                                                     int cols, const float *x, ptrdiff_t xStride,
                                                     int count, float *y, ptrdiff_t yStride) {
    KernelBody(panels, panelCount, rows, cols, x, xStride, count, y, yStride);
}
__attribute__((target("avx2"))) void KernelAvx2(const float *panels, int panelCount, int rows,
                                                int cols, const float *x, ptrdiff_t xStride,
                                                int count, float *y, ptrdiff_t yStride) {
    KernelBody(panels, panelCount, rows, cols, x, xStride, count, y, yStride);
}
#endif
void KernelBase(const float *panels, int panelCount, int rows, int cols, const float *x,
                ptrdiff_t xStride, int count, float *y, ptrdiff_t yStride) {
    KernelBody(panels, panelCount, rows, cols, x, xStride, count, y, yStride);
}

Kernel PickKernel() {
#if defined(__x86_64__)
    // `__builtin_cpu_init` must run before `__builtin_cpu_supports` here, because this runs during
    // static initialization.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return KernelAvx512;
    if (__builtin_cpu_supports("avx2"))
        return KernelAvx2;
#endif
    return KernelBase;
}

// Chosen once during static initialization; every `MultiplyAdd` calls this kernel.
const Kernel kKernel = PickKernel();

}  // namespace

void PackedMatrix::FreeAligned::operator()(float *p) const {
    std::free(p);
}

void PackedMatrix::Pack(const float *w, int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // Rounds the row count up to whole panels; for example, rows 20 gives 2 panels.
    panels_ = (rows + kPanelRows - 1) / kPanelRows;
    size_t n = (size_t)panels_ * cols * kPanelRows;
    // Rounds the byte count up to a multiple of 64, as `aligned_alloc` requires, and asks for 64
    // bytes when the matrix is empty.
    size_t bytes = (n * sizeof(float) + 63) / 64 * 64;
    float *data = static_cast<float *>(std::aligned_alloc(64, bytes ? bytes : 64));
    if (!data)
        throw std::bad_alloc();
    data_.reset(data);
    // Zeroes the padding rows so the kernel's full-panel loads read defined values.
    std::memset(data, 0, bytes);
    // Element (o, i) goes to panel o / kPanelRows, column i, lane o % kPanelRows; for example, o
    // 17, i 2, cols 5 lands at ((1·5)+2)·16+1 = 113.
    for (int o = 0; o < rows; ++o)
        for (int i = 0; i < cols; ++i)
            data[((size_t)(o / kPanelRows) * cols + i) * kPanelRows + o % kPanelRows] =
                w[(size_t)o * cols + i];
}

void PackedMatrix::MultiplyAdd(const float *x, ptrdiff_t xStride, int count, float *y,
                               ptrdiff_t yStride) const {
    // Returns before calling the kernel when there are no vectors or no rows.
    if (count <= 0 || rows_ == 0)
        return;
    kKernel(data_.get(), panels_, rows_, cols_, x, xStride, count, y, yStride);
}

void MultiplyAddPlain(const float *w, int rows, int cols, const float *x, float *y) {
    for (int o = 0; o < rows; ++o) {
        float s = 0.0f;
        for (int i = 0; i < cols; ++i)
            s += x[i] * w[(size_t)o * cols + i];
        y[o] += s;
    }
}

}  // namespace v7
