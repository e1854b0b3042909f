// runtime/gc/OutOfMemoryAbort.h
//
// OutOfMemoryAbort: the exception that carries an out-of-memory abort from
// the failing allocation to the thread's EnterFrame. It is its own type,
// derived from nothing, so that no script handler (which catches only the
// script-exception type) and no handler for standard exceptions can catch
// it. Only EnterFrame::run catches it.
#pragma once

namespace VHgc {

class EnterFrame;

class OutOfMemoryAbort {
public:
    explicit OutOfMemoryAbort(EnterFrame* frame)
        : m_frame(frame)
    {
    }
    // The frame the abort returns to.
    EnterFrame* frame() const { return m_frame; }

private:
    EnterFrame* m_frame;
};

} // namespace VHgc
