// player/display/natives/tests/SimpleButtonTest.cpp: the state objects a
// SimpleButton builds from its button's records, the state the player
// shows of them, and the placeholder button of buttons made by script.
#include <string>
#include <vector>

#include "gen/platform/SimpleButton.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SimpleButtonObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/input/MouseState.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

constexpr uint16_t kPlaceholderButtonId = 0xFFF6;
constexpr uint8_t kUp = 0x01, kOver = 0x02, kDown = 0x04, kHit = 0x08;

// One DefineButton2 record: flags, character, depth, an empty matrix and
// an empty colour transform.
void addRecord(std::vector<uint8_t>& data, uint8_t flags, uint16_t id, uint16_t depth)
{
    const uint8_t bytes[]
        = { flags, uint8_t(id), uint8_t(id >> 8), uint8_t(depth), uint8_t(depth >> 8), 0, 0 };
    data.insert(data.end(), std::begin(bytes), std::end(bytes));
}

class SimpleButtonTest : public RaisingFixture {
protected:
    // The placeholder button of the fixture's movie, with data (its action
    // offset first) as its DefineButton2 bytes; shapes 1 to 3 beside it.
    void definePlaceholder(std::vector<uint8_t> data)
    {
        m_data = std::move(data);
        CharacterDefinition* button
            = movie.defineCharacter(kPlaceholderButtonId, CharacterDefinition::kButton);
        ASSERT_NE(button, nullptr);
        button->data = m_data.data();
        button->length = int32_t(m_data.size());
        button->tagCode = kTagDefineButton2;
        for (uint16_t id = 1; id <= 3; ++id)
            movie.defineCharacter(id, CharacterDefinition::kShape);
    }
    SimpleButtonObject* newButton()
    {
        ClassClosure* type = platformClass(classes::SimpleButton);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<SimpleButtonObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    bool isSprite(DisplayObjectObject* object)
    {
        return object && platformClass(classes::Sprite)->isInstance(object->toAtom());
    }
    template <typename Object> Object* make(int32_t classNumber)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<Object*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // The button node's children: only the shown state's node.
    std::vector<SObject*> shown(SimpleButtonObject* button) { return button->node()->childList(); }

    std::vector<uint8_t> m_data;
};

// One record in a state makes that record's object the state; several
// share a sprite in depth order; none gives an empty sprite. A record of
// the button's own id is skipped. The button shows its up state.
TEST_F(SimpleButtonTest, StatesFromTheRecords)
{
    std::vector<uint8_t> data { 0, 0 };
    addRecord(data, kUp, 1, 1);
    addRecord(data, kOver, 3, 5);
    addRecord(data, kOver, 2, 2);
    addRecord(data, kDown | kHit, kPlaceholderButtonId, 4);
    data.push_back(0);
    definePlaceholder(data);
    SimpleButtonObject* button = newButton();
    ASSERT_NE(button->node(), nullptr);
    EXPECT_EQ(button->node()->character()->id, kPlaceholderButtonId);

    DisplayObjectObject* up = button->getUpState();
    ASSERT_NE(up, nullptr);
    EXPECT_FALSE(isSprite(up));
    EXPECT_EQ(up->node()->character()->id, 1);

    auto* over = static_cast<ContainerObject*>(button->getOverState());
    ASSERT_TRUE(isSprite(over));
    ASSERT_EQ(over->getNumChildren(), 2);
    EXPECT_EQ(over->childObjectAt(0)->node()->character()->id, 2);
    EXPECT_EQ(over->childObjectAt(1)->node()->character()->id, 3);

    for (DisplayObjectObject* empty : { button->getDownState(), button->getHitTestState() }) {
        ASSERT_TRUE(isSprite(empty));
        EXPECT_EQ(static_cast<ContainerObject*>(empty)->getNumChildren(), 0);
    }
    EXPECT_EQ(shown(button), std::vector<SObject*> { up->node() });
}

// The player's state display shows the state's object as the only child;
// setting overState while the button is out-down (4) shows the new one.
TEST_F(SimpleButtonTest, SettingAStateReappliesTheStateShown)
{
    std::vector<uint8_t> data { 0, 0 };
    addRecord(data, kUp, 1, 1);
    addRecord(data, kOver, 2, 2);
    data.push_back(0);
    definePlaceholder(data);
    SimpleButtonObject* button = newButton();
    player()->setButtonState(button->node(), 4, false);
    EXPECT_EQ(shown(button), std::vector<SObject*> { button->getOverState()->node() });

    ClassClosure* spriteClass = platformClass(classes::Sprite);
    Atom argv[1] = { spriteClass->toAtom() };
    auto* replacement
        = hold(static_cast<ContainerObject*>(atomPointer<ScriptObject>(spriteClass->construct(0, argv))));
    button->setOverState(replacement);
    EXPECT_EQ(shown(button), std::vector<SObject*> { replacement->node() });
    // The up state is set while not shown: nothing changes.
    button->setUpState(replacement);
    EXPECT_EQ(shown(button), std::vector<SObject*> { replacement->node() });
}

// new SimpleButton() without a symbol shows the calling movie's empty
// placeholder button, made on first use: every state an empty sprite.
TEST_F(SimpleButtonTest, AButtonMadeByScriptShowsAnEmptyUpState)
{
    EXPECT_EQ(movie.character(kPlaceholderButtonId), nullptr);
    SimpleButtonObject* button = newButton();
    CharacterDefinition* placeholder = movie.character(kPlaceholderButtonId);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->kind, CharacterDefinition::kButton);
    ASSERT_NE(button->node(), nullptr);
    EXPECT_EQ(button->node()->character(), placeholder);
    DisplayObjectObject* up = button->getUpState();
    ASSERT_TRUE(isSprite(up));
    EXPECT_EQ(static_cast<ContainerObject*>(up)->getNumChildren(), 0);
    EXPECT_EQ(shown(button), std::vector<SObject*> { up->node() });
    // The legacy flags read their defaults.
    EXPECT_TRUE(button->getEnabled());
    EXPECT_TRUE(button->getUseHandCursor());
    EXPECT_FALSE(button->getTrackAsMenu());
    EXPECT_TRUE(button->getTabEnabled());
    button->setEnabled(false);
    EXPECT_FALSE(button->getEnabled());
}

