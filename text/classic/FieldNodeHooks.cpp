// text/classic/FieldNodeHooks.cpp: the field behind a node, as the display
// list and the view's pointer paths reach it: pointer events, links and
// inline images under a point, focus, hover and edit bounds.
#include "text/classic/FieldNodeHooks.h"

#include "text/classic/FieldDrawing.h"

#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"

#include <algorithm>

namespace {

// Movies before this version redraw a field after every pointer event.
constexpr int kRedrawOnChangeVersion = 13;

RichEdit* fieldOf(SObject* node)
{
    return node ? node->editText() : nullptr;
}

// A node-local point in the units the field's pointer handlers take: a
// field of embedded fonts takes device pixels of its raster (it maps them
// back through its device matrix); one of device fonts is laid out in the
// node's twips.
SPOINT fieldPoint(RichEdit& field, SPOINT local)
{
    if (!field.embedFonts())
        return local;
    SPOINT device;
    field.textToDevice.transformPoint(local, &device);
    const TextFieldHooks& hooks = textFieldHooks();
    const int shift
        = hooks.rasterSupersampleShift ? std::clamp(hooks.rasterSupersampleShift(&field), 0, 4) : 0;
    return SPOINT { device.x >> shift, device.y >> shift };
}

void redrawAfterPointer(SObject* node, RichEdit& field)
{
    if (field.needsRedraw || field.movieVersion() < kRedrawOnChangeVersion)
        node->invalidate(SObject::kContentChanged);
}

uint32_t textFlags(SObject* node)
{
    RichEdit* field = fieldOf(node);
    return field ? field->flags : 0;
}

bool mouseEvent(SObject* node, SPOINT local, int32_t type, int32_t value)
{
    RichEdit* field = fieldOf(node);
    // A field takes only the release of its own press: a release of a
    // press elsewhere belongs to what was pressed.
    if (!field || (type == RichEdit::kRelease && !field->pointerDown))
        return false;
    const SPOINT p = fieldPoint(*field, local);
    const bool taken = field->mouseEvent(p.x, p.y, type, value);
    redrawAfterPointer(node, *field);
    return taken;
}

bool doubleClick(SObject* node, SPOINT local, int32_t clickCount)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return false;
    const SPOINT p = fieldPoint(*field, local);
    const bool taken = field->mouseEvent(p.x, p.y, RichEdit::kPress, clickCount);
    // The platform reports a double click after its release: no press is
    // left in progress.
    field->pointerDown = false;
    field->pressActive = false;
    redrawAfterPointer(node, *field);
    return taken;
}

bool linkAt(SObject* node, SPOINT local)
{
    return !fieldLinkAt(node, local).empty();
}

bool imageAt(SObject* node, SPOINT local)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return false;
    const SPOINT p = fieldPoint(*field, local);
    return field->imageAt(p.x, p.y, true) != nullptr;
}

bool selecting(SObject* node)
{
    RichEdit* field = fieldOf(node);
    return field && field->selecting;
}

void setFocus(SObject* node, bool focused)
{
    if (RichEdit* field = fieldOf(node)) {
        field->setFocus(focused);
        node->invalidate(SObject::kContentChanged);
    }
}

void pointerAt(SObject* node, SPOINT local)
{
    RichEdit* field = fieldOf(node);
    if (!field || !field->hasStyleSheet())
        return;
    const SPOINT p = fieldPoint(*field, local);
    field->updateLinkHover(p.x, p.y);
}

void reportEditBounds(SObject* node)
{
    if (RichEdit* field = fieldOf(node))
        field->reportEditBounds();
}

bool fieldBounds(SObject* node, SRECT* out)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return false;
    *out = field->applyAutoSize();
    return true;
}

void setFieldSize(SObject* node, bool vertical, int32_t twips)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return;
    SRECT& box = field->bounds;
    if (vertical)
        box.ymax = saturateInt32(int64_t(box.ymin) + twips);
    else
        box.xmax = saturateInt32(int64_t(box.xmin) + twips);
    // The next device-matrix update lays the lines out in the new box.
    field->boundsChanged = true;
}

void invalidated(SObject* node, uint32_t reason, bool* scrollChanged)
{
    if (RichEdit* field = fieldOf(node))
        field->notifyScroll(reason, scrollChanged);
}

