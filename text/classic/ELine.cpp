// text/classic/ELine.cpp
#include "text/classic/ELine.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

using textcodes::isHighSurrogate;
using textcodes::isLowSurrogate;

namespace {

// Returns null when the allocator has nothing to give, which each caller has to check; a size over
// the block limit never returns at all.
EChar* allocateChars(int64_t slots)
{
    // A negative count turns into a huge unsigned number here, and the multiplication may wrap it
    // round to a small one, so the test below looks at the sign of slots as well as at bytes.
    const uint64_t bytes = uint64_t(slots) * sizeof(EChar);
    if (slots < 0 || bytes > kMaxTextBlockBytes)
        VHgc::abortTooLargeAllocation();
    return static_cast<EChar*>(VHgc::systemAlloc(size_t(bytes), VHgc::kSystemAllocCanFail));
}

} // namespace

// Runs 0 to 15 go to the inline array and run 16 to m_heap[0], the same split that operator[]
// undoes by subtracting kInline. m_size counts both parts.
void RunList::push(int32_t count, int32_t advance)
{
    if (m_size < kInline)
        m_inline[m_size] = { count, advance };
    else {
        // The heap part grows to 32 entries first, then to 64, 128 and so on, whatever growth the
        // vector would choose by itself.
        if (m_heap.size() == m_heap.capacity())
            m_heap.reserve(m_heap.empty() ? kInline * 2 : m_heap.capacity() * 2);
        m_heap.push_back({ count, advance });
    }
    ++m_size;
}

ELine::ELine(RichEdit* owner)
    : m_owner(owner)
{
}

// Clearing still reports to the owner, so the owner has to be alive when its lines are destroyed.
ELine::~ELine()
{
    clear();
}

// Called once the characters and m_count are in their new state, with the signed change in count.
// Paths that fail return before reaching it, so the owner's total moves only with a real change.
void ELine::changed(int64_t difference)
{
    if (m_owner)
        m_owner->addTextLength(difference);
    invalidateLayout();
}

void ELine::invalidateLayout()
{
    metrics.valid = false;
    // The cache is owned through a plain pointer; it is set to null after the delete because this
    // runs again on every later change and on destruction.
    delete runCache;
    runCache = nullptr;
}

// Makes room for count characters in total, not for count more. An empty line asked for 10 gets 74
// slots, so the next 64 single insertions need no allocation.
bool ELine::reserve(int64_t count)
{
    if (count <= m_capacity)
        return true;
    EChar* grown = allocateChars(count + kSlack);
    if (!grown)
        return false;
    // An empty line may have no storage yet, and memcpy must not be given a null source.
    if (m_count)
        std::memcpy(grown, m_chars, size_t(m_count) * sizeof(EChar));
    // The block is freed, not m_chars, which may point into its middle after a cut. The copy
    // starts at the new block's beginning, so that gap is gone.
    VHgc::systemFree(m_block);
    m_block = m_chars = grown;
    m_capacity = int32_t(count + kSlack);
    return true;
}

// Storage for the given slots, the characters copied; kept as it is when
// the allocator has nothing to give.
void ELine::shrinkTo(int32_t slots)
{
    // slots must be at least m_count, or the copy would run past the new block; callers lower
    // m_count first.
    if (EChar* smaller = allocateChars(slots)) {
        std::memcpy(smaller, m_chars, size_t(m_count) * sizeof(EChar));
        VHgc::systemFree(m_block);
        m_block = m_chars = smaller;
        m_capacity = slots;
    }
}

int32_t ELine::overwriteEnd(int32_t position, const EChar* characters, int32_t n, bool overwrite) const
{
    int32_t end = position;
    if (!overwrite || position >= m_count || isLineBreak(m_chars[position].code))
        return end;
    // Three new codes of which two form a pair give n = 3 and pairs = 1, so two existing code
    // points are replaced.
    int32_t pairs = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (isHighSurrogate(characters[i].code) && isLowSurrogate(characters[i + 1].code)) {
            ++pairs;
            ++i;
        }
    }
    // As many code points as the new text holds, a pair counting as one,
    // up to the line's break: a line break is never overwritten, so the
    // line keeps its end.
    for (int32_t passed = 0; passed < n - pairs && end < m_count && !isLineBreak(m_chars[end].code);
         ++passed) {
        // A pair is passed as a whole, so an overwrite that starts on a code point boundary never
        // leaves half of one behind.
        const bool pair = end + 1 < m_count && isHighSurrogate(m_chars[end].code)
            && isLowSurrogate(m_chars[end + 1].code);
        end += pair ? 2 : 1;
    }
    return end;
}

