// player/display/natives/tests/InteractiveObjectTest.cpp: InteractiveObject's
// input flags, tab order and focus rectangle, the soft keyboard, the
// context menu and its default text menu, and where context menus may be
// made.
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "gen/platform/ContextMenu.h"
#include "gen/platform/ContextMenuClipboardItems.h"
#include "gen/platform/ContextMenuItem.h"
#include "gen/platform/InteractiveObject.h"
#include "gen/platform/NativeMenuItem.h"
#include "platform/api/EditCommands.h"
#include "platform/api/MenuObject.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/descriptor/UITextTable.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/ContextMenuObject.h"
#include "player/display/natives/InteractiveTextHooks.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::InteractiveObjectDispatch;

// The text field behind every node, as the tests set it.
TextTargetState g_textTarget;
int32_t g_softKeyboardCode = 0;

const InteractiveTextHooks kTextFieldEverywhere {
    [](SObject*) { return true; },
    [](SObject*) { return true; },
    [](SObject*) { return g_softKeyboardCode; },
    [](SObject*, int32_t code) { g_softKeyboardCode = code; },
    [](DisplayList*, TextTargetState* out) {
        *out = g_textTarget;
        return true;
    },
    nullptr,
};

class InteractiveObjectTest : public RaisingFixture {
protected:
    ~InteractiveObjectTest() override { setInteractiveTextHooks(InteractiveTextHooks {}); }

    template <class T = InteractiveObject> T* make(int32_t classNumber)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        auto* object = dynamic_cast<T*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        EXPECT_NE(object, nullptr);
        return hold(object);
    }
    ContainerObject* sprite() { return make<ContainerObject>(classes::Sprite); }
    InteractiveObject* textField() { return make(classes::TextField); }

    bool listensFor(EventDispatcherObject* target, const char* type)
    {
        return callByDispatchId(toplevel, target, platformlib::EventDispatcherDispatch::hasEventListener,
                   str(type)->toAtom())
            == kTrueAtom;
    }
    Atom call(ScriptObject* self, uint32_t dispatchId, Atom argument = kUndefinedAtom)
    {
        return argument == kUndefinedAtom ? callByDispatchId(toplevel, self, dispatchId)
                                          : callByDispatchId(toplevel, self, dispatchId, argument);
    }
    MenuObject* contextMenuOf(InteractiveObject* object)
    {
        const Atom menu = call(object, InteractiveObjectDispatch::contextMenu_get);
        return atomIsNullOrUndefined(menu) ? nullptr : atomPointer<MenuObject>(menu);
    }
    ContextMenuObject* newContextMenu()
    {
        return hold(atomPointer<ContextMenuObject>(
            platformlib::ContextMenu_new(toplevel, 0, std::array<Atom, 1> {}.data())));
    }
    // The default text menu's items, which the object keeps (the menu
    // itself holds none on this device), as "label:enabled" words.
    std::string defaultItems(InteractiveObject* object)
    {
        platformlib::InteractiveObjectSlotsAccess<> fields(object);
        std::string out;
        for (MenuItemObject* held : { fields.cutItem_(), fields.copyItem_(), fields.pasteItem_(),
                 fields.deleteItem_(), fields.selectAllItem_() }) {
            if (!held)
                return out + "missing";
            platformlib::NativeMenuItemSlotsAccess<> item(held);
            out += textOf(item.label()) + (item.enabled() ? ":on " : ":off ");
        }
        return out;
    }
    void contextMenuEvent(InteractiveObject* target)
    {
        EventObject* event = hold(newEvent("contextMenu", true, false, classes::MouseEvent));
        call(target, InteractiveObjectDispatch::onContextMenuEvent, event->toAtom());
    }
    // A toplevel whose code runs as content of version.
    PlayerToplevel* toplevelOfVersion(int version)
    {
        auto* context = SecurityContext::create(core()->gc(), this, version);
        keep(context);
        PlayerToplevel* made = core()->newToplevel(context, 100);
        keep(made);
        return made;
    }
};

