// Kernel selection for the colour grading, for tests and benchmarks: the fixed-point
// kernel can be forced to its portable scalar form or to the AVX2 form, so both can be
// checked against each other and against the floating-point reference.
#pragma once

#include "platform/base/math.h"
#include "platform/base/thread_pool.h"
#include "platform/grading/grading.h"

namespace eng {

enum class GradeKernel {
    Auto,    // the fastest one the processor runs (what GradeImage uses)
    Scalar,  // portable fixed point, bit-identical to the AVX2 kernel
    Avx2,    // falls back to Scalar when the processor lacks AVX2
};

bool GradingHasAvx2();
void GradeImageWith(GradeKernel kernel, Image& img, IntRect rect, const Lut3D& lut,
                    ThreadPool* pool = nullptr);

}  // namespace eng
