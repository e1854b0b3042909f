// legacy/objects/PlayerInputNatives.cpp: the keyboard (800), focus and
// selection (600) and pointer (5) classes of older content, the update-after-event request (9) and the
// constructor-call test (2). They read and set player state only.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/VexaKey.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <string>

namespace {

// The character a special key stands for; 0 for keys that have none.
int32_t specialKeyAscii(int32_t code)
{
    switch (code) {
    case VexaKey::kTab:
        return 9;
    case VexaKey::kEscape:
        return 27;
    case VexaKey::kSpace:
        return 32;
    case VexaKey::kDelete:
        return 127;
    case VexaKey::kBackspace:
        return 8;
    case VexaKey::kEnter:
        return 13;
    default:
        return 0;
    }
}

} // namespace

void keyNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    int32_t code = 0;
    if (call.argumentCount >= 1) {
        call.arguments[0].setNumber(player, player->valueToNumber(call.arguments[0], false));
        code = player->valueToInteger(call.arguments[0]);
    }
    VexaKey& key = player->currentKey();
    // The key belongs to the movie whose field had the focus: other content
    // learns nothing of it.
    bool allowed = true;
    if (key.securityContext) {
        const SecurityContext* caller = player->currentSecurityContext();
        allowed = caller && caller->canAccess(key.securityContext);
    }
    switch (call.methodId) {
    case 0:
        call.result = ScriptAtom::integer(!allowed ? 0
                : key.isSpecial                    ? specialKeyAscii(key.code)
                                                   : key.code);
        break;
    case 1:
        call.result = ScriptAtom::integer(allowed ? key.keyCode() : 0);
        break;
    case 2:
        call.result = ScriptAtom::boolean(allowed && player->isKeyDown(code));
        break;
    case 3:
        call.result = ScriptAtom::boolean(allowed && player->isKeyToggled(code));
        break;
    case 4:
        call.result = ScriptAtom::boolean(allowed);
        break;
    default:
        break;
    }
}

void mouseNative(LegacyNativeCall& call)
{
    if (call.methodId != 0 && call.methodId != 1)
        return;
    const bool wasVisible = call.player->showMouse(call.methodId == 0);
    call.result = ScriptAtom::integer(wasVisible ? 1 : 0);
}

void updateAfterEventNative(LegacyNativeCall& call)
{
    call.player->setRenderAfterEvent(true);
}

void constructorCallNative(LegacyNativeCall& call)
{
    const ActionContext* context = call.player->currentActionContext();
    call.result = ScriptAtom::boolean(context && context->callState == 2);
}

SObject* findLegacyButtonNode(SObject* node)
{
    if (!node)
        return nullptr;
    if (node->characterType() == CharacterDefinition::kButton)
        return node;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (SObject* found = findLegacyButtonNode(child))
            return found;
    return nullptr;
}

