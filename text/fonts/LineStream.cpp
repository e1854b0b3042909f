// text/fonts/LineStream.cpp
//
// Recording is a LineVisitor that appends opcodes and operands. State
// (font, size, y, rotation, client data, the cluster values) is written
// only when it differs from what a replay would hold at that point: the
// recorder keeps the same state a replay keeps and updates it by the same
// function after every cluster, so what it leaves out the replay already
// has. Glyph indices up to 236 ride in the opcode byte.
//
// Invariant: the opcode array always has room for the closing opcode 0, so
// a stream cut short by a failed allocation still ends.
#include "text/fonts/LineOutput.h"

#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ShapingDriver.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

// The size comes from the record's own field, so setClientData compares and copies a whole block
// of it. A clientData pointer handed to the recorder must therefore have this many readable bytes
// behind it.
constexpr size_t kClientDataSize = sizeof(GlyphRecord::clientData);

uint32_t streamError(uint32_t line)
{
    return fontErrorCode(FontErrorNoMemory, FontModuleTextAnalysis, line);
}

// What a replay holds between opcodes.
struct ReplayState {
    uint64_t font;
    int32_t fontSize;
    int32_t y;
    uint32_t rotation;
    // While recording and while replaying this points at a copy owned by the stream, never at the
    // caller's block. It starts out null, which makes the first glyph or graphic write its client
    // data without a comparison.
    const uint8_t* clientData;
    int32_t left;
    int32_t centre;
    int32_t right;
    int32_t offsetLeft;
    int32_t offsetRight;
    uint32_t words; // left word boundary << 16 | right << 8 | level
};

// After a cluster: the next one starts where this one ended.
void advanceCluster(ReplayState& s)
{
    // The order matters: offsetLeft takes the old offsetRight first, and the new offsetRight is
    // then counted from it. A cluster with offsets 3 and 5 leaves 5 and 6, so a following cluster
    // of one unit needs no offset opcodes.
    s.left = s.right;
    s.offsetLeft = s.offsetRight;
    s.offsetRight = s.offsetLeft + 1;
    // The right word boundary becomes the next cluster's left one, while right and level stay.
    // Words 0x010200 become 0x020200.
    const uint32_t right = s.words >> 8 & 0xFF;
    s.words = (s.words & 0xFF00FFFF) | right << 16;
}

// A state opcode's operand into the replay state.
void setState(ReplayState& s, uint8_t op, uint64_t value)
{
    switch (op) {
    case LineOpFont:
        s.font = value;
        break;
    case LineOpFontSize:
        s.fontSize = int32_t(value);
        break;
    case LineOpY:
        s.y = int32_t(value);
        break;
    case LineOpRotation:
        s.rotation = uint32_t(value);
        break;
    case LineOpClientData:
        // Pointers travel through the operand array as 64-bit integers, so a recorded stream is
        // usable only in the process that made it, and only while the font and the copies it names
        // are alive.
        s.clientData = reinterpret_cast<const uint8_t*>(uintptr_t(value));
        break;
    case LineOpClusterLeft:
        s.left = int32_t(value);
        break;
    case LineOpClusterCentre:
        s.centre = int32_t(value);
        break;
    case LineOpClusterRight:
        s.right = int32_t(value);
        // Setting the right edge also resets the centre to the midpoint, so a cluster whose centre
        // is the midpoint needs no centre opcode. With left 100 and right 301 the centre becomes
        // 200. The sum is taken in 64 bits so that two large edges cannot overflow.
        s.centre = int32_t((int64_t(s.left) + s.right) / 2);
        break;
    case LineOpOffsetLeft:
        s.offsetLeft = int32_t(value);
        break;
    case LineOpOffsetRight:
        s.offsetRight = int32_t(value);
        break;
    case LineOpClusterWords:
        s.words = uint32_t(value);
        break;
    default:
        break;
    }
}

// The visitor must stay the first member: emitLine hands the callbacks a pointer to it, and
// recorderOf casts that pointer back to the whole recorder.
struct Recorder {
    LineVisitor visitor;
    LineStream* stream;
    GlyphBuffer* buffer;
    ReplayState state;
    bool failed;
};

