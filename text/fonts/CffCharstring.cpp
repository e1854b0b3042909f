// text/fonts/CffCharstring.cpp
#include "text/fonts/CffCharstring.h"

#include <cstddef>
#include <cstring>

namespace fontengine {

namespace {

// Runs a charstring as a stack machine: run() decodes numbers onto the operand stack and hands
// every other byte to perform(), which moves the current point, sends lines and curves to the
// glyph path, gathers stems or reads a mask. A subroutine call opens one more buffer in calls, and
// depth selects the buffer being read. Errors are recorded in the shared status, which run()
// checks before each token, so helpers just return. cffRunCharstring prepares a heap block that is
// reused from glyph to glyph, and cffRunArraysFree releases it.
void failCharstring(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleCharstring, location));
}

// Member order matters: cffRunCharstring zeroes everything before path and everything from mask
// on. A member placed between path and mask would keep its value from the previous glyph.
struct Interpreter {
    CffSizeState* state;
    CffFont* font;
    FontStatus* status;
    CffRunArrays* arrays;
    GlyphPath path;
    HintMask mask;
    CffOperandStack stack;
    // Entry 0 is a copy of the caller's charstring buffer; entries 1 to kMaxSubrDepth are
    // subroutines opened by callSubr and must be closed here.
    CffBuffer calls[kMaxSubrDepth + 1];
    uint32_t depth;
    int32_t x, y;
    bool widthSeen;
    // Set by the first mask operator. From then on stems() adds nothing, so the number of mask
    // bits stays the same for the rest of the glyph.
    bool maskRead;
    int32_t width;

    // Reads operand i, counted from the bottom, without popping it. Operators therefore work with
    // fixed indexes, and perform() clears the stack afterwards.
    int32_t arg(uint32_t i) { return cffStackFixed(&stack, i); }

    // The first operator that may carry a width decides it: with an extra
    // operand (at the bottom) the width is nominalWidthX plus that operand.
    // Returns the index of the first operand that is not the width.
    uint32_t takeWidth(bool extra)
    {
        // After the decision an extra operand is still skipped, but it no longer changes the
        // width.
        if (widthSeen)
            return extra ? 1 : 0;
        widthSeen = true;
        if (extra)
            width = fontClamp32(int64_t(font->nominalWidthX) + arg(0));
        return extra ? 1 : 0;
    }

    void moveTo() { glyphPathMoveTo(&path, x, y); }
    void lineBy(int32_t dx, int32_t dy)
    {
        x = fontClamp32(int64_t(x) + dx);
        y = fontClamp32(int64_t(y) + dy);
        glyphPathLineTo(&path, x, y);
    }
    // Each pair is relative to the point before it, not to the start of the curve. From (0, 0),
    // the deltas 10 0, 0 10, -10 0 give control points (10, 0) and (10, 10) and the end point (0,
    // 10).
    void curveBy(int32_t dxa, int32_t dya, int32_t dxb, int32_t dyb, int32_t dxc, int32_t dyc)
    {
        const int32_t x1 = fontClamp32(int64_t(x) + dxa), y1 = fontClamp32(int64_t(y) + dya);
        const int32_t x2 = fontClamp32(int64_t(x1) + dxb), y2 = fontClamp32(int64_t(y1) + dyb);
        x = fontClamp32(int64_t(x2) + dxc);
        y = fontClamp32(int64_t(y2) + dyc);
        glyphPathCurveTo(&path, x1, y1, x2, y2, x, y);
    }

    // Operands are pairs of deltas along one axis, with the position running on from stem to stem
    // and starting at 0 for each operator. For example 10 20 30 5 gives the stems 10..30 and
    // 60..65.
    void stems(FontArray* into)
    {
        const uint32_t count = stack.count;
        // Stems take pairs, so an odd count means that the bottom operand is the width. This comes
        // before the maskRead test so that the width is settled in either case.
        const uint32_t first = takeWidth(count & 1);
        if (maskRead)
            return;
        int32_t position = 0;
        for (uint32_t i = first; i + 1 < count; i += 2) {
            StemHint stem = {};
            position = fontClamp32(int64_t(position) + arg(i));
            stem.min = position;
            position = fontClamp32(int64_t(position) + arg(i + 1));
            stem.max = position;
            if (!fontArrayAppend(into, &stem))
                return;
        }
    }

