// platform/api/tests/MenuSelectionTest.cpp: what an item's platform side
// reports when the item is chosen. The device's platform items are never
// chosen, so these tests make the items through a factory of their own
// whose items hang in a given menu, and report the choice as a platform
// with menus would, from outside any script.
#include "gen/platform/ContextMenuEvent.h"
#include "gen/platform/ContextMenuItem.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "platform/api/MenuItemObject.h"
#include "platform/api/MenuObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <string>

namespace tvmplus::player_vm_test {
namespace {

// Items in one menu; the last listener and label handed over are kept.
class ItemsInAMenu final : public PlatformMenuItemFactory {
public:
    std::unique_ptr<PlatformMenuItem> makeItem(PlatformMenuItemListener* made, bool separator) override
    {
        listener = made;
        madeSeparator = separator;
        return std::make_unique<Item>(*this);
    }

    PlatformMenu* menu = nullptr;
    PlatformMenuItemListener* listener = nullptr;
    bool madeSeparator = false;
    std::u16string label = u"(none)";

private:
    struct Item final : PlatformMenuItem {
        explicit Item(ItemsInAMenu& owner)
            : owner(owner)
        {
        }
        PlatformMenu* menu() override { return owner.menu; }
        void setLabel(const std::u16string& text) override { owner.label = text; }
        ItemsInAMenu& owner;
    };
};

class MenuSelectionTest : public RaisingFixture {
protected:
    MenuSelectionTest() { MenuItemObject::setPlatformItemFactory(&items); }
    ~MenuSelectionTest() override { MenuItemObject::setPlatformItemFactory(nullptr); }

    template <class T> T* make(int32_t classNumber, std::initializer_list<Atom> args = {})
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        ClassClosure* type = platformClass(classNumber);
        Atom argv[8] = { type->toAtom() };
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return hold(static_cast<T*>(atomPointer<ScriptObject>(type->construct(argc, argv))));
    }
    void listen(EventDispatcherObject* on, const char* type, TestListener* listener)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        on->addEventListener(str(type), listener, false, 0, false);
    }
    // A listener that logs who heard the event, its class and target, and
    // whether the player took it as the user's.
    TestListener* heard(const std::string& who, ScriptObject* item)
    {
        return hold(listener([this, who, item](EventObject* e) {
            const bool contextEvent
                = platformClass(platformlib::classes::ContextMenuEvent)->isInstance(e->toAtom());
            log += who + ":" + textOf(e->getType()) + (contextEvent ? "(ContextMenuEvent)" : "")
                + (e->target() == item ? "" : " other target") + (player()->userEventActive() ? " user" : "")
                + ";";
        }));
    }

    ItemsInAMenu items;
};

// The choice reaches the item, then its menu, as the item's own kind of
// event: "select" for a native item, a ContextMenuEvent "menuItemSelect"
// for a context menu's. The platform item got the item's label and
// separator flag; a user's choice counts as the user's for the call only.
TEST_F(MenuSelectionTest, AChosenItemTellsItselfThenItsMenu)
{
    using namespace platformlib;
    const struct {
        int32_t itemClass;
        const char* type;
        std::u16string label;
        const char* expected;
    } cases[] = {
        { classes::NativeMenuItem, "select", u"Cut", "item:select user;menu:select user;" },
        { classes::ContextMenuItem, "menuItemSelect", u"",
            "item:menuItemSelect(ContextMenuEvent) user;menu:menuItemSelect(ContextMenuEvent) user;" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        log.clear();
        auto* menu = make<MenuObject>(classes::NativeMenu);
        auto* item = make<MenuItemObject>(c.itemClass, { str("Cut")->toAtom(), kTrueAtom });
        items.menu = menu->platformMenu();
        ASSERT_NE(item->platformItem(), nullptr);
        ASSERT_NE(items.listener, nullptr);
        EXPECT_EQ(items.listener->owner(), item);
        EXPECT_TRUE(items.label == c.label) << "the item's label is handed over";
        EXPECT_EQ(items.madeSeparator, c.itemClass == classes::NativeMenuItem);
        EXPECT_EQ(item->menu(), menu);

        listen(item, c.type, heard("item", item));
        listen(menu, c.type, heard("menu", item));
        // Listeners of the other kind hear nothing.
        listen(
            item, c.itemClass == classes::NativeMenuItem ? "menuItemSelect" : "select", heard("wrong", item));
        items.listener->itemSelected(true);
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(player()->userEventActive()) << "the flag is put back";
    }
}

// The menu hears the choice even when nobody on the item listens (the
// item is still the target) but not once an item's listener stopped its
// propagation; and a report from inside running script sends nothing.
TEST_F(MenuSelectionTest, TheMenuHearsUnlessPropagationStopped)
{
    using namespace platformlib;
    auto* menu = make<MenuObject>(classes::NativeMenu);
    auto* item = make<MenuItemObject>(classes::NativeMenuItem);
    items.menu = menu->platformMenu();
    item->platformItem();
    listen(menu, "select", heard("menu", item));
    items.listener->itemSelected(false);
    EXPECT_EQ(log, "menu:select;") << "unheard on the item, the item is still the target";

    {
        CodeContextFrameGuard running(core(), toplevel->codeContext());
        EXPECT_FALSE(item->dispatchSelect());
    }
    EXPECT_EQ(log, "menu:select;") << "script was running: nothing is sent";

    log.clear();
    listen(item, "select", hold(listener([this](EventObject* e) {
        log += "item stops;";
        e->stopPropagation();
        e->preventDefault();
    })));
    EXPECT_FALSE(item->dispatchSelect()) << "not cancelable: a listener's prevention does not count";
    EXPECT_EQ(log, "item stops;");

    // Without a platform menu to hang in, the item has no menu.
    items.menu = nullptr;
    auto* alone = make<MenuItemObject>(classes::NativeMenuItem);
    EXPECT_EQ(alone->menu(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