Recorder* recorderOf(LineVisitor* v)
{
    return reinterpret_cast<Recorder*>(v);
}

// The flag makes each later reserveRoom return false, so nothing more is appended after the first
// failure. The error goes to the glyph buffer, which is where the caller of recordLine learns that
// the stream is cut short.
void failRecording(Recorder& r, uint32_t line)
{
    r.failed = true;
    glyphBufferSetError(r.buffer, streamError(line));
}

// Room for `ops` more opcodes (plus the closing one) and `operands` more
// operands; false after a failure.
bool reserveRoom(Recorder& r, int32_t ops, int32_t operands)
{
    if (r.failed)
        return false;
    LineStream* s = r.stream;
    FontAllocator* a = s->allocator;
    // The extra 1 is the place kept for the closing opcode. A call with 0 ops still secures that
    // place, which is how recordLine uses it before anything is emitted.
    if (int64_t(s->opCount) + ops + 1 > s->opCapacity) {
        const int64_t n = s->recordCount;
        // The first allocation is sized from the number of records in the line: 11 records give
        // 160 / 10 + 8 = 24 opcodes. Later growth is at least half as much again, so a long line
        // does not reallocate at each opcode.
        int64_t capacity = std::max<int64_t>(int64_t(s->opCount) + ops + 6, (16 * n - 16) / 10 + 8);
        capacity = std::max<int64_t>(capacity, int64_t(s->opCapacity) * 3 / 2);
        auto* grown
            = capacity < INT32_MAX ? static_cast<uint8_t*>(a->realloc(a, s->ops, size_t(capacity))) : nullptr;
        // When reallocation gives nothing, the stream keeps its old array and capacity, so what
        // was recorded so far can still be closed, replayed and freed.
        if (!grown) {
            failRecording(r, __LINE__);
            return false;
        }
        s->ops = grown;
        s->opCapacity = int32_t(capacity);
    }
    // Both arrays are checked before the caller writes, so an opcode is not appended without room
    // for its operands. If this half fails, the opcode array may have grown, but no count has
    // moved.
    if (int64_t(s->operandCount) + operands > s->operandCapacity) {
        int64_t capacity = std::max<int64_t>(int64_t(s->operandCount) + operands + 6, 4);
        capacity = std::max<int64_t>(capacity, int64_t(s->operandCapacity) * 3 / 2);
        auto* grown = capacity < INT32_MAX / 8
            ? static_cast<uint64_t*>(a->realloc(a, s->operands, size_t(capacity) * sizeof(uint64_t)))
            : nullptr;
        if (!grown) {
            failRecording(r, __LINE__);
            return false;
        }
        s->operands = grown;
        s->operandCapacity = int32_t(capacity);
    }
    return true;
}

// No bounds check is made here or in putOperand. The caller must have had a true result from
// reserveRoom for the same number of opcodes and operands.
void putOp(Recorder& r, uint8_t op)
{
    r.stream->ops[r.stream->opCount++] = op;
}

void putOperand(Recorder& r, uint64_t value)
{
    r.stream->operands[r.stream->operandCount++] = value;
}

// Writes a state opcode and moves the recorder's copy of the replay state
// the way the replay will move.
void putState(Recorder& r, uint8_t op, uint64_t value)
{
    if (reserveRoom(r, 1, 1)) {
        putOp(r, op);
        putOperand(r, value);
    }
    // The state moves even when nothing could be written. After a failure no later opcode is
    // written either, so the stream cannot come to depend on a value it does not hold.
    setState(r.state, op, value);
}

uint64_t operandOf(int32_t v)
{
    // Sign extension to 64 bits is undone by the int32_t casts in setState and replayLine, so
    // negative coordinates survive: -5 is stored as 0xFFFFFFFFFFFFFFFB and read back as -5.
    return uint64_t(int64_t(v));
}

void setY(Recorder& r, int32_t y)
{
    if (y != r.state.y)
        putState(r, LineOpY, operandOf(y));
}

void setRotation(Recorder& r, uint32_t rotation)
{
    if (rotation != r.state.rotation)
        putState(r, LineOpRotation, rotation);
}