    // Reads the mask bytes that follow the operator in the charstring, one bit per stem, after
    // adding any stems still waiting on the stack.
    void readMask(uint8_t op)
    {
        if (maskRead && stack.count >= 2) {
            // Operands after a mask was read leave the mask bytes' length
            // unknown: the rest of the charstring cannot be trusted.
            failCharstring(status, FontErrorOutline, __LINE__);
            return;
        }
        // Operands left before the first mask are vertical stems without an operator of their own.
        // maskRead must still be false here, or stems() would drop them and the byte count below
        // would be too small.
        if (!maskRead)
            stems(&arrays->vStems);
        else
            takeWidth(false);
        // The total is checked before it sets how many bytes are written into read.mask.
        const uint32_t total = fontArrayCount(&arrays->hStems) + fontArrayCount(&arrays->vStems);
        if (total > kMaxHints) {
            failCharstring(status, FontErrorOutline, __LINE__);
            return;
        }
        HintMask read;
        hintMaskInit(&read, status);
        read.bitCount = total;
        // Rounds up to whole bytes: 8 stems take one byte, 9 stems take two.
        read.byteCount = (total + 7) / 8;
        for (uint32_t i = 0; i < read.byteCount; ++i)
            read.mask[i] = cffBufferRead(&calls[depth]);
        read.isValid = 1;
        read.isNew = 1;
        maskRead = true;
        // Operator 19 replaces the active mask by assignment, because the glyph path was given the
        // address of this member. Operator 20 leaves the active mask as it is.
        if (op == 19) {
            mask = read;
            return;
        }
        // A counter mask places its stems together: a map built from it
        // writes their positions back into the stem records.
        if (state->hinting) {
            HintMap counter;
            hintMapInit(&counter, state, &path.initialHintMap, &arrays->moves, state->blues.scale);
            hintMapBuild(&counter, &arrays->hStems, &arrays->vStems, &read, 0, false);
        }
    }

    // Draws a flex as two curves through six points. Each pattern row holds a dx and a dy flag per
    // point: 1 takes the next operand, 0 leaves that delta at zero. The row is chosen by escape -
    // 34, so the caller must pass 34 to 37.
    void flex(uint32_t escape)
    {
        static const uint8_t patterns[4][12] = {
            { 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0 }, // hflex
            { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, // flex
            { 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0 }, // hflex1
            { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0 }, // flex1 (d6 last)
        };
        const uint8_t* pattern = patterns[escape - 34];
        int32_t px[7], py[7];
        px[0] = x;
        py[0] = y;
        uint32_t next = 0;
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t dx = pattern[2 * i] ? arg(next++) : 0;
            const int32_t dy = pattern[2 * i + 1] ? arg(next++) : 0;
            px[i + 1] = fontClamp32(int64_t(px[i]) + dx);
            py[i + 1] = fontClamp32(int64_t(py[i]) + dy);
        }
        // Without a dy of its own the fifth point returns to the starting height. With a start at
        // y 100 and a second dy of 20, points two to four lie at 120 and the fifth is put back at
        // 100.
        if (!pattern[9])
            py[5] = py[0];
        if (escape == 37) {
            const int32_t d6 = arg(next++);
            // The single last operand moves along the axis on which the fifth point is farther
            // from the start, and the other coordinate returns to its start value. With offsets 50
            // and -10 it moves x; a tie moves y. The differences are 64-bit because two 32-bit
            // coordinates can lie farther apart than 32 bits hold.
            const int64_t ax = int64_t(px[5]) - px[0], ay = int64_t(py[5]) - py[0];
            if ((ay < 0 ? -ay : ay) < (ax < 0 ? -ax : ax)) {
                px[6] = fontClamp32(int64_t(px[5]) + d6);
                py[6] = py[0];
            } else {
                px[6] = px[0];
                py[6] = fontClamp32(int64_t(py[5]) + d6);
            }
        } else {
            if (!pattern[10])
                px[6] = px[0];
            if (!pattern[11])
                py[6] = py[0];
        }
        // Nothing is drawn until all operands are read, so an error up to here leaves out both
        // curves and keeps the current point.
        if (fontFailed(status))
            return;
        glyphPathCurveTo(&path, px[1], py[1], px[2], py[2], px[3], py[3]);
        glyphPathCurveTo(&path, px[4], py[4], px[5], py[5], px[6], py[6]);
        x = px[6];
        y = py[6];
    }

