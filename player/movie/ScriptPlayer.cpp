// player/movie/ScriptPlayer.cpp
#include "player/movie/ScriptPlayer.h"

#include "player/display/SObject.h"

ScriptPlayer::ScriptPlayer(CorePlayer* player)
    : ScriptThread(player)
{
    setMovie(this);
}

ScriptPlayer::~ScriptPlayer()
{
    // The chain beyond this level goes first, then the root node, which
    // unlinks itself from the display list.
    m_nextLevel.reset();
    if (m_rootNode)
        m_rootNode->setThread(nullptr);
    m_rootNode.reset();
    setRootObject(nullptr);
}

SObject* ScriptPlayer::setRootNode(std::unique_ptr<SObject> node)
{
    m_rootNode = std::move(node);
    if (m_rootNode) {
        m_rootNode->setThread(this);
        setRootObject(m_rootNode.get());
    }
    return m_rootNode.get();
}