void refreshSelection(SObject* node)
{
    // A new text may be shorter: the range is clamped and shown again.
    if (RichEdit* field = fieldOf(node))
        field->setSelection(field->selectionBegin, field->selectionEnd, true, false, false, true);
}

void dragAutoScroll(SObject* node)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return;
    const int32_t v = field->scrollV;
    const int32_t h = field->scrollH;
    field->dragAutoScroll();
    // A scroll is drawn, and heard, as any change of the field.
    if (field->scrollV != v || field->scrollH != h)
        node->invalidate(SObject::kContentChanged);
}

bool snapshot(SObject* node, TextFocusSnapshot* out)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return false;
    out->variablePath = field->variablePath;
    out->selectionBegin = field->selectionBegin;
    out->selectionEnd = field->selectionEnd;
    out->scrollH = field->scrollH;
    out->scrollV = field->scrollV;
    return true;
}

void placed(SObject* node, CorePlayer* player)
{
    fieldOfNode(node, player);
}

// A legacy field's notification calls its handler on the legacy object of
// the field's own timeline; the queue refuses it when there is none.
bool queueLegacyNotification(RichEdit* field, const char*, int kind)
{
    CorePlayer* player = field->player();
    SObject* node = field->node();
    ScriptThread* thread = node ? node->thread() : nullptr;
    ActionList* queue = player && thread && thread->rootObject() == node
        ? player->actionList(CorePlayer::kNormalQueue)
        : nullptr;
    if (!queue)
        return false;
    const ActionRecord* last = queue->tail();
    queue->queueAction(player, nullptr, 0, thread, kind, nullptr, nullptr, 0x7FFFFFFF, nullptr);
    return queue->tail() != last;
}

void notificationConsumed(SObject* node, int32_t kind)
{
    if (RichEdit* field = fieldOf(node); field && kind == TextFieldHooks::kScrollerKind)
        field->scrollEventSent = false;
}

void refreshBinding(SObject* node)
{
    if (RichEdit* field = fieldOf(node))
        field->bindVariable();
}

// The fields beside the clip are told; only one whose image loads a file
// under the clip's name takes it.
void fileArrivedInClip(SObject* clip, int32_t width, int32_t height)
{
    SObject* parent = clip ? clip->parent() : nullptr;
    if (!parent || !clip->hasTextName())
        return;
    for (SObject* sibling = parent->firstChild(); sibling; sibling = sibling->nextSibling())
        if (RichEdit* field = fieldOf(sibling); field && field->images)
            field->onImageLoaded(clip, width, height);
}

} // namespace

std::string fieldLinkAt(SObject* node, SPOINT local)
{
    RichEdit* field = fieldOf(node);
    if (!field)
        return std::string();
    const SPOINT p = fieldPoint(*field, local);
    return field->linkAt(p.x, p.y, nullptr, true);
}

void installFieldNodeHooks()
{
    // A table already holding a queue (a test's) keeps it.
    if (!textFieldHooks().queueLegacyNotification) {
        TextFieldHooks fieldHooks = textFieldHooks();
        fieldHooks.queueLegacyNotification = &queueLegacyNotification;
        setTextFieldHooks(fieldHooks);
    }
    if (textFieldNodeHooks().mouseEvent == &mouseEvent)
        return;
    TextFieldNodeHooks hooks;
    hooks.textFlags = &textFlags;
    hooks.mouseEvent = &mouseEvent;
    hooks.doubleClick = &doubleClick;
    hooks.linkAt = &linkAt;
    hooks.imageAt = &imageAt;
    hooks.selecting = &selecting;
    hooks.setFocus = &setFocus;
    hooks.pointerAt = &pointerAt;
    hooks.reportEditBounds = &reportEditBounds;
    hooks.fieldBounds = &fieldBounds;
    hooks.setFieldSize = &setFieldSize;
    hooks.invalidated = &invalidated;
    hooks.refreshSelection = &refreshSelection;
    hooks.placed = &placed;
    hooks.snapshot = &snapshot;
    hooks.dragAutoScroll = &dragAutoScroll;
    hooks.notificationConsumed = &notificationConsumed;
    hooks.refreshBinding = &refreshBinding;
    hooks.fileArrivedInClip = &fileArrivedInClip;
    setTextFieldNodeHooks(hooks);
}
