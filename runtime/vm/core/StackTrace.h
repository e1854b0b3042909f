// runtime/vm/core/StackTrace.h
//
// StackTrace: the call-stack entries at the moment of a throw (or of an
// Error's creation), innermost first, and the text made of them once asked
// for:
//
//     \tat Main/run()[C:\src\app\Main.as:12]
//     \tat Main$init()
//
// A frame holds the method, its last line and its file; native activities
// are captured as unusable frames (method kUnusableFrame), which the text
// leaves out.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodInfo;
class String;
class TvmCore;

class StackTrace : public VHgc::GCFinalizedObject {
public:
    struct Frame {
        MethodInfo* method; // null, kUnusableFrame or the method
        int32_t line;
        String* fileName; // or, for an unusable frame, the activity's name;
                          // a counted reference
    };
    static inline MethodInfo* const kUnusableFrame = reinterpret_cast<MethodInfo*>(uintptr_t(1));
    // The text shows at most this many frames.
    static constexpr int32_t kMaxFormattedFrames = 64;

    // A trace of count frames, all cleared.
    static StackTrace* create(VHgc::GC* gc, int32_t count);
    // The frames of the core's call-stack entries, innermost first; null
    // when no entries are kept.
    static StackTrace* capture(TvmCore* core);

    int32_t count() const { return m_count; }
    const Frame& frame(int32_t i) const { return frames()[i]; }
    void setFrame(int32_t i, MethodInfo* method, int32_t line, String* fileName);

    // The trace's text, made on the first call and kept.
    static String* format(StackTrace* trace, TvmCore* core);

    ~StackTrace() override;

private:
    explicit StackTrace(int32_t count)
        : m_count(count)
    {
    }
    Frame* frames() { return reinterpret_cast<Frame*>(this + 1); }
    const Frame* frames() const { return reinterpret_cast<const Frame*>(this + 1); }

    int32_t m_count;
    String* m_formatted = nullptr; // a counted reference
};

} // namespace tvmplus