// tabIndex takes -1 (unset) and up; below it RangeError 2027 names the
// parameter and the value, and the index is kept. An unchanged index and
// a tabEnabled set to its value send no change event; a change does.
TEST_F(InteractiveObjectTest, TabIndexAndTabEnabledChanges)
{
    ContainerObject* object = sprite();
    object->setTabIndex(4);
    object->setTabIndex(-1);
    EXPECT_EQ(object->getTabIndex(), -1);
    std::string message;
    EXPECT_EQ(raised([&] { object->setTabIndex(-2); }, &message), 2027);
    EXPECT_NE(message.find("Parameter tabIndex must be a non-negative number; got -2."), std::string::npos)
        << message;
    EXPECT_EQ(object->getTabIndex(), -1);

    object->addEventListener(str("tabIndexChange"), logging("index"), false, 0, false);
    object->addEventListener(str("tabEnabledChange"), logging("enabled"), false, 0, false);
    object->setTabIndex(-1);
    object->setTabEnabled(false); // a sprite without buttonMode is not tabbable
    EXPECT_EQ(log, "");
    object->setTabIndex(3);
    object->setTabEnabled(true);
    EXPECT_TRUE(object->getTabEnabled());
    object->setTabEnabled(true);
    EXPECT_EQ(log, "index;enabled;");
}

// focusRect stores null for null and undefined, true only for the boolean
// true, false for anything else.
TEST_F(InteractiveObjectTest, FocusRectTakesThreeSettings)
{
    ContainerObject* object = sprite();
    EXPECT_EQ(object->getFocusRect(), kNullObjectAtom);
    const std::pair<Atom, Atom> cases[] = {
        { intToAtom(1), kFalseAtom },
        { kTrueAtom, kTrueAtom },
        { kUndefinedAtom, kNullObjectAtom },
        { str("yes")->toAtom(), kFalseAtom },
        { kNullObjectAtom, kNullObjectAtom },
    };
    for (const auto& [value, expected] : cases) {
        object->setFocusRect(value);
        EXPECT_EQ(object->getFocusRect(), expected);
    }
}

// mouseEnabled and doubleClickEnabled are their flag bits; a text field
// decides itself whether it needs the soft keyboard.
TEST_F(InteractiveObjectTest, InputFlags)
{
    ContainerObject* object = sprite();
    EXPECT_TRUE(object->getMouseEnabled());
    EXPECT_TRUE(object->getMouseChildren());
    object->setMouseEnabled(false);
    object->setDoubleClickEnabled(true);
    EXPECT_FALSE(object->getMouseEnabled());
    EXPECT_TRUE(object->getMouseChildren());
    EXPECT_TRUE(object->getDoubleClickEnabled());
    object->setNeedsSoftKeyboard(true);
    EXPECT_TRUE(object->getNeedsSoftKeyboard());

    InteractiveObject* field = textField();
    field->setNeedsSoftKeyboard(true);
    EXPECT_FALSE(field->getNeedsSoftKeyboard());
    // Without a keyboard to show, asking for one answers no.
    EXPECT_FALSE(object->requestSoftKeyboard());
}

// The soft-keyboard types by name: the two numeric pads exist only above
// API version 67; any other name raises 2008 and stores nothing.
TEST_F(InteractiveObjectTest, SoftKeyboardTypesFollowTheApiVersion)
{
    setInteractiveTextHooks(kTextFieldEverywhere);
    g_softKeyboardCode = 0;
    InteractiveObject* field = textField();
    EXPECT_EQ(textOf(field->getSoftKeyboard()), "default");
    core()->setApiVersion(67);
    std::string message;
    EXPECT_EQ(raised([&] { field->setSoftKeyboard(str("phone")); }, &message), 2008);
    EXPECT_NE(message.find("softKeyboardType"), std::string::npos) << message;
    EXPECT_EQ(raised([&] { field->setSoftKeyboard(str("Email")); }), 2008);
    field->setSoftKeyboard(str("email"));
    EXPECT_EQ(textOf(field->getSoftKeyboard()), "email");
    core()->setApiVersion(68);
    field->setSoftKeyboard(str("decimalpad"));
    EXPECT_EQ(textOf(field->getSoftKeyboard()), "decimalpad");
    // Codes outside the table read as the default.
    g_softKeyboardCode = 9;
    EXPECT_EQ(textOf(field->getSoftKeyboard()), "default");
}

// Containers get the context-menu listener only once a menu is set on
// them; other interactive objects from construction.
TEST_F(InteractiveObjectTest, TheContextMenuListenerComesWithTheMenu)
{
    ContainerObject* object = sprite();
    EXPECT_FALSE(listensFor(object, "contextMenu"));
    ContextMenuObject* menu = newContextMenu();
    call(object, InteractiveObjectDispatch::contextMenu_set, menu->toAtom());
    EXPECT_TRUE(listensFor(object, "contextMenu"));
    EXPECT_EQ(contextMenuOf(object), menu);

    EXPECT_TRUE(listensFor(textField(), "contextMenu"));
}

