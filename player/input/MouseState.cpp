// player/input/MouseState.cpp
#include "player/input/MouseState.h"

#include "player/display/SObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <algorithm>

// Keeps the player's mouse bookkeeping between events and puts it back to its starting values in
// reset(). Nodes stored through set() are held by weak reference, so remembering one does not keep
// it alive, and target() must be asked again at each use. With a collector, the whole object is
// registered as a root.
MouseState::MouseState(VHgc::GC* gc)
{
    if (gc)
        m_root = std::make_unique<VHgc::GCRoot>(gc, this, sizeof(*this));
}

SObject* MouseState::target(VHgc::GCWeakRef* ref)
{
    return ref ? ref->getAs<SObject>() : nullptr;
}

void MouseState::set(VHgc::GCWeakRef*& ref, SObject* node)
{
    ref = node ? VHgc::GC::getWeakRef(node) : nullptr;
}

std::vector<SObject*> MouseState::savedRollChain() const
{
    std::vector<SObject*> chain;
    // Nodes that are gone are skipped, so the chain can come back shorter than it was saved, in
    // the same order.
    for (size_t i = 0; i < m_savedChainCount; ++i)
        if (SObject* node = target(m_savedChain[i]))
            chain.push_back(node);
    return chain;
}

void MouseState::setSavedRollChain(const std::vector<SObject*>& chain)
{
    // Deeper chains keep their nearest entries: the root end is what the
    // roll bookkeeping drops first anyway.
    m_savedChainCount = std::min(chain.size(), kSavedChainLength);
    // Walks all slots, not just the filled ones: saving two nodes after three also nulls the third
    // slot, and an empty chain drops every reference.
    for (size_t i = 0; i < kSavedChainLength; ++i)
        set(m_savedChain[i], i < m_savedChainCount ? chain[i] : nullptr);
}

void MouseState::reset()
{
    mouseButtonState = -1;
    mouseDisplayList = nullptr;
    mouseDown = false;
    buttonDown = false;
    buttonDownFlags[0] = buttonDownFlags[1] = buttonDownFlags[2] = false;
    panning = false;
    userAction = false;
    platformButtonDown = false;
    setPressedTarget(nullptr);
    setLastClicked(nullptr);
    lastClickTime = 0;
    setRollTarget(nullptr);
    setSavedRollChain({});
    dragNode = nullptr;
    dragging = false;
    dragBounds = SRECT();
    dragLockCenter = false;
    setDropTarget(nullptr);
    scriptCursor = 0;
    mouseHidden = false;
    handCursorNode = nullptr;
    handCursorAllowed = true;
}
