// net/access/URLStream.cpp: the URL stream record.
#include "net/access/URLStream.h"

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"

// Manages what a stream must let go of or do once: its listener, its counted target object and its
// completion.
URLStream::URLStream() = default;

URLStream::~URLStream()
{
    if (void* listener = loadListener; listener && releaseLoadListener) {
        loadListener = nullptr;
        releaseLoadListener(listener);
    }
    VHgc::RCObject::releaseField(&m_target.object);
}

void URLStream::setTargetObject(VHgc::GC* gc, VHgc::RCObject* object)
{
    // Counted before the old object is released, so setting the same object again cannot drop its
    // last reference.
    if (object)
        object->incrementRef();
    VHgc::RCObject::releaseField(&m_target.object);
    m_target.object = object;
    if (object && !m_root)
        m_root = std::make_unique<VHgc::GCRoot>(gc, &m_target, sizeof m_target);
}

void URLStream::complete(int32_t value)
{
    if (m_completed)
        return;
    // Set before the callback, so a completion that calls complete again returns at once.
    m_completed = true;
    if (completion)
        completion(*this, value);
}
