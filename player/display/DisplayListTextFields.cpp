// player/display/DisplayListTextFields.cpp: the display list's side of its
// classic text fields: the text focus handed from field to field, the
// pointer position for their hover styles, and the edit bounds each render
// pass reports.
#include "player/display/DisplayList.h"

#include "player/core/CorePlayer.h"

#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/CharacterDefinition.h"

#include <vector>

namespace {

// Calls visit for every text field under top, skipping hidden subtrees
// when visibleOnly. The walk keeps its own stack: content decides how deep
// a tree is.
template <typename Visit> void forEachTextField(SObject* top, bool visibleOnly, Visit visit)
{
    if (!top)
        return;
    std::vector<SObject*> pending { top };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        if (visibleOnly && !node->hasFlag(SObject::kVisible))
            continue;
        if (node->characterType() == CharacterDefinition::kEditText)
            visit(node);
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
}

} // namespace

void DisplayList::moveTextFocus(SObject* node)
{
    SObject* old = textFocus();
    if (old == node)
        return;
    // Stored first: a field's focus change may run script that asks.
    setTextFocus(node);
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (!hooks.setFocus)
        return;
    if (old)
        hooks.setFocus(old, false);
    if (node && textFocus() == node)
        hooks.setFocus(node, true);
}

void DisplayList::notifyTextFieldsOfPointer(SPOINT viewPoint)
{
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (!hooks.pointerAt)
        return;
    const SPOINT raster = viewToRaster(viewPoint);
    std::vector<SObject*> fields;
    forEachTextField(top(), true, [&](SObject* node) { fields.push_back(node); });
    // Collected first: a hover change redraws the field, never the tree.
    for (SObject* node : fields) {
        SPOINT local;
        if (stagePointToNode(node, raster, &local))
            hooks.pointerAt(node, local);
    }
}

void DisplayList::reportTextFieldEditBounds()
{
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (hooks.reportEditBounds)
        forEachTextField(top(), false, hooks.reportEditBounds);
}

void DisplayList::autoScrollTextFocus()
{
    SObject* node = textFocus();
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (node && hooks.selecting && hooks.dragAutoScroll && hooks.selecting(node))
        hooks.dragAutoScroll(node);
}

bool DisplayList::isTextFocusEditing()
{
    SObject* node = textFocus();
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (!node || !hooks.textFlags || node->characterType() != CharacterDefinition::kEditText
        || !node->editText())
        return false;
    return !(hooks.textFlags(node) & TextFieldNodeHooks::kReadOnly);
}

bool DisplayList::reportTextFocusRect(SRECT* out)
{
    SObject* node = textFocus();
    if (!node || node->characterType() != CharacterDefinition::kEditText || !node->editText())
        return false;
    // The platform keeps the field's box in view; this system's text input
    // shows no overlay of its own, so the box is only answered.
    *out = node->deviceBounds;
    return true;
}

void CorePlayer::snapshotFocusedText(DisplayList* list)
{
    if (!list)
        return;
    TextFocusSnapshot& record = list->rememberedTextFocus();
    record = TextFocusSnapshot {};
    SObject* node = list->textFocus();
    const auto snapshot = textFieldNodeHooks().snapshot;
    if (node && snapshot && snapshot(node, &record)) {
        record.depth = node->depth;
        record.valid = true;
    }
}

void CorePlayer::forgetFocusedText(DisplayList* list)
{
    if (list)
        list->rememberedTextFocus() = TextFocusSnapshot {};
}