// Showing a state starts its clips over: a stopped clip that is the state,
// and one inside a sprite that is, play again; a clip of a state not shown
// stays stopped.
TEST_F(SimpleButtonTest, ShowingAStateRestartsItsClips)
{
    SimpleButtonObject* button = newButton();
    auto* overClip = make<MovieClipObject>(classes::MovieClip);
    auto* downSprite = make<ContainerObject>(classes::Sprite);
    auto* downClip = make<MovieClipObject>(classes::MovieClip);
    downSprite->addChild(downClip);
    for (MovieClipObject* clip : { overClip, downClip }) {
        ASSERT_TRUE(clip->node() && clip->node()->thread());
        clip->stop();
    }
    const auto playing = [](MovieClipObject* clip) { return clip->node()->thread()->isPlaying(); };
    button->setOverState(overClip);
    button->setDownState(downSprite);
    EXPECT_FALSE(playing(overClip)) << "set while up is shown";

    player()->setButtonState(button->node(), 2, false);
    EXPECT_TRUE(playing(overClip));
    EXPECT_FALSE(playing(downClip));
    player()->setButtonState(button->node(), 3, false);
    EXPECT_TRUE(playing(downClip));
    EXPECT_EQ(shown(button), std::vector<SObject*> { downSprite->node() });
}

// Writing useHandCursor makes the pointer ask the button again.
TEST_F(SimpleButtonTest, UseHandCursorForgetsThePointersAnswer)
{
    SimpleButtonObject* button = newButton();
    MouseState& mouse = player()->mouse();
    mouse.handCursorNode = button->node();
    button->setUseHandCursor(false);
    EXPECT_EQ(mouse.handCursorNode, nullptr);
    EXPECT_FALSE(button->getUseHandCursor());
}

// The buttons of a player share one sound transform: what one button is
// given every button hands out, each time as a new copy.
TEST_F(SimpleButtonTest, EveryButtonSharesThePlayersSoundTransform)
{
    SimpleButtonObject* first = newButton();
    SimpleButtonObject* second = newButton();
    SoundTransformObject* initial = hold(second->getSoundTransform());
    EXPECT_EQ(initial->getVolume(), 1);
    EXPECT_EQ(initial->getLeftToLeft(), 1);
    EXPECT_EQ(initial->getLeftToRight(), 0);

    ClassClosure* type = platformClass(classes::SoundTransform);
    Atom argv[2] = { type->toAtom(), core()->doubleToAtom(0.5) };
    auto* half = hold(atomPointer<SoundTransformObject>(type->construct(1, argv)));
    EXPECT_EQ(half->getVolume(), 0.5);
    half->setRightToLeft(0.25);
    first->setSoundTransform(half);
    SoundTransformObject* seen = hold(second->getSoundTransform());
    EXPECT_NE(seen, half);
    EXPECT_EQ(seen->getVolume(), 0.5);
    EXPECT_EQ(seen->getRightToLeft(), 0.25);
    seen->setVolume(0);
    EXPECT_EQ(hold(first->getSoundTransform())->getVolume(), 0.5)
        << "the copy handed out is not the player's";
    EXPECT_EQ(player()->buttonSoundTransform().volume, 50);

    std::string message;
    EXPECT_EQ(raised([&] { first->setSoundTransform(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("sndTransform"), std::string::npos) << message;
}

// Records that run past the button's data raise VerifyError 1107.
TEST_F(SimpleButtonTest, RecordsPastTheDataRaise1107)
{
    definePlaceholder({ 0, 0, kUp, 1, 0, 1 });
    EXPECT_EQ(raised([&] { newButton(); }), 1107);
    EXPECT_FALSE(player()->abortFlag());
}

} // namespace
} // namespace tvmplus::player_vm_test
