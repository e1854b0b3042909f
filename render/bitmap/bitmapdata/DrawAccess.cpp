// render/bitmap/bitmapdata/DrawAccess.cpp
#include "render/bitmap/bitmapdata/DrawAccess.h"

#include "net/access/SecurityContext.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"

namespace {

// The context a node's content came from: its script object's.
SecurityContext* sourceOf(SObject* node)
{
    // The cast gives null for a node without a script object or with one of another type, and the
    // node then has no context to compare.
    auto* object = dynamic_cast<tvmplus::DisplayObjectObject*>(node->scriptObject());
    return object ? object->securityContext() : nullptr;
}

int32_t verdictFor(SecurityContext* requester, SecurityContext* source)
{
    // The policy answers first: 1 allows, any other nonzero value is the refusal code, and 0
    // leaves the decision to the tests below. Even content of the requester's own context is put
    // to the policy before the equality test.
    if (const SecurityPolicy* policy = requester->getPolicyObject()) {
        const int32_t answer = policy->checkContentRead(source, nullptr);
        if (answer == 1)
            return 1;
        if (answer != 0)
            return answer;
    }
    if (source == requester)
        return 1;
    // The sandbox's verdict: 1 allowed, 2 denied, 5 refused (local with
    // network reading local content), or the cross-domain check's.
    return int32_t(requester->accessResult(source));
}

} // namespace

int32_t checkDrawAccess(SecurityContext* requester, SObject* node, DrawAccessError* error)
{
    // 2, 3. The requester must be allowed the node's pixels.
    SecurityContext* source = sourceOf(node);
    if (requester && source) {
        const int32_t verdict = verdictFor(requester, source);
        if (verdict != 1) {
            error->code = verdict;
            error->requester = requester;
            // The pointer is kept as getUrl returned it; no copy is made here.
            error->url = source->getUrl();
            return -1;
        }
    }
    // 4. Check every child in turn, counting the nodes.
    int32_t count = 1;
    // A node with two leaf children gives 3. The first refusal below ends the walk with -1, and
    // error stays as the recursive call filled it.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        const int32_t below = checkDrawAccess(requester, child, error);
        if (below < 0)
            return -1;
        count += below;
    }
    return count;
}

SavedDrawState* saveDrawState(SObject* node, SavedDrawState* records)
{
    // records needs room for one entry per node of the subtree, the number checkDrawAccess
    // returns.
    records->bounds = node->deviceBounds;
    records->flags = node->flags();
    saveSurfaceDrawState(node, &records->surface);
    // Cleared first so that assign finds no earlier target in the record to release.
    records->target = nullptr;
    RenderTarget::assign(records->target, node->renderTarget());
    ++records;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        records = saveDrawState(child, records);
    return records;
}

SavedDrawState* restoreDrawState(SObject* node, SavedDrawState* records)
{
    node->deviceBounds = records->bounds;
    // Clearing every bit before adding the saved ones also removes flags set since the save.
    node->clearFlags(~0u);
    node->addFlags(records->flags);
    restoreSurfaceDrawState(node, records->surface);
    // The node takes the target before the record gives up its reference, so the target cannot go
    // away in between.
    node->setRenderTarget(records->target);
    RenderTarget::assign(records->target, nullptr);
    ++records;
    // Records are matched to nodes by position alone, so the subtree must have the same nodes in
    // the same order as when it was saved.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        records = restoreDrawState(child, records);
    return records;
}
