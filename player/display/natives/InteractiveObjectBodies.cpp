// player/display/natives/InteractiveObjectBodies.cpp: the compiled members
// of InteractiveObject: the context menu of the object, the default menu
// of text fields and showing the menu on a context-menu mouse event.
//
// Menus are reached through dispatch (a menu may be any NativeMenu, of a
// script subclass too). A context menu "has clipboard items" when its
// clipboardItems reads non-null: menus made by content before version 10
// have none, and get the default text menu instead.
#include "gen/errors/ErrorIds.h"
#include "gen/platform/ContextMenu.h"
#include "gen/platform/ContextMenuClipboardItems.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/InteractiveObject.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "gen/platform/URLRequest.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/InteractiveObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <array>

namespace tvmplus {

using platformlib::InteractiveObjectDispatch;

namespace {

using Fields = platformlib::InteractiveObjectSlotsAccess<>;

// The items of the default text menu, in menu order.
struct DefaultItem {
    // One row describes a menu item completely: the key for its caption, the method run on select,
    // the test that enables it and the accessors of the slot that keeps it. The accessors are
    // member pointers so that building and refreshing can share one loop over the table.
    const char* key;
    uint32_t handler;
    uint32_t enabledBy; // a native's dispatch id; 0: always enabled
    MenuItemObject* (Fields::*get)() const;
    void (Fields::*set)(MenuItemObject*);
};
// A new row needs its own slot in InteractiveObject, which must also be traced in gcTrace and
// released in the destructor.
const DefaultItem kDefaultItems[] = {
    { "EDIT__CUT", InteractiveObjectDispatch::onCutItemSelect, InteractiveObjectDispatch::textCanCut_,
        &Fields::cutItem_, &Fields::setCutItem_ },
    { "EDIT__COPY", InteractiveObjectDispatch::onCopyItemSelect, InteractiveObjectDispatch::textCanCopy_,
        &Fields::copyItem_, &Fields::setCopyItem_ },
    { "EDIT__PASTE", InteractiveObjectDispatch::onPasteItemSelect, InteractiveObjectDispatch::textCanPaste_,
        &Fields::pasteItem_, &Fields::setPasteItem_ },
    { "EDIT__DELETE", InteractiveObjectDispatch::onDeleteItemSelect, InteractiveObjectDispatch::textCanClear_,
        &Fields::deleteItem_, &Fields::setDeleteItem_ },
    { "EDIT__SELECT_ALL", InteractiveObjectDispatch::onSelectAllItemSelect, 0, &Fields::selectAllItem_,
        &Fields::setSelectAllItem_ },
};

bool callFlag(Toplevel* toplevel, ScriptObject* self, uint32_t dispatchId)
{
    // Only the boolean true counts. Undefined, null or a truthy value of another type, which a
    // script override might return, reads as false.
    return callByDispatchId(toplevel, self, dispatchId) == kTrueAtom;
}

// The Stage of the object's display list, or null.
Atom stageOf(InteractiveObject* self)
{
    // Any link of the chain may be absent, for instance on an object that is on no display list,
    // and the result is then the null atom rather than a failed call.
    DisplayList* list = self->displayListOf();
    SObject* top = list ? list->top() : nullptr;
    ScriptObject* stage = top ? top->scriptObject() : nullptr;
    return stage ? stage->toAtom() : kNullObjectAtom;
}

void addContextMenuListener(BodyScope& s, InteractiveObject* self)
{
    Toplevel* toplevel = s.toplevel();
    String* type
        = platformlib::MouseEventClassSlotsAccess<>(platformlib::MouseEvent_class(toplevel)).CONTEXT_MENU();
    FunctionObject* listener = boundMethod(toplevel, self, InteractiveObjectDispatch::onContextMenuEvent);
    // The trailing arguments are no capture, priority -1 and a weak reference. The priority places
    // this listener after those of default priority 0 on the same object, so content can prevent
    // the event before onContextMenuEvent checks for that.
    callByDispatchId(toplevel, self, platformlib::EventDispatcherDispatch::addEventListener, s.atom(type),
        listener->toAtom(), s.atom(false), s.atom(int32_t(-1)), s.atom(true));
}

// The clipboard items of menu when it is a context menu that has them;
// null otherwise.
ScriptObject* clipboardItemsOf(Toplevel* toplevel, ScriptObject* menu)
{
    // The class test has to come first, because the clipboardItems dispatch id belongs to
    // ContextMenu and means nothing on a plain NativeMenu.
    if (!menu || !platformlib::ContextMenu_class(toplevel)->isInstance(menu->toAtom()))
        return nullptr;
    const Atom items = callByDispatchId(toplevel, menu, platformlib::ContextMenuDispatch::clipboardItems_get);
    return atomIsNullOrUndefined(items) ? nullptr : atomPointer<ScriptObject>(items);
}

// The default items' enabled flags from the text target as it is now.
void refreshDefaultItems(Toplevel* toplevel, InteractiveObject* self)
{
    Fields fields(self);
    // Empty slots are skipped, so this does nothing for an object whose default menu was never
    // built, such as one that carries a menu set by script.
    for (const DefaultItem& item : kDefaultItems)
        if (MenuItemObject* menuItem = (fields.*item.get)())
            platformlib::NativeMenuItemSlotsAccess<>(menuItem).setEnabled(
                !item.enabledBy || callFlag(toplevel, self, item.enabledBy));
}

void doCommand(BodyScope& s, InteractiveObject* self, const char* command)
{
    callByDispatchId(s.toplevel(), self, InteractiveObjectDispatch::doCommand_, s.atom(command));
}

} // namespace

void InteractiveObject_construct(InteractiveObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The base constructor runs first, so the event dispatcher part of the object is ready before
    // a listener is added to it.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Containers get the listener only when a menu is set on them.
    if (!platformlib::DisplayObjectContainer_class(s.toplevel())->isInstance(self->toAtom()))
        addContextMenuListener(s, self);
}

MenuObject* InteractiveObject_get_contextMenu(InteractiveObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    Fields fields(self);
    // A stored menu wins. Without one, only a rich text editor gets a menu built here. Other
    // objects answer null and store nothing, so a field that becomes selectable later still gets
    // its menu on the next read.
    if (fields.m_contextMenu() || !callFlag(toplevel, self, InteractiveObjectDispatch::isRichTextEditor_))
        return fields.m_contextMenu();
    // The argument count is 0. The single array element is the receiver's place, which the count
    // leaves out.
    const Atom made = platformlib::ContextMenu_new(toplevel, 0, std::array<Atom, 1> {}.data());
    auto* menu = atomPointer<MenuObject>(made);
    // The new menu doubles as a probe: if it reports no clipboard items, it is dropped and the
    // item-by-item text menu is built and stored instead.
    if (!clipboardItemsOf(toplevel, menu)) {
        const Atom built
            = callByDispatchId(toplevel, self, InteractiveObjectDispatch::defaultVXP9ContextMenu_);
        fields.setM_contextMenu(atomIsNullOrUndefined(built) ? nullptr : atomPointer<MenuObject>(built));
        return fields.m_contextMenu();
    }
    // The slot is filled before the calls below, which may run script: a nested read of
    // contextMenu then finds this menu instead of building a second one.
    fields.setM_contextMenu(menu);
    const Atom items = callByDispatchId(toplevel, self, InteractiveObjectDispatch::clipboardItems_get);
    callByDispatchId(toplevel, menu, platformlib::ContextMenuDispatch::clipboardItems_set, items);
    callByDispatchId(toplevel, menu, platformlib::ContextMenuDispatch::clipboardMenu_set, kTrueAtom);
    // The items are read back from the menu rather than reused from above, so the flags land on
    // the object the menu itself reports, whatever its setter did with the one it was given.
    callByDispatchId(toplevel, self, InteractiveObjectDispatch::configureClipboardItems,
        callByDispatchId(toplevel, menu, platformlib::ContextMenuDispatch::clipboardItems_get));
    return fields.m_contextMenu();
}

void InteractiveObject_set_contextMenu(InteractiveObject* self, MenuObject* p_cm, MethodEnv* env)
{
    BodyScope s(env);
    addContextMenuListener(s, self);
    // Null is stored like any other value. An ordinary object then shows no menu, but a rich text
    // editor builds a default one again at the next read.
    Fields(self).setM_contextMenu(p_cm);
}

ScriptObject* InteractiveObject_get_clipboardItems(InteractiveObject*, MethodEnv* env)
{
    BodyScope s(env);
    // Every read makes a new object, so changes to one result are not seen by the next reader. The
    // contextMenu getter attaches a result to its menu to make it last.
    return atomPointer<ScriptObject>(
        platformlib::ContextMenuClipboardItems_new(s.toplevel(), 0, std::array<Atom, 1> {}.data()));
}

void InteractiveObject_configureClipboardItems(InteractiveObject* self, ScriptObject* p_items, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // The check comes before the slot access below, which writes into the object directly, and
    // gives script the usual null reference error.
    if (!p_items)
        toplevel->throwTypeError(errors::kError1009);
    platformlib::ContextMenuClipboardItemsSlotsAccess<> items(p_items);
    // The flags are a snapshot of the text target at this moment. They go stale when the selection
    // or the clipboard changes, which is why onContextMenuEvent runs this again before each
    // display.
    items.setCut(callFlag(toplevel, self, InteractiveObjectDispatch::textCanCut_));
    items.setCopy(callFlag(toplevel, self, InteractiveObjectDispatch::textCanCopy_));
    items.setPaste(callFlag(toplevel, self, InteractiveObjectDispatch::textCanPaste_));
    items.setClear(callFlag(toplevel, self, InteractiveObjectDispatch::textCanClear_));
    items.setSelectAll(true);
}

MenuObject* InteractiveObject_defaultVXP9ContextMenu_(InteractiveObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // The finished menu is only returned, and the contextMenu getter stores it. The item slots,
    // however, are overwritten on each call, so after a second call refreshDefaultItems reaches
    // only the newer menu's items.
    auto* menu
        = atomPointer<MenuObject>(platformlib::ContextMenu_new(toplevel, 0, std::array<Atom, 1> {}.data()));
    Fields fields(self);
    for (const DefaultItem& item : kDefaultItems) {
        // Each step in order: caption, slot, addItem, select handler, enabled.
        // The device's menu keeps no item: the slot is what holds it.
        Atom args[2] = { kNullObjectAtom,
            callByDispatchId(toplevel, self, InteractiveObjectDispatch::getEditString_, s.atom(item.key)) };
        // The count is 1 although args has two entries: entry 0 is the receiver's place and entry
        // 1 the caption.
        auto* menuItem = atomPointer<MenuItemObject>(platformlib::NativeMenuItem_new(toplevel, 1, args));
        (fields.*item.set)(menuItem);
        callByDispatchId(toplevel, menu, platformlib::NativeMenuDispatch::addItem, menuItem->toAtom());
        // The handler is bound to this object, not to the menu item, so a select event runs the
        // edit command here.
        FunctionObject* handler = boundMethod(toplevel, self, item.handler);
        callByDispatchId(toplevel, menuItem, platformlib::EventDispatcherDispatch::addEventListener,
            s.atom("select"), handler->toAtom());
        // This is only the starting state; refreshDefaultItems computes it again with the same
        // rule before the menu is shown.
        platformlib::NativeMenuItemSlotsAccess<>(menuItem).setEnabled(
            !item.enabledBy || callFlag(toplevel, self, item.enabledBy));
    }
    return menu;
}

void InteractiveObject_onContextMenuEvent(InteractiveObject* self, MouseEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    if (!p_event)
        toplevel->throwTypeError(errors::kError1009);
    // 1. A prevented event shows no menu.
    if (callFlag(toplevel, p_event, platformlib::EventDispatch::isDefaultPrevented))
        return;
    // 2. No menu, nothing to show.
    const Atom menuAtom = callByDispatchId(toplevel, self, InteractiveObjectDispatch::contextMenu_get);
    // The read above may have just built the menu of a text field. Leaving here does not stop the
    // event, so an ancestor with a menu of its own can still answer it.
    if (atomIsNullOrUndefined(menuAtom))
        return;
    auto* menu = atomPointer<ScriptObject>(menuAtom);
    // 3. The object becomes the menu's owner.
    callByDispatchId(toplevel, self, InteractiveObjectDispatch::setContextMenuOwner_);
    // 4. A rich text editor's menu gets its clipboard items and the link under the pointer.
    if (callFlag(toplevel, self, InteractiveObjectDispatch::isRichTextEditor_)) {
        Fields fields(self);
        // This step works on the menu in the slot, while the display below uses the one the getter
        // returned. They differ when a subclass overrides the getter. An empty slot gives no items
        // and takes the else branch.
        if (ScriptObject* items = clipboardItemsOf(toplevel, fields.m_contextMenu())) {
            // The menu is held in a local because the calls below can run script that replaces the
            // slot, and the link must go to the menu whose items were configured.
            ScriptObject* own = fields.m_contextMenu();
            callByDispatchId(
                toplevel, self, InteractiveObjectDispatch::configureClipboardItems, items->toAtom());
            const Atom link = callByDispatchId(
                toplevel, self, InteractiveObjectDispatch::getTextLinkAtMouse_, p_event->toAtom());
            // The link is set even when there is none: null clears the one left from an earlier
            // display over a different piece of text.
            Atom request = kNullObjectAtom;
            // An empty string counts as no link, just as null does.
            if (!atomIsNullOrUndefined(link) && atomPointer<String>(link)->length() > 0) {
                request = platformlib::URLRequest_new(toplevel, 0, std::array<Atom, 1> {}.data());
                platformlib::URLRequestSlotsAccess<>(atomPointer<ScriptObject>(request))
                    .setM_url(atomPointer<String>(link));
            }
            callByDispatchId(toplevel, own, platformlib::ContextMenuDispatch::link_set, request);
        } else {
            // This menu has no clipboard items to configure, so the enabled flags of the separate
            // default items are brought up to date instead.
            refreshDefaultItems(toplevel, self);
        }
    }
    // 5. Dispatch menuSelect, show the menu at the pointer and stop the event.
    if (platformlib::ContextMenu_class(toplevel)->isInstance(menuAtom))
        callByDispatchId(
            toplevel, menu, platformlib::ContextMenuDispatch::dispatchContextMenuSelect, p_event->toAtom());
    // The stage is looked up after menuSelect, whose listeners may have changed the display list,
    // and it matches the stage coordinates read next. An object that is on no list by now passes
    // null.
    const Atom stage = stageOf(self);
    const Atom x = callByDispatchId(toplevel, p_event, platformlib::MouseEventDispatch::stageX_get);
    const Atom y = callByDispatchId(toplevel, p_event, platformlib::MouseEventDispatch::stageY_get);
    callByDispatchId(toplevel, menu, platformlib::NativeMenuDispatch::display, stage, x, y);
    // Stopping the event keeps the listeners of ancestors from opening a second menu for the same
    // click.
    callByDispatchId(toplevel, p_event, platformlib::EventDispatch::stopPropagation);
}

void InteractiveObject_onCutItemSelect(InteractiveObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    // The event is not used. The command acts on the current text target, which may have changed
    // since the menu opened.
    doCommand(s, self, "cut");
}

void InteractiveObject_onCopyItemSelect(InteractiveObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    doCommand(s, self, "copy");
}

void InteractiveObject_onPasteItemSelect(InteractiveObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    doCommand(s, self, "paste");
}

void InteractiveObject_onDeleteItemSelect(InteractiveObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    // The item is labelled with the delete key, but its command is named "clear", as is the test
    // that enables it.
    doCommand(s, self, "clear");
}

void InteractiveObject_onSelectAllItemSelect(InteractiveObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    // The capital A matters, since the name is compared exactly. This item has no enabling test,
    // so the command can arrive when no text target exists.
    doCommand(s, self, "selectAll");
}

} // namespace tvmplus