namespace {

// Whether node may take the keyboard focus from a set-focus call; older
// content hands a clip's focus to its first button. Null when it may not.
SObject* focusTarget(CorePlayer* player, SObject* node, int32_t version)
{
    const int32_t kind = node->characterType();
    if (version >= 6) {
        if (kind == CharacterDefinition::kButton || kind == CharacterDefinition::kEditText)
            return node;
        if (kind != CharacterDefinition::kSprite && kind != CharacterDefinition::kLoadedMovieRoot)
            return nullptr;
        if (node->actsAsButton(player))
            return node;
        LegacyScriptObject* object = player->clipObject(node);
        LegacyMemberRecord* enabled = object ? object->findMemberByName("focusEnabled") : nullptr;
        return enabled && player->valueToBoolean(enabled->value) ? node : nullptr;
    }
    return kind == CharacterDefinition::kEditText ? node : findLegacyButtonNode(node);
}

// Set focus: false for any argument count but one; null or undefined
// clears the focus; otherwise the target path names the node.
void setLegacyFocus(LegacyNativeCall& call, DisplayList& list)
{
    CorePlayer* player = call.player;
    call.result = ScriptAtom::boolean(false);
    if (call.argumentCount != 1)
        return;
    const ScriptAtom target = call.arguments[0].resolved();
    if (target.isUndefined() || target.word == kAtomNull) {
        list.setFocus(nullptr, false);
        call.result = ScriptAtom::boolean(true);
        return;
    }
    char* path = player->valueToNewCString(target);
    LegacyScriptObject* object
        = path && call.clip->rootObject() ? player->findTarget(call.clip->rootObject(), path) : nullptr;
    ScriptThread* thread = object ? object->getScriptThread() : nullptr;
    SObject* node = thread ? thread->rootObject() : nullptr;
    if (node) {
        node = focusTarget(player, node, player->clipMovieVersion(call.clip));
    } else if (path && !thread) {
        // A path that names no timeline names a variable: the field bound
        // to it takes the focus.
        node = player->boundFieldNode(player->canonicalVariablePath(call.clip, path));
    }
    VHgc::systemFree(path);
    if (!node)
        return;
    // setFocus answers something else; the focus node tells whether it took.
    list.setFocus(node, false);
    call.result = ScriptAtom::boolean(list.focusNode() == node);
}

// Get focus: the focused text field's dotted path (by its instance name
// from version 6, else by its bound variable), else the timeline of the
// nearest clip above a framed focus node; "" when neither names it.
std::string legacyFocusPath(CorePlayer* player, DisplayList& list)
{
    if (SObject* field = list.textFocus()) {
        // The timeline the field is placed on: the field's own thread's
        // path names the field itself.
        ScriptThread* timeline = field->parent() ? field->parent()->thread() : nullptr;
        const std::string base = timeline ? player->getTargetPath(timeline, '.') : std::string();
        if (timeline && field->hasTextName() && player->clipMovieVersion(timeline) > 5)
            return base + "." + std::string(field->name().resolved().stringValue()->utf8());
        RichEdit* editor = field->editText();
        const std::string variable = editor && SObjectAuxiliaryData::editTextVariableName
            ? SObjectAuxiliaryData::editTextVariableName(editor)
            : std::string();
        if (timeline && !variable.empty())
            return base + "." + variable;
    }
    SObject* focus = list.focusNode();
    if (!focus || list.focusRect.isEmpty())
        return std::string();
    for (SObject* node = focus->parent(); node; node = node->parent()) {
        const int32_t kind = node->characterType();
        if ((kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot)
            && node->thread())
            return player->getTargetPath(node->thread(), '.');
    }
    return std::string();
}

} // namespace

void selectionNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    if ((id == 3 || id == 4) && call.argumentCount == 1) {
        const ScriptAtom value = call.arguments[0].resolved();
        if (!value.isUndefined() && value.word != kAtomNull)
            call.arguments[0].setStringRep(player->valueToString16(value));
    }
    if (id == 5 && call.argumentCount == 2)
        for (int i = 0; i < 2; ++i)
            call.arguments[i].setNumber(player, player->valueToNumber(call.arguments[i], false));

    DisplayList* list = call.clip ? call.clip->displayList() : player->mainDisplayList();
    SObject* field = list ? list->textFocus() : nullptr;
    RichEdit* editor = field ? field->editText() : nullptr;
    int32_t anchor = -1, caret = -1;
    if (editor && SObjectAuxiliaryData::editTextSelection)
        SObjectAuxiliaryData::editTextSelection(editor, &anchor, &caret);
    switch (id) {
    case 0:
        call.result = ScriptAtom::integer(std::min(anchor, caret));
        break;
    case 1:
        call.result = ScriptAtom::integer(std::max(anchor, caret));
        break;
    case 2:
        call.result = ScriptAtom::integer(caret);
        break;
    case 3: {
        call.result = ScriptAtom::null();
        DisplayList* focusState = call.clip ? call.clip->displayList() : nullptr;
        const std::string path = focusState ? legacyFocusPath(player, *focusState) : std::string();
        if (!path.empty())
            call.result.setString(player, path.c_str(), player->clipMovieVersion(call.clip));
        break;
    }
    case 4:
        if (call.clip && call.clip->displayList())
            setLegacyFocus(call, *call.clip->displayList());
        break;
    case 5:
        if (editor && call.argumentCount == 2 && SObjectAuxiliaryData::setEditTextSelection)
            SObjectAuxiliaryData::setEditTextSelection(
                editor, player->valueToInteger(call.arguments[0]), player->valueToInteger(call.arguments[1]));
        break;
    default:
        break;
    }
}
