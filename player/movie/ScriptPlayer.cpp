// player/movie/ScriptPlayer.cpp
#include "player/movie/ScriptPlayer.h"

#include "player/display/SObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"

ScriptPlayer::ScriptPlayer(CorePlayer* player)
    : ScriptThread(player)
{
    setMovie(this);
}

ScriptPlayer::~ScriptPlayer()
{
    // The chain beyond this level goes first, then the root node leaves
    // the display list; the collector takes it from there.
    m_nextLevel.reset();
    setRootNode(nullptr);
}

SObject* ScriptPlayer::setRootNode(SObject* node)
{
    if (m_rootNode) {
        m_rootNode->setThread(nullptr);
        if (SObject* parent = m_rootNode->parent())
            parent->removeChild(m_rootNode);
    }
    m_rootNode = node;
    setRootObject(node);
    if (node) {
        node->setThread(this);
        if (!m_rootNodeRoot)
            m_rootNodeRoot
                = std::make_unique<VHgc::GCRoot>(VHgc::GC::getGC(node), &m_rootNode, sizeof m_rootNode);
    }
    return node;
}
