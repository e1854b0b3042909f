// player/core/vm/tests/PlayerTimelineTest.cpp: the script objects of
// timeline nodes and the order of the queued frame work.
#include <memory>
#include <string>
#include <vector>

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/TextWriter.h"

namespace tvmplus::player_vm_test {
namespace {

class Console final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class PlayerTimelineTest : public PlayerCoreFixture {
protected:
    PlayerTimelineTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        core()->setMovieToplevel(&movie, toplevel);
        core()->setConsoleStream(&console);
        core()->executeBytecodeBlock(
            playerblocks::kSymbolBlock, sizeof playerblocks::kSymbolBlock, &movie, true);
        core()->runDeferredInitialisers();
    }
    ~PlayerTimelineTest() override { core()->setConsoleStream(nullptr); }

    // A node of a character of kind; a node without a parent is kept.
    SObject* node(int32_t kind, SObject* parent = nullptr, const char* name = nullptr)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        CharacterDefinition* character = m_characters.back().get();
        character->kind = kind;
        character->movie = &movie;
        SObject* made = SObject::create(core()->gc(), character);
        if (parent)
            parent->appendChild(made);
        else
            keep(made);
        if (name)
            made->setName(player()->internString(name));
        return made;
    }
    bool isInstanceOf(ScriptObject* object, int32_t platformClass)
    {
        return object && toplevel->platformClass(platformClass)->isInstance(object->toAtom());
    }

    Console console;
    PlayerToplevel* toplevel;
    ScriptPlayer movie;

private:
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
};

TEST_F(PlayerTimelineTest, AParentQueuedAfterItsChildIsConstructedFirst)
{
    SObject* root = node(CharacterDefinition::kSprite);
    SObject* child = node(CharacterDefinition::kSprite, root, "kid");
    core()->queueConstruction(child);
    core()->queueConstruction(root);
    core()->executeQueuedActions();
    ASSERT_NE(root->scriptObject(), nullptr);
    ASSERT_NE(child->scriptObject(), nullptr);
    // The child's name became a property of its parent's object, which
    // therefore existed first.
    EXPECT_EQ(toplevel->getPublicProperty(root->scriptObject()->toAtom(), str("kid")),
        child->scriptObject()->toAtom());
    EXPECT_FALSE(child->hasFlag(SObject::kConstructionPending));
    EXPECT_EQ(console.text, "");
}

TEST_F(PlayerTimelineTest, AClipMadeByAFrameScriptIsConstructedBeforeTheNextScript)
{
    SObject* root = node(CharacterDefinition::kSprite);
    SObject* first = node(CharacterDefinition::kSprite, root);
    SObject* second = node(CharacterDefinition::kSprite, root);
    for (SObject* n : { root, first, second })
        core()->queueConstruction(n);
    core()->executeQueuedActions();

    SObject* made = nullptr;
    bool seenConstructed = false;
    std::string order;
    first->frameScript = [&] {
        order += "first;";
        made = node(CharacterDefinition::kSprite, first);
        core()->queueConstruction(made);
    };
    second->frameScript = [&] {
        order += "second;";
        seenConstructed = made && made->scriptObject();
    };
    // Queued out of order: the scripts run in tree order.
    core()->queueFrameScript(second);
    core()->queueFrameScript(first);
    core()->executeQueuedActions();
    EXPECT_EQ(order, "first;second;");
    EXPECT_TRUE(seenConstructed);
}

TEST_F(PlayerTimelineTest, ClassesByBindingAndByKind)
{
    constexpr int32_t kShape = 471;
    constexpr int32_t kTextField = 483;
    constexpr int32_t kMovieClip = 512;
    const struct {
        const char* what;
        int32_t kind;
        const char* bound; // class bound to the character, or none
        int32_t instanceOf; // platform class, or -1: no object
        const char* report;
    } cases[] = {
        { "text field", CharacterDefinition::kEditText, nullptr, kTextField, "" },
        { "shape", CharacterDefinition::kShape, nullptr, kShape, "" },
        { "sprite", CharacterDefinition::kSprite, nullptr, kMovieClip, "" },
        { "kind 11", 11, nullptr, -1, "" },
        { "bound clip", CharacterDefinition::kSprite, "Clip", kMovieClip, "" },
        { "bound non-display class", CharacterDefinition::kSprite, "Plain", -1,
            "Error #2022: Class Plain must inherit from DisplayObject to link to a symbol.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.text.clear();
        SObject* n = node(c.kind);
        if (c.bound) {
            ASSERT_TRUE(core()->bindSymbolClass(&movie, n->character(), str(c.bound)));
        }
        ScriptObject* made = core()->constructTimelineObject(n, false);
        EXPECT_EQ(made, n->scriptObject());
        if (c.instanceOf < 0) {
            EXPECT_EQ(made, nullptr);
        } else {
            EXPECT_TRUE(isInstanceOf(made, c.instanceOf));
        }
        const std::string report = c.report;
        if (report.empty()) {
            EXPECT_EQ(console.text, "");
        } else {
            EXPECT_TRUE(console.text.size() > report.size()
                && console.text.compare(console.text.size() - report.size(), report.size(), report) == 0)
                << console.text;
        }
        EXPECT_EQ(core()->nodeBeingConstructed(), nullptr);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