void setClientData(Recorder& r, const void* clientData)
{
    // The contents are compared, not the pointers, so glyphs whose blocks are equal share one copy
    // even when they live in different records.
    if (r.state.clientData && std::memcmp(r.state.clientData, clientData, kClientDataSize) == 0)
        return;
    // Room is secured before the copy is allocated. In the other order a failed growth would leave
    // a copy that no operand names, and freeLineStream finds the copies only through the operands.
    if (!reserveRoom(r, 1, 1))
        return;
    FontAllocator* a = r.stream->allocator;
    auto* copy = static_cast<uint8_t*>(a->alloc(a, kClientDataSize));
    if (!copy) {
        failRecording(r, __LINE__);
        return;
    }
    std::memcpy(copy, clientData, kClientDataSize);
    putOp(r, LineOpClientData);
    putOperand(r, uint64_t(reinterpret_cast<uintptr_t>(copy)));
    r.state.clientData = copy;
}

void recordGlyph(LineVisitor* v, void* font, uint32_t glyphIndex, int32_t fontSize, const void* clientData,
    int32_t x, int32_t y, uint32_t rotation)
{
    Recorder& r = *recorderOf(v);
    const uint64_t fontValue = uint64_t(reinterpret_cast<uintptr_t>(font));
    if (fontValue != r.state.font)
        putState(r, LineOpFont, fontValue);
    if (fontSize != r.state.fontSize)
        putState(r, LineOpFontSize, operandOf(fontSize));
    // The state opcodes must come before the glyph opcode, because the replay passes on whatever
    // font, size, client data, y and rotation it holds when it reaches the glyph.
    setClientData(r, clientData);
    setY(r, y);
    setRotation(r, rotation);
    if (glyphIndex < kLineShortGlyphs) {
        if (reserveRoom(r, 1, 1)) {
            // A short glyph takes one opcode and one operand, its x. Other glyphs take a second
            // operand for the index, which comes before x.
            putOp(r, uint8_t(LineOpShortGlyph + glyphIndex));
            putOperand(r, operandOf(x));
        }
    } else if (reserveRoom(r, 1, 2)) {
        putOp(r, LineOpGlyph);
        putOperand(r, glyphIndex);
        putOperand(r, operandOf(x));
    }
}

void recordGraphic(
    LineVisitor* v, uint32_t glyphValue, const void* clientData, int32_t x, int32_t y, uint32_t rotation)
{
    Recorder& r = *recorderOf(v);
    setClientData(r, clientData);
    setY(r, y);
    setRotation(r, rotation);
    if (reserveRoom(r, 1, 2)) {
        putOp(r, LineOpGraphic);
        putOperand(r, operandOf(x));
        putOperand(r, glyphValue);
    }
}

int64_t recordRunBegin(LineVisitor* v, int64_t reserved, int32_t x, int32_t y, uint32_t rotation,
    int32_t ascent, int32_t descent)
{
    Recorder& r = *recorderOf(v);
    setY(r, y);
    setRotation(r, rotation);
    if (reserveRoom(r, 1, 4)) {
        // The operands are x, ascent, descent and then the reserved value; replayLine reads them
        // in this order and freeLineStream counts on there being four.
        putOp(r, LineOpRunBegin);
        putOperand(r, operandOf(x));
        putOperand(r, operandOf(ascent));
        putOperand(r, operandOf(descent));
        putOperand(r, uint64_t(reserved));
    }
    // While recording there is no real run result to give back. replayLine collects the replay
    // visitor's own results and hands those to runEnd.
    return 0;
}

void recordRunEnd(LineVisitor* v, int64_t)
{
    Recorder& r = *recorderOf(v);
    if (reserveRoom(r, 1, 0))
        putOp(r, LineOpRunEnd);
}

void recordMarker(LineVisitor* v, int32_t flag)
{
    Recorder& r = *recorderOf(v);
    if (reserveRoom(r, 1, 0))
        putOp(r, flag ? LineOpMarker1 : LineOpMarker0);
}