bool ELine::insertChars(int32_t position, const EChar* characters, int32_t n, bool overwrite)
{
    if (n <= 0)
        return true;
    position = position < 0 ? 0 : (position > m_count ? m_count : position);

    const int32_t end = overwriteEnd(position, characters, n, overwrite);
    // With 10 characters, position 4, end 6 and n = 3, the new count is 10 - 2 + 3 = 11.
    const int64_t newCount = int64_t(m_count) - (end - position) + n;
    if (!reserve(newCount))
        return false;
    // The tail moves while m_count is still the old count. It can overlap its destination, hence
    // memmove; the new characters must lie outside this line's storage, which reserve may just
    // have freed.
    std::memmove(m_chars + position + n, m_chars + end, size_t(m_count - end) * sizeof(EChar));
    std::memcpy(m_chars + position, characters, size_t(n) * sizeof(EChar));
    const int64_t difference = newCount - m_count;
    m_count = int32_t(newCount);
    changed(difference);
    return true;
}

void ELine::removeChars(int32_t position, int32_t n)
{
    // Unlike an insertion, a position out of range is not clamped: nothing is removed.
    if (position < 0 || position >= m_count || n <= 0)
        return;
    if (n > m_count - position)
        n = m_count - position;
    const int32_t oldCount = m_count;
    std::memmove(m_chars + position, m_chars + position + n, size_t(m_count - position - n) * sizeof(EChar));
    m_count -= n;
    // Removing 300 of 400 characters leaves 100, and 164 is below 200, so storage shrinks to 164
    // slots. Removing 200 leaves 264 against 200 and keeps it.
    if (m_count + kSlack < oldCount / 2)
        shrinkTo(m_count + kSlack);
    changed(-int64_t(n));
}

bool ELine::moveTailTo(int32_t from, ELine& next)
{
    if (from < 0 || from >= m_count || next.m_count != 0)
        return false;
    const int32_t tail = m_count - from;
    // The shorter part is the one copied. Here that is the tail, and it is removed from this line
    // only after next holds it.
    if (tail <= from) {
        if (!next.insertChars(0, m_chars + from, tail, false))
            return false;
        removeChars(from, tail);
        // The storage a long tail once took along goes when the line is
        // short: the last line of a paragraph does not keep all of it.
        const int64_t slots = int64_t(m_chars - m_block) + m_capacity;
        // The slots before m_chars count too: they belong to the block but not to m_capacity, and
        // removeChars compares character counts only.
        if (m_chars != m_block && int64_t(m_count + kSlack) * 2 < slots)
            shrinkTo(m_count + kSlack);
        return true;
    }
    // Allocated before either line is touched, so a failure leaves both as they were.
    EChar* head = allocateChars(int64_t(from) + kSlack);
    if (!head)
        return false;
    std::memcpy(head, m_chars, size_t(from) * sizeof(EChar));
    // An empty next may still hold storage from characters it once had.
    VHgc::systemFree(next.m_block);
    next.m_block = m_block;
    next.m_chars = m_chars + from;
    next.m_count = tail;
    // Capacity counts from the first character: 1000 slots cut at 80 leave next 920.
    next.m_capacity = m_capacity - from;
    next.changed(tail);
    // The old block now belongs to next and must not be freed here.
    m_block = m_chars = head;
    m_count = from;
    m_capacity = from + kSlack;
    changed(-int64_t(tail));
    return true;
}

void ELine::clear()
{
    // Has to come before m_count is zeroed, since the count is what the owner subtracts.
    if (m_owner && m_count)
        m_owner->addTextLength(-int64_t(m_count));
    VHgc::systemFree(m_block);
    m_block = m_chars = nullptr;
    m_count = m_capacity = 0;
    invalidateLayout();
}
