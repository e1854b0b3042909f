// render/3d/random/SecureRandomSource.cpp
#include "render/3d/random/SecureRandomSource.h"

#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <atomic>
#include <new>

namespace {

bool kernelFill(void* buffer, size_t length)
{
    return tvmplus::readRandomBytes(buffer, length);
}

// One pointer serves all sources; it is atomic so that a swap may overlap a fill on another
// thread.
std::atomic<SecureRandomSource::KernelFill> g_kernelFill { &kernelFill };

} // namespace

void SecureRandomSource::release()
{
    free();
}

SecureRandomSource::~SecureRandomSource() = default;

void SecureRandomSource::free()
{
    // The object was built by placement new in systemAlloc memory, so it is destroyed by hand and
    // returned with systemFree; a delete expression would not match that allocation.
    this->~SecureRandomSource();
    VHgc::systemFree(this);
}

int32_t SecureRandomSource::fill(void* buffer, size_t length)
{
    // A null buffer gives 1 even when length is 0.
    if (!buffer)
        return kNoBuffer;
    return g_kernelFill.load(std::memory_order_acquire)(buffer, length) ? kFilled : kPlatformFailure;
}

SecureRandomSource::KernelFill SecureRandomSource::setKernelFill(KernelFill fill)
{
    // Null reinstates kernelFill; the previous function is returned so the caller can restore it
    // later.
    return g_kernelFill.exchange(fill ? fill : &kernelFill, std::memory_order_acq_rel);
}

SecureRandomSource* createSecureRandomSource()
{
    void* memory = VHgc::systemAlloc(sizeof(SecureRandomSource), VHgc::kSystemAllocZero);
    return new (memory) SecureRandomSource();
}
