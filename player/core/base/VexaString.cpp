// player/core/base/VexaString.cpp: construction, assignment, growth,
// editing and comparison of the player's 8-bit string.
#include "player/core/base/VexaString.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The shared empty text. Only its address is handed out; it is never
// written (every writer checks the capacity, which is 1 here) nor freed.
char s_sharedEmpty[1] = { 0 };

char* allocateZeroed(int64_t bytes)
{
    if (bytes < 0 || bytes > std::numeric_limits<int32_t>::max())
        VHgc::abortTooLargeAllocation();
    return static_cast<char*>(VHgc::systemAlloc(size_t(bytes), VHgc::kSystemAllocZero));
}

// Case deltas combined by exclusive-or: 0x20 at the letters to change.
struct CaseDeltas {
    uint8_t toUpper[256];
    uint8_t toLower[256];
    constexpr CaseDeltas()
        : toUpper()
        , toLower()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            toUpper[c] = 0x20;
        for (int c = 'A'; c <= 'Z'; ++c)
            toLower[c] = 0x20;
    }
};
constexpr CaseDeltas kCaseDeltas;

} // namespace

VexaString::VexaString(const char* text)
{
    setChars(text, -1);
}

VexaString::VexaString(const VexaString& other)
{
    assign(other);
}

VexaString::~VexaString()
{
    freeBuffer();
}

VexaString& VexaString::operator=(const VexaString& other)
{
    if (&other != this)
        assign(other);
    return *this;
}

VexaString& VexaString::operator=(const char* text)
{
    setChars(text, -1);
    return *this;
}

bool VexaString::isSharedEmpty() const
{
    return m_buffer == s_sharedEmpty;
}

void VexaString::freeBuffer()
{
    if (m_buffer && m_buffer != s_sharedEmpty)
        VHgc::systemFree(m_buffer);
    m_buffer = nullptr;
}

void VexaString::clear()
{
    freeBuffer();
    m_length = 0;
    m_capacity = 0;
}

void VexaString::initWithCapacity(int32_t capacity)
{
    if (capacity < 0)
        VHgc::abortTooLargeAllocation();
    freeBuffer();
    m_length = 0;
    m_capacity = capacity;
    if (capacity == 0)
        return;
    m_buffer = allocateZeroed(capacity);
}

void VexaString::setChars(const char* text, int32_t max)
{
    // 1. Count.
    size_t n = 0;
    if (text && max != 0)
        n = max < 0 ? std::strlen(text) : strnlen(text, size_t(max));
    if (n >= size_t(std::numeric_limits<int32_t>::max()))
        VHgc::abortTooLargeAllocation();
    // 2. Nothing: the shared empty text.
    if (n == 0) {
        freeBuffer();
        m_buffer = s_sharedEmpty;
        m_length = 0;
        m_capacity = 1;
        return;
    }
    // 3./4. The existing block when the text fits with its terminator (never
    // the shared one: its capacity is 1), else an exact new one. The text may
    // lie inside the old block, so it is copied before that is freed.
    if (!m_buffer || isSharedEmpty() || int64_t(n) >= m_capacity) {
        char* block = allocateZeroed(int64_t(n) + 1);
        std::memcpy(block, text, n);
        freeBuffer();
        m_buffer = block;
        m_capacity = int32_t(n + 1);
    } else {
        std::memmove(m_buffer, text, n);
    }
    // 5. Record the length and terminate the text.
    m_length = int32_t(n);
    m_buffer[n] = 0;
}

void VexaString::assign(const VexaString& other)
{
    if (&other == this)
        return;
    if (other.m_buffer)
        setChars(other.m_buffer, -1);
    else
        clear();
}

// Moves the text into a new zero-filled block of newCapacity bytes.
void VexaString::reallocate(int64_t newCapacity)
{
    if (newCapacity == 0)
        return;
    char* block = allocateZeroed(newCapacity);
    if (m_buffer)
        std::memcpy(block, m_buffer, size_t(m_length) + 1);
    freeBuffer();
    m_buffer = block;
    m_capacity = int32_t(newCapacity);
}

void VexaString::truncate(uint32_t n)
{
    if (n < uint32_t(m_length)) {
        m_buffer[n] = 0;
        m_length = int32_t(n);
    }
}

void VexaString::toUpperCaseInPlace()
{
    for (int32_t i = 0; i < m_length; ++i)
        m_buffer[i] = char(uint8_t(m_buffer[i]) ^ kCaseDeltas.toUpper[uint8_t(m_buffer[i])]);
}

void VexaString::toLowerCaseInPlace()
{
    for (int32_t i = 0; i < m_length; ++i)
        m_buffer[i] = char(uint8_t(m_buffer[i]) ^ kCaseDeltas.toLower[uint8_t(m_buffer[i])]);
}

VexaString VexaString::substring(int32_t start, int32_t end) const
{
    VexaString result;
    if (end == -1)
        end = m_length - 1;
    if (start >= 0 && start < m_length && start <= end && end < m_length)
        result.setChars(m_buffer + start, end - start + 1);
    return result;
}

double VexaString::charCodeAt(int32_t index) const
{
    if (index < 0 || index >= m_length)
        return std::numeric_limits<double>::quiet_NaN();
    return double(int8_t(m_buffer[index]));
}

bool VexaString::operator==(const VexaString& other) const
{
    if (&other == this)
        return true;
    if (m_buffer && other.m_buffer)
        return std::strcmp(m_buffer, other.m_buffer) == 0;
    return !m_buffer && !other.m_buffer;
}

bool VexaString::equals(const char* text) const
{
    if (m_buffer == text)
        return true;
    if (!m_buffer || !text)
        return false;
    return std::strcmp(m_buffer, text) == 0;
}

bool VexaString::operator<(const VexaString& other) const
{
    if (&other == this)
        return false;
    if (m_buffer && other.m_buffer)
        return std::strcmp(m_buffer, other.m_buffer) < 0;
    if (!m_buffer)
        return other.m_buffer && other.m_buffer[0] != 0;
    return false;
}