// A selectable text field of content before version 10 gets the default
// text menu: five items from the bundle's text table, Paste never enabled (this
// platform's clipboard offers no text). A second event shows the same
// menu, its flags refreshed from the text target; selecting an item runs
// its edit command.
TEST_F(InteractiveObjectTest, TheDefaultTextMenuIsReusedWithRefreshedFlags)
{
    const std::string bundle
        = std::filesystem::temp_directory_path().string() + "/vh-edit-texts-" + std::to_string(getpid());
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle + "/ContentUIText.xml")
        << "<asf><str name=\"EDIT__CUT\"><val>Cut</val></str><str name=\"EDIT__COPY\"><val>Copy</val></str>"
           "<str name=\"EDIT__PASTE\"><val>Paste</val></str><str "
           "name=\"EDIT__DELETE\"><val>Delete</val></str>"
           "<str name=\"EDIT__SELECT_ALL\"><val>Select All</val></str></asf>";
    CTFileManager::setBundlePath(bundle.c_str());
    releaseUITextTable();
    struct Restore {
        std::string bundle;
        ~Restore()
        {
            releaseUITextTable();
            CTFileManager::setBundlePath(nullptr);
            std::filesystem::remove_all(bundle);
        }
    } restore { bundle };
    setInteractiveTextHooks(kTextFieldEverywhere);
    CodeContextFrameGuard running(core(), toplevelOfVersion(9)->codeContext());
    InteractiveObject* field = textField();
    g_textTarget = { true, false, false, true };
    contextMenuEvent(field);
    MenuObject* menu = contextMenuOf(field);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(defaultItems(field), "Cut:on Copy:on Paste:off Delete:on Select All:on ");
    EXPECT_EQ(menu->getNumItems(), 0);

    g_textTarget = { true, false, false, false };
    contextMenuEvent(field);
    EXPECT_EQ(contextMenuOf(field), menu);
    EXPECT_EQ(defaultItems(field), "Cut:off Copy:off Paste:off Delete:off Select All:on ");

    EventObject* select = hold(newEvent("select"));
    dispatchEvent(platformlib::InteractiveObjectSlotsAccess<>(field).cutItem_(), select);
    EXPECT_EQ(editcommands::lastCommand(), 9);
}

// Content of version 10 and later gets clipboard items with each new
// context menu, older content none; a text field's menu of newer content
// is a clipboard menu whose items follow the text target.
TEST_F(InteractiveObjectTest, ClipboardItemsFromVersion10)
{
    {
        CodeContextFrameGuard running(core(), toplevelOfVersion(9)->codeContext());
        EXPECT_EQ(newContextMenu()->getClipboardItems(), nullptr);
    }
    CodeContextFrameGuard running(core(), toplevelOfVersion(10)->codeContext());
    ContextMenuObject* menu = newContextMenu();
    ASSERT_NE(menu->getClipboardItems(), nullptr);
    EXPECT_TRUE(platformlib::ContextMenuClipboardItemsSlotsAccess<>(menu->getClipboardItems()).selectAll());

    setInteractiveTextHooks(kTextFieldEverywhere);
    g_textTarget = { true, false, false, true };
    InteractiveObject* field = textField();
    auto* own = static_cast<ContextMenuObject*>(contextMenuOf(field));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->getClipboardMenu());
    platformlib::ContextMenuClipboardItemsSlotsAccess<> clipboard(own->getClipboardItems());
    EXPECT_TRUE(clipboard.cut());
    EXPECT_FALSE(clipboard.paste());
    EXPECT_EQ(own->getNumItems(), 0);
}

// Context menus and their items are made only in the process's main
// player: a worker's player refuses with 3731.
TEST_F(InteractiveObjectTest, AWorkersPlayerMakesNoContextMenus)
{
    CorePlayer mainPlayer(core()->gc());
    player()->setPrimordialPlayer(&mainPlayer);
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    std::string message;
    EXPECT_EQ(
        raised([&] { platformlib::ContextMenu_new(toplevel, 0, std::array<Atom, 1> {}.data()); }, &message),
        3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    Atom args[2] = { kNullObjectAtom, str("Item")->toAtom() };
    EXPECT_EQ(raised([&] { platformlib::ContextMenuItem_new(toplevel, 1, args); }), 3731);
    player()->setPrimordialPlayer(nullptr);
    EXPECT_NE(newContextMenu(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
