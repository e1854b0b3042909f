// text/fonts/LineComposer.h
//
// Line composition: where a line of a shaped paragraph ends and how its
// justification space is spread. composeLine measures atoms one by one
// into a WidthAccumulator (tabs resolved through the caller's tab service,
// spaces the policy calls adjustable deferred so that they hang at the line
// end), keeps the candidate break positions, lets the policy choose, tries
// hyphenated forms of the word at the end through the caller's hyphenator,
// and writes the spacing of every atom into spaceBefore and spaceAfter.
// Groups inside the line are composed on their own with unlimited width.
//
// Widths are layout units (points x 2048); INT32_MAX means unlimited.
#pragma once

#include <cstdint>

namespace fontengine {

struct BreakPolicy;
struct GlyphBuffer;

enum TabAlignment : int32_t {
    TabStart = 1,
    TabCentre = 2,
    TabDecimal = 3,
    TabEnd = 4,
};

struct TabStop {
    int32_t position;
    int32_t alignment; // TabAlignment
    int32_t decimalToken; // what the decimal service compares with
};

// The caller's tab stops. nextTab gives the first stop after x (1) or none (0).
struct TabService {
    int32_t (*nextTab)(TabService* service, int32_t x, TabStop* out);
    // 1 when a tab that finds no stop within the width may still take one point.
    int32_t (*allowBeyondWidth)(TabService* service);
};

struct DecimalService {
    // 1 when the character at textOffset is the decimal character of token.
    int32_t (*isDecimal)(DecimalService* service, int32_t textOffset, int32_t token);
};

// One hyphenated form after another of a word. replacement gives a shaped
// buffer and the range of it that stands for the word; release hands the
// buffer back when composition is done with it.
struct HyphenCandidates {
    int32_t (*hasNext)(HyphenCandidates* candidates);
    void (*advance)(HyphenCandidates* candidates);
    GlyphBuffer* (*replacement)(HyphenCandidates* candidates, int32_t* start, int32_t* end);
    void (*release)(HyphenCandidates* candidates, GlyphBuffer* buffer);
};

struct Hyphenator {
    // The forms of the text [wordStart, wordEnd) (text offsets), or null.
    HyphenCandidates* (*hyphenate)(
        Hyphenator* hyphenator, uint32_t* error, int32_t wordStart, int32_t wordEnd);
    void (*finish)(Hyphenator* hyphenator, uint32_t* error, HyphenCandidates* candidates);
};

struct LineResult {
    int32_t contentEnd; // the records before this were measured
    int32_t lineEnd; // the line, its hanging atoms included
    int32_t naturalWidth;
    int32_t finalWidth;
    int32_t breakKind; // the break opportunity of the join at lineEnd
    int32_t reserved;
};

// Composes the line that starts at start; returns the new end of the text
// (substitutions may change the count). fitSomething accepts the first
// atom even when it alone overflows; with hyphenationOnRequest, the
// hyphenator is asked only after a choice that reported a level.
int32_t composeLine(GlyphBuffer* buffer, int32_t start, int32_t end, int32_t width, int32_t fitSomething,
    int32_t hyphenationOnRequest, BreakPolicy* policy, TabService* tabs, DecimalService* decimals,
    Hyphenator* hyphenator, LineResult* result);

} // namespace fontengine