void recordCluster(LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight, int32_t offsetLeft,
    int32_t offsetRight, int32_t wordLeft, int32_t wordRight, int32_t level)
{
    Recorder& r = *recorderOf(v);
    ReplayState& s = r.state;
    if (xLeft != s.left)
        putState(r, LineOpClusterLeft, operandOf(xLeft));
    // The right edge goes before the centre, because setting it recomputes the centre. Written the
    // other way round, an explicit centre would be overwritten in the replay.
    if (xRight != s.right)
        putState(r, LineOpClusterRight, operandOf(xRight));
    if (xCenter != s.centre)
        putState(r, LineOpClusterCentre, operandOf(xCenter));
    if (offsetLeft != s.offsetLeft)
        putState(r, LineOpOffsetLeft, operandOf(offsetLeft));
    if (offsetRight != s.offsetRight)
        putState(r, LineOpOffsetRight, operandOf(offsetRight));
    // Both word boundaries and the level are cut to their low 8 bits and packed into one operand:
    // boundaries 1 and 2 with level 1 give 0x010201.
    const uint32_t words
        = (uint32_t(wordLeft) & 0xFF) << 16 | (uint32_t(wordRight) & 0xFF) << 8 | (uint32_t(level) & 0xFF);
    if (words != s.words)
        putState(r, LineOpClusterWords, words);
    if (reserveRoom(r, 1, 0))
        putOp(r, LineOpCluster);
    // This matches the advance that replayLine makes after its cluster callback. If one side
    // advanced and the other did not, the values left out of later clusters would be wrong.
    advanceCluster(s);
}

} // namespace

LineStream* recordLine(
    GlyphBuffer* buffer, int32_t first, int32_t trailingStart, int32_t end, int64_t lineGeometry)
{
    if (!buffer)
        return nullptr;
    FontAllocator* a = buffer->allocator;
    auto* stream = static_cast<LineStream*>(
        fontAllocZeroed(a, &buffer->error, sizeof(LineStream), FontModuleTextAnalysis));
    if (!stream)
        return nullptr;
    stream->allocator = a;
    stream->geometry = lineGeometry;
    stream->recordCount = std::max(0, end - first);
    // The recorder's state starts at zero, as the replay's does, so values that are zero at the
    // start of the line need no opcode.
    Recorder r {};
    r.visitor = { recordGlyph, recordGraphic, recordRunBegin, recordRunEnd, recordMarker, recordCluster };
    r.stream = stream;
    r.buffer = buffer;
    // Reserving nothing still allocates the opcode array with its closing place. If this fails
    // there is no stream to close, and it is freed at once.
    if (reserveRoom(r, 0, 0)) {
        emitLine(buffer, first, trailingStart, end, &r.visitor);
        // This uses the kept place without asking for room, so it also works after a failure
        // during emitLine. In that case the caller gets a shortened stream, with the error in the
        // buffer.
        stream->ops[stream->opCount++] = LineOpEnd;
    } else {
        freeLineStream(a, stream);
        return nullptr;
    }
    return stream;
}

