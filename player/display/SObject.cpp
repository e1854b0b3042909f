// player/display/SObject.cpp
#include "player/display/SObject.h"

#include "player/movie/ScriptThread.h"

SObject::~SObject()
{
    // Children first: an owned one is destroyed, a level root only unlinked.
    while (m_firstChild)
        removeChild(m_firstChild);
    if (m_parent) {
        SObject* parent = m_parent;
        m_ownedByParent = false;
        parent->removeChild(this);
    }
    if (m_ownedThread)
        m_ownedThread->setRootObject(nullptr);
}

SObject* SObject::addChild(std::unique_ptr<SObject> child)
{
    SObject* node = child.release();
    attach(node);
    node->m_ownedByParent = true;
    return node;
}

void SObject::attach(SObject* child)
{
    child->m_parent = this;
    child->m_nextSibling = nullptr;
    child->m_ownedByParent = false;
    SObject** link = &m_firstChild;
    while (*link)
        link = &(*link)->m_nextSibling;
    *link = child;
}

void SObject::removeChild(SObject* child)
{
    for (SObject** link = &m_firstChild; *link; link = &(*link)->m_nextSibling) {
        if (*link != child)
            continue;
        *link = child->m_nextSibling;
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        if (child->m_ownedByParent) {
            child->m_ownedByParent = false;
            delete child;
        }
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

void SObject::setName(const std::string& name)
{
    m_name = name;
    m_hasName = true;
}

void SObject::clearName()
{
    m_name.clear();
    m_hasName = false;
}

void SObject::adoptThread(std::unique_ptr<ScriptThread> thread)
{
    m_ownedThread = std::move(thread);
    m_thread = m_ownedThread.get();
    m_thread->setRootObject(this);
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
    const int slot = pathSlot(separator);
    if (!m_hasPath[slot])
        return false;
    *out = m_paths[slot];
    return true;
}

void SObject::storeCachedPath(char separator, const std::string& path)
{
    const int slot = pathSlot(separator);
    m_paths[slot] = path;
    m_hasPath[slot] = true;
}

void SObject::dropCachedPaths()
{
    m_hasPath[0] = m_hasPath[1] = false;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        child->dropCachedPaths();
}
