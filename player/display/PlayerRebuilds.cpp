// player/display/PlayerRebuilds.cpp: the replay of a backward seek. The
// timeline's root node gives its children to a holder node, the timeline
// replays from its first tag into an empty child list, and the two lists
// are merged: instances that survive the rewind keep their state (script
// object, own timeline position), timeline instances the rewound frame
// does not have go, and children script inserted stay.
#include "player/display/PlayerRebuilds.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GCRoot.h"

#include <vector>

namespace {

constexpr int32_t kLastTimelineDepth = 0x3FFF;

bool isSpriteKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot;
}

bool keepsStateAcrossReplay(const SObject* node)
{
    const int32_t kind = node->characterType();
    return node->getContentVersion() >= 6
        && (kind == CharacterDefinition::kButton || kind == CharacterDefinition::kEditText
            || kind == CharacterDefinition::kVideo);
}

bool placementEquals(const SObject* a, const SObject* b)
{
    MATRIX ma = a->matrix;
    MATRIX mb = b->matrix;
    // Compared in one form.
    if (ma.form != mb.form) {
        ma.toFloat();
        mb.toFloat();
    }
    return ma == mb && a->colorTransform() == b->colorTransform();
}

std::vector<SObject*> childrenOf(SObject* node)
{
    std::vector<SObject*> out;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        out.push_back(child);
    return out;
}

void refreshEditTexts(SObject* node, void (*refresh)(SObject*))
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->characterType() == CharacterDefinition::kEditText)
            refresh(child);
        refreshEditTexts(child, refresh);
    }
}

} // namespace

PlayerRebuilds::PlayerRebuilds(CorePlayer& player)
    : m_player(player)
{
}

PlayerRebuilds::~PlayerRebuilds() = default;

void PlayerRebuilds::beginRebuild(SObject* node)
{
    if (!node)
        return;
    SObject* holder = SObject::create(m_player.gc(), nullptr);
    for (SObject* child : childrenOf(node)) {
        node->removeChild(child);
        holder->appendChild(child);
    }
    node->invalidateChildList();
    m_rebuildPlacedEditText = false;
    m_rebuilds.push_back({ node, holder });
    m_rebuildRoot = std::make_unique<VHgc::GCRoot>(
        m_player.gc(), m_rebuilds.data(), m_rebuilds.size() * sizeof(Rebuild));
}

void PlayerRebuilds::endRebuild()
{
    if (m_rebuilds.empty())
        return;
    const Rebuild rebuild = m_rebuilds.back();
    // The pair stays rooted through the locals below until the merge ends.
    SObject* node = rebuild.node;
    SObject* holder = rebuild.holder;
    m_rebuilds.pop_back();
    m_rebuildRoot = m_rebuilds.empty() ? nullptr
                                       : std::make_unique<VHgc::GCRoot>(m_player.gc(), m_rebuilds.data(),
                                           m_rebuilds.size() * sizeof(Rebuild));

    // The list the timeline's buttons are tracked in, as placement finds it.
    DisplayList* list = node->thread() && node->thread()->displayList() ? node->thread()->displayList()
                                                                        : m_player.mainDisplayList();
    const std::vector<SObject*> fresh = childrenOf(node);
    std::vector<SObject*> merged;
    std::vector<SObject*> gone;
    size_t next = 0;
    for (SObject* old : childrenOf(holder)) {
        if (old->depth == SObject::kScriptDepth) {
            merged.push_back(old);
            continue;
        }
        while (next < fresh.size() && fresh[next]->depth < old->depth)
            merged.push_back(fresh[next++]);
        SObject* counterpart
            = next < fresh.size() && fresh[next]->depth == old->depth ? fresh[next] : nullptr;
        if (!counterpart) {
            if (old->depth >= 0 && old->depth <= kLastTimelineDepth)
                gone.push_back(old);
            else
                merged.push_back(old);
            continue;
        }
        ++next;
        const bool sameBase = old->ratio() == counterpart->ratio()
            && old->hasFlag(SObject::kScriptCreated) == counterpart->hasFlag(SObject::kScriptCreated);
        const bool equalPlacement = placementEquals(old, counterpart);
        bool keepOld = false;
        if (sameBase && old->character() == counterpart->character()
            && old->clipDepth() == counterpart->clipDepth())
            keepOld = isSpriteKind(old->characterType()) || keepsStateAcrossReplay(old) || equalPlacement;
        else if (sameBase && isSpriteKind(old->characterType()) && isSpriteKind(counterpart->characterType()))
            keepOld = true;
        if (!keepOld) {
            gone.push_back(old);
            merged.push_back(counterpart);
            continue;
        }
        if (!equalPlacement && !old->hasFlag(SObject::kScriptTransform)) {
            old->setMatrixAndProperties(counterpart->matrix);
            old->updateCachedTransform(&m_player);
            old->setColorTransform(counterpart->colorTransform());
            old->setBlendMode(counterpart->blendMode());
            old->invalidate(SObject::kContentChanged);
        }
        // The new instance may have taken the pointer's record over; the
        // instance that stays takes it back.
        if (list)
            list->moveButtonTracking(counterpart, old);
        gone.push_back(counterpart);
        merged.push_back(old);
    }
    while (next < fresh.size())
        merged.push_back(fresh[next++]);
    for (SObject* leaving : gone)
        m_player.removeChildNode(leaving);
    for (SObject* child : merged) {
        if (SObject* parent = child->parent())
            parent->removeChild(child);
        node->appendChild(child);
    }
    node->invalidateChildList();
    node->invalidate(SObject::kDescendantChanged);
    // Whatever is still with the holder (detached removals) leaves it.
    for (SObject* left : childrenOf(holder))
        holder->removeChild(left);
    // The fields that stayed show what their variables hold now, as the
    // ones the replay made do.
    if (m_rebuildPlacedEditText) {
        m_rebuildPlacedEditText = false;
        if (const auto refresh = textFieldNodeHooks().refreshBinding)
            refreshEditTexts(node, refresh);
    }
}
