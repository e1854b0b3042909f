// text/classic/ELine.h
//
// ELine: one laid-out line of a classic text field, owned by the field. Its
// characters end with the line break, if any. Every change of characters
// adds the difference to the owner's textLength and drops the line's
// layout (metrics and run cache), so the owner's textLength is always the
// sum of its lines' counts.
//
// Storage comes from the system allocator and may fail: a failed
// allocation leaves the line unchanged and the operation reports false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/classic/EChar.h"

class RichEdit;

// The allocator's limit on one block: larger sizes stop the player with the
// size-limit abort.
constexpr uint64_t kMaxTextBlockBytes = (uint64_t(1) << 32) - 4097;

// Layout units; height = ascent + descent + leading, never negative from
// version 8 on.
struct LineMetrics {
    bool valid = false;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t leading = 0;
    int32_t height = 0;
};

// A run of count characters whose advances sum to advance layout units (a
// tab is a run of one).
struct LineRun {
    int32_t count;
    int32_t advance;
};

// The measured runs of a line, built once by the layout and dropped by any
// change to the line.
struct LineRunCache {
    std::vector<LineRun> runs;
};

// The growable list a line's runs are gathered in: 16 runs inside the list,
// then heap storage that doubles when full.
class RunList {
public:
    void push(int32_t count, int32_t advance);
    int32_t size() const { return m_size; }
    const LineRun& operator[](int32_t i) const
    {
        return i < kInline ? m_inline[i] : m_heap[size_t(i - kInline)];
    }

private:
    static constexpr int32_t kInline = 16;
    LineRun m_inline[kInline] {};
    std::vector<LineRun> m_heap;
    int32_t m_size = 0;
};

class ELine {
public:
    // Slots added beyond what an insertion needs, and the slack a removal
    // keeps before storage shrinks.
    static constexpr int32_t kSlack = 64;

    explicit ELine(RichEdit* owner);
    ~ELine();
    ELine(const ELine&) = delete;
    ELine& operator=(const ELine&) = delete;

    RichEdit* owner() const { return m_owner; }
    const EChar* chars() const { return m_chars; }
    EChar* chars() { return m_chars; }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    const EChar& operator[](int32_t i) const { return m_chars[i]; }
    bool endsWithBreak() const { return m_count > 0 && isLineBreak(m_chars[m_count - 1].code); }

    LineMetrics metrics {};
    LineRunCache* runCache = nullptr; // owned; null until the layout builds it

    // Inserts n characters at position (clamped to 0..count). In overwrite
    // mode (not at the end, not on a line break) they replace as many code
    // points as they hold, a surrogate pair counting as one on both sides.
    // False only when storage could not grow (the line is unchanged).
    bool insertChars(int32_t position, const EChar* characters, int32_t n, bool overwrite);
    void removeChars(int32_t position, int32_t n);
    // Moves the characters from `from` on to the empty line `next`. A tail
    // longer than the head takes this line's storage along and the head is
    // copied instead, so cutting a long paragraph into lines one after the
    // other costs the lines' lengths, not the rest's length at every line.
    // False only when storage could not be had (both lines unchanged).
    bool moveTailTo(int32_t from, ELine& next);
    // Where the existing characters that n new ones would replace in
    // overwrite mode end (position itself in insert mode, at the end of the
    // line or on a line break, which is never overwritten).
    int32_t overwriteEnd(int32_t position, const EChar* characters, int32_t n, bool overwrite) const;
    // Subtracts count from the owner's textLength and frees everything.
    void clear();
    void invalidateLayout();

private:
    bool reserve(int64_t count);
    void shrinkTo(int32_t slots);
    void changed(int64_t difference);

    RichEdit* m_owner;
    // The allocation; the characters may start after its beginning once a
    // head was cut off (the capacity counts from the first character).
    EChar* m_block = nullptr;
    EChar* m_chars = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