    // Only the subroutine number is popped. The remaining operands stay on the stack as the
    // subroutine's arguments.
    void callSubr(bool global)
    {
        const int32_t number = cffPopInteger(&stack);
        if (fontFailed(status))
            return;
        // Must come before calls[depth + 1] is touched: at depth 10 that would be entry 11, one
        // past the end.
        if (depth >= kMaxSubrDepth) {
            failCharstring(status, FontErrorOutline, __LINE__);
            return;
        }
        const CffIndex& index = global ? font->globalSubrs : font->localSubrs;
        const int64_t biased = int64_t(number) + (global ? font->globalBias : font->localBias);
        if (biased < 0 || biased >= int64_t(index.count)) {
            failCharstring(status, FontErrorOutline, __LINE__);
            return;
        }
        CffBuffer& buffer = calls[depth + 1];
        // The open functions add the bias themselves, so they are given number and not biased.
        const int32_t failed
            = global ? cffOpenGlobalSubr(font, number, &buffer) : cffOpenLocalSubr(font, number, &buffer);
        if (failed) {
            failCharstring(status, FontErrorOutline, __LINE__);
            return;
        }
        // Raised only after a successful open, so that the levels up to depth are exactly those
        // that need closing.
        depth += 1;
    }

    // One operator; false when the glyph ends.
    bool perform(uint32_t op)
    {
        // The count is taken once, as the drawing operators read operands without popping them.
        // Calls and returns leave before the clearing at the end, which lets operands pass into
        // and out of subroutines.
        const uint32_t count = stack.count;
        switch (op) {
        case 1:
        case 18:
            stems(&arrays->hStems);
            break;
        case 3:
        case 23:
            stems(&arrays->vStems);
            break;
        // A vertical move needs one operand, so a second one is the width. The move is read from
        // the top of the stack, which leaves the width below it out of the way.
        case 4: {
            takeWidth(count > 1);
            y = fontClamp32(int64_t(y) + arg(count - 1));
            moveTo();
            break;
        }
        case 21: {
            takeWidth(count > 2);
            x = fontClamp32(int64_t(x) + arg(count - 2));
            y = fontClamp32(int64_t(y) + arg(count - 1));
            moveTo();
            break;
        }
        case 22: {
            takeWidth(count > 1);
            x = fontClamp32(int64_t(x) + arg(count - 1));
            moveTo();
            break;
        }
        case 5:
            for (uint32_t i = 0; i + 1 < count && !fontFailed(status); i += 2)
                lineBy(arg(i), arg(i + 1));
            break;
        // The direction alternates with each operand: operator 6 with 10 20 30 goes 10 in x, 20 in
        // y, then 30 in x. Operator 7 starts in y.
        case 6:
        case 7: {
            bool horizontal = op == 6;
            for (uint32_t i = 0; i < count && !fontFailed(status); ++i, horizontal = !horizontal)
                horizontal ? lineBy(arg(i), 0) : lineBy(0, arg(i));
            break;
        }
        case 8:
            for (uint32_t i = 0; i + 6 <= count && !fontFailed(status); i += 6)
                curveBy(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
            break;
        // Curves followed by one line. Asking for 8 operands keeps two back for the line: 14
        // operands give two curves and a line.
        case 24: {
            uint32_t i = 0;
            for (; count - i >= 8 && !fontFailed(status); i += 6)
                curveBy(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
            if (count - i >= 2)
                lineBy(arg(i), arg(i + 1));
            break;
        }
        // Lines followed by a curve. Lines are taken while more than six operands remain: 10
        // operands give two lines and one curve.
        case 25: {
            uint32_t i = 0;
            for (; count - i > 6 && !fontFailed(status); i += 2)
                lineBy(arg(i), arg(i + 1));
            for (; count - i >= 6 && !fontFailed(status); i += 6)
                curveBy(arg(i), arg(i + 1), arg(i + 2), arg(i + 3), arg(i + 4), arg(i + 5));
            break;
        }
        // Curves that start and end along the same axis, four operands each. An odd count puts one
        // more operand at the bottom, the cross-axis start delta of the first curve; lead is
        // zeroed after that curve.
        case 26:
        case 27: {
            uint32_t i = count & 1;
            int32_t lead = i ? arg(0) : 0;
            for (; i + 4 <= count && !fontFailed(status); i += 4, lead = 0) {
                if (op == 26)
                    curveBy(lead, arg(i), arg(i + 1), arg(i + 2), 0, arg(i + 3));
                else
                    curveBy(arg(i), lead, arg(i + 1), arg(i + 2), arg(i + 3), 0);
            }
            break;
        }
        // Curves whose start and end directions swap each time, four operands each. If exactly
        // five remain, the fifth is the end delta that is otherwise zero: 9 operands give a plain
        // curve and then one with that extra delta.
        case 30:
        case 31: {
            bool vertical = op == 30;
            for (uint32_t i = 0; count - i >= 4 && !fontFailed(status); vertical = !vertical) {
                const bool last = count - i == 5;
                const int32_t final = last ? arg(i + 4) : 0;
                if (vertical)
                    curveBy(0, arg(i), arg(i + 1), arg(i + 2), arg(i + 3), final);
                else
                    curveBy(arg(i), 0, arg(i + 1), arg(i + 2), final, arg(i + 3));
                i += last ? 5 : 4;
            }
            break;
        }
        case 10:
        case 29:
            callSubr(op == 29);
            return true; // the other operands stay
        case 11:
            // A return at depth 0 has no caller to go back to, and closing calls[0] would release
            // the buffer that belongs to the caller of cffRunCharstring.
            if (depth == 0) {
                failCharstring(status, FontErrorOutline, __LINE__);
                return false;
            }
            cffBufferClose(&calls[depth]);
            depth -= 1;
            return true;
        case 14: {
            const uint32_t first = takeWidth(count == 1 || count == 5);
            if (count - first >= 2) {
                // The accented-character form draws two other glyphs, which
                // this engine does not support.
                failCharstring(status, FontErrorOutline, __LINE__);
                return false;
            }
            glyphPathClose(&path);
            return false;
        }
        case 19:
        case 20:
            readMask(uint8_t(op));
            break;
        // The second byte comes from the buffer being run. Escapes outside the flex range draw
        // nothing and just clear the operands.
        case 12: {
            const uint32_t escape = cffBufferRead(&calls[depth]);
            if (escape >= 34 && escape <= 37)
                flex(escape);
            break;
        }
        default: // reserved
            break;
        }
        cffStackClear(&stack);
        return true;
    }

    void run()
    {
        uint32_t tokens = 0;
        while (true) {
            CffBuffer* buffer = &calls[depth];
            // Running off the end of a subroutine counts as a return, and running off the end of
            // the charstring itself ends the glyph.
            if (cffBufferAtEnd(buffer)) {
                if (depth > 0) {
                    cffBufferClose(buffer);
                    depth -= 1;
                    continue;
                }
                glyphPathClose(&path);
                return;
            }
            if (fontFailed(status))
                return;
            // One count covers all levels. Subroutines that each call others several times
            // multiply the work even while the nesting stays within its limit.
            if (++tokens > kCharstringTokenBudget) {
                failCharstring(status, FontErrorOutline, __LINE__);
                return;
            }
            const uint32_t b0 = cffBufferRead(buffer);
            // One byte covers -107 to 107, with 139 standing for 0. The two-byte forms continue
            // from there: 247 0 is 108, 250 255 is 1131, 251 0 is -108.
            if (b0 >= 32 && b0 <= 246) {
                cffPushInteger(&stack, int32_t(b0) - 139);
            } else if (b0 >= 247 && b0 <= 250) {
                cffPushInteger(&stack, (int32_t(b0) - 247) * 256 + cffBufferRead(buffer) + 108);
            } else if (b0 >= 251 && b0 <= 254) {
                cffPushInteger(&stack, -(int32_t(b0) - 251) * 256 - cffBufferRead(buffer) - 108);
            } else if (b0 == 28) {
                // The high byte is read in a statement of its own, because the order of two reads
                // within one expression is not fixed. The cast restores the sign: FF FE becomes
                // -2.
                const uint32_t high = cffBufferRead(buffer);
                cffPushInteger(&stack, int16_t(high << 8 | cffBufferRead(buffer)));
            } else if (b0 == 255) {
                // Four bytes form a 16.16 value, high byte first: 00 01 80 00 is 1.5.
                uint32_t v = 0;
                for (int32_t i = 0; i < 4; ++i)
                    v = v << 8 | cffBufferRead(buffer);
                cffPushFixed(&stack, int32_t(v));
            } else if (!perform(b0)) {
                // The glyph can end inside a subroutine, so levels may still be open here;
                // cffRunCharstring closes them.
                return;
            }
        }
    }
};

} // namespace

void cffRunCharstring(CffSizeState* state, FontStatus* status, CffRunArrays* arrays, CffBuffer* charstring,
    OutlineSink* sink, int32_t offsetX, int32_t offsetY, int32_t* width)
{
    // The interpreter holds three hint maps; it lives on the heap of the
    // caller's allocator rather than on a thread's stack, made once for
    // every glyph the arrays serve.
    if (!arrays->interpreter) {
        arrays->interpreter
            = fontAlloc(state->font->allocator, status, sizeof(Interpreter), FontModuleCharstring);
        // Kept with the block so that cffRunArraysFree can release it without a size state.
        arrays->interpreterAllocator = state->font->allocator;
    }
    auto* in = static_cast<Interpreter*>(arrays->interpreter);
    *width = state->font->defaultWidthX;
    // width already holds the font's default at this point, so the caller gets a usable value even
    // when the allocation fails.
    if (!in)
        return;
    // glyphPathInit clears the path, by far the largest member.
    std::memset(static_cast<void*>(in), 0, offsetof(Interpreter, path));
    std::memset(static_cast<void*>(&in->mask), 0, sizeof(Interpreter) - offsetof(Interpreter, mask));
    in->state = state;
    in->font = state->font;
    in->status = status;
    in->arrays = arrays;
    fontArrayClear(&arrays->hStems);
    fontArrayClear(&arrays->vStems);
    fontArrayClear(&arrays->moves);
    hintMaskInit(&in->mask, status);
    cffStackInit(&in->stack, status);
    glyphPathInit(&in->path, state, sink, &arrays->moves, &arrays->hStems, &arrays->vStems, &in->mask,
        offsetX, offsetY);
    // The copy shares the caller's locked span but has its own cursor, so the caller's buffer does
    // not advance.
    in->calls[0] = *charstring;
    // Stays the result unless takeWidth finds an extra operand.
    in->width = state->font->defaultWidthX;
    in->run();
    // Every subroutine still open is closed, also after an error; the
    // charstring itself is the caller's.
    for (uint32_t d = in->depth; d > 0; --d)
        cffBufferClose(&in->calls[d]);
    *width = in->width;
}

void cffRunArraysFree(CffRunArrays* arrays)
{
    fontArrayFree(&arrays->hStems);
    fontArrayFree(&arrays->vStems);
    fontArrayFree(&arrays->moves);
    fontFree(arrays->interpreterAllocator, arrays->interpreter);
    // Makes the next cffRunCharstring allocate a new block instead of using the freed one.
    arrays->interpreter = nullptr;
}

} // namespace fontengine
