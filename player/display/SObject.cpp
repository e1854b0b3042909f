// player/display/SObject.cpp
#include "player/display/SObject.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/SetAtomWithBarrier.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cstring>

SObject::SObject(CharacterDefinition* character)
    : m_character(character)
    , m_characterType(character ? character->kind : -1)
{
}

SObject* SObject::create(VHgc::GC* gc, CharacterDefinition* character)
{
    return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced)
        SObject(character);
}

SObject::~SObject()
{
    // Whichever of a node and its thread goes first clears the other's link.
    if (m_thread && m_thread->rootObject() == this)
        m_thread->setRootObject(nullptr);
    releaseWordOfDying(this, m_name.word);
    tvmplus::releaseFieldOfDying(this, &m_scriptObject);
    tvmplus::releaseFieldOfDying(this, &m_metadata);
}

bool SObject::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_parent);
    gc->traceObjectPointer(m_nextSibling);
    gc->traceObjectPointer(m_firstChild);
    if (m_name.carriesPointer())
        gc->traceObjectPointer(reinterpret_cast<const void*>(uintptr_t(m_name.word & ~uint64_t(7))));
    gc->traceObjectPointer(m_scriptObject);
    gc->traceObjectPointer(m_metadata);
    gc->traceObjectPointer(m_paths[0]);
    gc->traceObjectPointer(m_paths[1]);
    return false;
}

void SObject::appendChild(SObject* child)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject** link = &m_firstChild;
    SObject* owner = this;
    while (*link) {
        owner = *link;
        link = &(*link)->m_nextSibling;
    }
    gc->writeBarrier(owner, link, child);
    gc->writeBarrier(child, &child->m_parent, this);
}

void SObject::removeChild(SObject* child)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject* owner = this;
    for (SObject** link = &m_firstChild; *link; owner = *link, link = &(*link)->m_nextSibling) {
        if (*link != child)
            continue;
        gc->writeBarrier(owner, link, child->m_nextSibling);
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        return;
    }
}

SObject* SObject::top()
{
    SObject* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

void SObject::setName(ScriptAtom name)
{
    setAtomWithBarrier(&m_name, name.resolved());
}

void SObject::setScriptObject(tvmplus::ScriptObject* object)
{
    if (object)
        tvmplus::retainCounted(object);
    tvmplus::releaseCounted(m_scriptObject);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_scriptObject, object);
}

void SObject::setMetadata(tvmplus::ScriptObject* object)
{
    if (object)
        tvmplus::retainCounted(object);
    tvmplus::releaseCounted(m_metadata);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_metadata, object);
}

void SObject::invalidate(uint32_t bits)
{
    m_flags |= bits;
    markAncestorsDirty();
}

void SObject::markAncestorsDirty()
{
    // A node that already has the bit has marked its ancestors before.
    for (SObject* node = this; node && !node->hasFlag(kDescendantChanged); node = node->m_parent)
        if (node != this)
            node->m_flags |= kDescendantChanged;
}

void SObject::recomputeColorKind()
{
    bool multiplies = false;
    bool adds = false;
    for (int i = 0; i < 4; ++i) {
        multiplies |= colorMultiply[i] != 256;
        adds |= colorAdd[i] != 0;
    }
    colorKind = (multiplies ? 1 : 0) | (adds ? 2 : 0);
}

bool SObject::cachedPath(char separator, std::string* out) const
{
    const char* path = m_paths[pathSlot(separator)];
    if (!path)
        return false;
    *out = path;
    return true;
}

void SObject::storeCachedPath(char separator, const std::string& path)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    auto* copy = static_cast<char*>(gc->alloc(path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    gc->writeBarrier(this, &m_paths[pathSlot(separator)], copy);
}

void SObject::dropCachedPaths()
{
    m_paths[0] = m_paths[1] = nullptr;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        child->dropCachedPaths();
}
