// runtime/vm/core/String.cpp: making dynamic strings, kinds and lifetime.
#include "runtime/vm/core/String.h"

#include <algorithm>
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Units of `width` that fit in a collected buffer: the collector may hand
// out a larger block than asked, and that room is free to use.
int64_t usableUnits(const void* buffer, int32_t width)
{
    return int64_t(VHgc::GC::size(buffer) >> width);
}

} // namespace

String::String(const void* buffer, int32_t length, uint32_t flags)
    : CountedObject(VHgc::MemoryListener::kStringType)
    , m_buffer(reinterpret_cast<uintptr_t>(buffer))
    , m_length(length)
    , m_flags(flags)
{
}

TvmCore* String::core() const
{
    return TvmCore::fromGC(VHgc::GC::getGC(this));
}

void String::setSpare(int64_t spare)
{
    // Spare room beyond what the field can say is simply not used.
    const uint32_t s = uint32_t(std::clamp<int64_t>(spare, 0, kMaxSpare));
    m_flags = (m_flags & ((1u << kSpareShift) - 1)) | (s << kSpareShift);
}

void String::storeBuffer(const void* buffer)
{
    storeField(VHgc::GC::getGC(this), this, &m_buffer, reinterpret_cast<uintptr_t>(buffer));
}

String* String::createDynamic(
    VHgc::GC* gc, const void* text, int32_t length, int32_t width, bool sevenBit, int32_t extra)
{
    if (length < 0 || extra < 0 || width < 0 || width > 1)
        VHgc::abortTooLargeAllocation();
    const int64_t units = int64_t(length) + extra;
    if (units > kMaxLength || (units << width) > kMaxLength)
        VHgc::abortTooLargeAllocation();

    // The spare room is a wish: when memory is short, settle for at most
    // 16 KB of it before the normal out-of-memory path applies.
    void* buffer = gc->alloc(size_t(units << width), VHgc::AllocMayFail);
    if (!buffer) {
        const int64_t smaller = length + std::min<int64_t>(extra, 16384 >> width);
        buffer = gc->alloc(size_t(smaller << width), 0);
    }
    uint32_t flags = uint32_t(width) | kDynamicKind;
    if (width == 0 && sevenBit)
        flags |= kSevenBitFlag;
    String* s = new (gc, kObjectFlags) String(nullptr, length, flags);
    s->setSpare(usableUnits(buffer, width) - length);
    s->storeBuffer(buffer);
    if (text && length > 0)
        std::memcpy(buffer, text, size_t(length) << width);
    return s;
}

String::String(String* master, uintptr_t offsetBytes, int32_t length, uint32_t flags)
    : CountedObject(VHgc::MemoryListener::kStringType)
    , m_buffer(offsetBytes)
    , m_second(reinterpret_cast<uintptr_t>(master))
    , m_length(length)
    , m_flags(flags)
{
    // The counted store of a new object's field: there is no old value to
    // release, and the store that initialises a new object takes no
    // marking barrier (the collector's rule: the stack that holds it is
    // scanned again). The master's count is its only traffic.
    master->incrementRef();
}

String* String::makeDependent(String* master, int32_t startUnits, int32_t length, bool sevenBit)
{
    const uint32_t flags
        = (master->m_flags & kWideFlag) | kDependentKind | (sevenBit ? uint32_t(kSevenBitFlag) : 0u);
    return new (VHgc::GC::getGC(master), kObjectFlags)
        String(master, uintptr_t(startUnits) << master->width(), length, flags);
}

String* String::canonicalFor(TvmCore* core, int32_t length, uint32_t firstUnit)
{
    // Until the core has made its empty string (during its construction)
    // there are no canonical strings to hand out.
    if (!core || !core->emptyStringIfMade())
        return nullptr;
    if (length == 0)
        return core->emptyStringIfMade();
    if (length == 1 && firstUnit < 0x80)
        return core->charString(firstUnit);
    return nullptr;
}

String* String::copyToCore(TvmCore* target) const
{
    if (isWide())
        return createUTF16(target, static_cast<const char16_t*>(chars()), m_length, kWidth16);
    return createLatin1(target, static_cast<const char*>(chars()), m_length, kWidthAuto);
}

void String::makeDynamic()
{
    if (isDynamic())
        return;
    VHgc::GC* gc = VHgc::GC::getGC(this);
    void* buffer = gc->alloc(size_t(m_length) << width(), 0);
    std::memcpy(buffer, chars(), size_t(m_length) << width());
    // A dependent string's second word is its master (it caches no parse);
    // a static string's cached parse stays valid for the same text.
    if (isDependent()) {
        releaseCountedField(reinterpret_cast<String**>(&m_second));
        m_second = 0;
    }
    m_flags = (m_flags & ~kKindMask) | kDynamicKind;
    setSpare(0);
    storeBuffer(buffer);
}

void String::makeIndependentIfIn(const void* start, size_t length)
{
    if (isDependent()) {
        makeDynamic();
        return;
    }
    // Unsigned difference: addresses below start wrap to large values.
    if (isStatic() && uintptr_t(m_buffer) - reinterpret_cast<uintptr_t>(start) < length)
        makeDynamic();
}

void String::detachIfSmall()
{
    if (isDependent() && m_length < master()->m_length - (40 >> width()))
        makeDynamic();
}

size_t String::memorySize() const
{
    size_t size = sizeof(String);
    if (isDynamic() && m_buffer)
        size += VHgc::GC::size(reinterpret_cast<const void*>(m_buffer));
    else if (hasCompactText())
        size += size_t(m_length);
    return size;
}

String::~String()
{
    if (isDependent()) {
        releaseFieldOfDying(this, reinterpret_cast<String**>(&m_second));
    } else if (isDynamic() && m_buffer && destructorMayTouchOthers(this)) {
        // In a sweep the buffer is dead too and goes with the sweep.
        VHgc::GC::getGC(this)->freeObject(reinterpret_cast<void*>(m_buffer));
    }
    m_buffer = 0;
    m_second = 0;
}

bool String::gcTrace(VHgc::GC*, size_t)
{
    // Strings are scanned conservatively (their collector flags do not ask
    // for exact tracing): the buffer and master words are found that way.
    return false;
}

} // namespace tvmplus
