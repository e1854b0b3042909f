// runtime/vm/core/SamplerCallback.h
//
// SamplerCallback: what the sampler calls when its buffer is about to fill
// (the profiling API wraps its script function in one, calls it inside an
// exception frame and answers false for a throw). True resumes sampling;
// false stops it, dropping the samples.
#pragma once

namespace tvmplus {

class SamplerCallback {
public:
    virtual bool bufferFilling() = 0;

protected:
    ~SamplerCallback() = default;
};

} // namespace tvmplus
