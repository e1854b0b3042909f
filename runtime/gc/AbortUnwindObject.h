// runtime/gc/AbortUnwindObject.h
//
// AbortUnwindObject: something that must be undone when an out-of-memory
// abort leaves the runtime (a held lock, the collector's entry scope). It
// links itself into the thread's EnterFrame; the abort calls unwind() on
// every linked object, newest first, before control reaches the frame.
//
// The abort is a C++ exception, so destructors between the failing
// allocation and the frame run as well, after the unwinds. An object's
// unwind() must therefore leave it in a state where its destructor has
// nothing more to undo (a released lock is not released again). The abort
// detaches every unwound object from the frame, so removing it afterwards
// (as the destructor does) is harmless.
#pragma once

namespace VHgc {

class EnterFrame;

class AbortUnwindObject {
public:
    AbortUnwindObject() = default;
    AbortUnwindObject(const AbortUnwindObject&) = delete;
    AbortUnwindObject& operator=(const AbortUnwindObject&) = delete;
    // Unlinks the object if it is still linked.
    virtual ~AbortUnwindObject();

    // Undoes what the object stands for. May remove the object from its
    // frame (EnterFrame::removeAbortUnwindObject).
    virtual void unwind() = 0;

    // The frame the object is linked into; null when not linked.
    EnterFrame* frame() const { return m_frame; }

private:
    friend class EnterFrame;
    AbortUnwindObject* m_next = nullptr;
    AbortUnwindObject* m_previous = nullptr;
    EnterFrame* m_frame = nullptr;
};

} // namespace VHgc
