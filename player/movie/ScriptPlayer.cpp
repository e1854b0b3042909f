// player/movie/ScriptPlayer.cpp
#include "player/movie/ScriptPlayer.h"

#include "net/access/SecurityContext.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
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

CharacterDefinition* ScriptPlayer::character(uint16_t id) const
{
    const auto found = m_characters.find(id);
    return found == m_characters.end() ? nullptr : found->second.get();
}

CharacterDefinition* ScriptPlayer::defineCharacter(uint16_t id, int32_t kind)
{
    if (character(id))
        return nullptr;
    auto made = std::make_unique<CharacterDefinition>();
    made->id = id;
    made->kind = kind;
    made->movie = this;
    CharacterDefinition* character = made.get();
    m_characters[id] = std::move(made);
    return character;
}

void ScriptPlayer::setSecurityContext(SecurityContext* context)
{
    m_securityContext = context;
    if (context && !m_securityContextRoot)
        m_securityContextRoot = std::make_unique<VHgc::GCRoot>(
            VHgc::GC::getGC(context), &m_securityContext, sizeof m_securityContext);
}