void replayLine(const LineStream* stream, LineVisitor* v)
{
    if (!stream || !v || !stream->ops)
        return;
    ReplayState s {};
    int32_t operand = 0;
    // Results of runBegin for the runs still open, innermost last.
    int64_t runs[kMaxGroupNesting + 2];
    int32_t openRuns = 0;
    // Hands out operands in the order they were recorded. When they run out it returns false and
    // the replay stops, with runs still open getting no runEnd.
    const auto take = [&](uint64_t* out) {
        if (operand >= stream->operandCount)
            return false;
        *out = stream->operands[operand++];
        return true;
    };
    for (int32_t i = 0; i < stream->opCount; ++i) {
        const uint8_t op = stream->ops[i];
        uint64_t a = 0;
        uint64_t b = 0;
        uint64_t c = 0;
        uint64_t d = 0;
        switch (op) {
        case LineOpEnd:
            return;
        case LineOpFont:
        case LineOpFontSize:
        case LineOpY:
        case LineOpRotation:
        case LineOpClientData:
        case LineOpClusterLeft:
        case LineOpClusterCentre:
        case LineOpClusterRight:
        case LineOpOffsetLeft:
        case LineOpOffsetRight:
        case LineOpClusterWords:
            if (!take(&a))
                return;
            setState(s, op, a);
            break;
        case LineOpGraphic:
            if (!take(&a) || !take(&b))
                return;
            // A visitor may leave callbacks null. The operands are taken before the test, so an
            // absent callback does not throw the following opcodes out of step.
            if (v->graphic)
                v->graphic(v, uint32_t(b), s.clientData, int32_t(a), s.y, s.rotation);
            break;
        case LineOpRunBegin: {
            if (!take(&a) || !take(&b) || !take(&c) || !take(&d))
                return;
            const int64_t result = v->runBegin
                ? v->runBegin(v, int64_t(d), int32_t(a), s.y, s.rotation, int32_t(b), int32_t(c))
                : 0;
            // Runs nested deeper than the array are still counted, only their results are dropped.
            // Their runEnd gets 0, and the outer runs still get the result of their own runBegin.
            if (openRuns < int32_t(sizeof runs / sizeof runs[0]))
                runs[openRuns] = result;
            ++openRuns;
            break;
        }
        case LineOpRunEnd: {
            int64_t value = 0;
            if (openRuns > 0) {
                --openRuns;
                if (openRuns < int32_t(sizeof runs / sizeof runs[0]))
                    value = runs[openRuns];
            }
            if (v->runEnd)
                v->runEnd(v, value);
            break;
        }
        case LineOpCluster:
            if (v->cluster)
                v->cluster(v, s.left, s.centre, s.right, s.offsetLeft, s.offsetRight,
                    int32_t(s.words >> 16 & 0xFF), int32_t(s.words >> 8 & 0xFF), int32_t(s.words & 0xFF));
            advanceCluster(s);
            break;
        case LineOpMarker0:
        case LineOpMarker1:
            if (v->marker)
                v->marker(v, op == LineOpMarker1 ? 1 : 0);
            break;
        case LineOpGlyph:
            if (!take(&a) || !take(&b))
                return;
            if (v->glyph)
                v->glyph(v, reinterpret_cast<void*>(uintptr_t(s.font)), uint32_t(a), s.fontSize, s.clientData,
                    int32_t(b), s.y, s.rotation);
            break;
        // An opcode not named above is a short glyph: its distance from LineOpShortGlyph is the
        // glyph index, and its one operand is x.
        default:
            if (!take(&a))
                return;
            if (v->glyph)
                v->glyph(v, reinterpret_cast<void*>(uintptr_t(s.font)), uint32_t(op - LineOpShortGlyph),
                    s.fontSize, s.clientData, int32_t(a), s.y, s.rotation);
            break;
        }
    }
}

// Walks the opcodes only to find the client-data copies, keeping the operand index in step by the
// same counts replayLine uses. A new opcode needs its operand count here as well. Fonts named by
// the stream are not freed, but clientData pointers given out by a replay are dead afterwards.
void freeLineStream(FontAllocator* allocator, LineStream* stream)
{
    if (!stream || !allocator)
        return;
    // The client-data copies are the operands of opcode 5; every other
    // opcode's operand count is fixed.
    int32_t operand = 0;
    for (int32_t i = 0; i < stream->opCount && operand <= stream->operandCount; ++i) {
        const uint8_t op = stream->ops[i];
        int32_t n = 1;
        if (op == LineOpEnd || op == LineOpRunEnd || op == LineOpCluster || op == LineOpMarker0
            || op == LineOpMarker1)
            n = 0;
        else if (op == LineOpGraphic || op == LineOpGlyph)
            n = 2;
        else if (op == LineOpRunBegin)
            n = 4;
        if (op == LineOpEnd)
            break;
        if (op == LineOpClientData && operand < stream->operandCount)
            allocator->free(allocator, reinterpret_cast<void*>(uintptr_t(stream->operands[operand])));
        operand += n;
    }
    allocator->free(allocator, stream->ops);
    allocator->free(allocator, stream->operands);
    allocator->free(allocator, stream);
}

} // namespace fontengine
