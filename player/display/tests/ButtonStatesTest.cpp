// player/display/tests/ButtonStatesTest.cpp: the records a legacy button
// shows in each state, the actions and sounds its transitions run, and
// the bounds of its condition-action walk, on writer movies.
#include "legacy/objects/ActionList.h"
#include "legacy/objects/ClipEventList.h"
#include "media/sound/SilentSoundMix.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/input/VexaKey.h"
#include "player/input/View.h"
#include "player/movie/SoundInfoReader.h"
#include "player/movie/tests/TimelineSupport.h"

namespace {

using namespace timelinetest;
using qmvwriter::ButtonConditionAction;
using qmvwriter::ButtonRecord;
using qmvwriter::TagStream;

constexpr uint8_t kUp = 0x01, kOver = 0x02, kDown = 0x04;
constexpr uint16_t kButtonId = 20;
constexpr int32_t kButtonDepth = 10;

int stateOf(const SObject* node)
{
    return int((node->flags() & SObject::kButtonStateMask) >> 13);
}

// An action block of end actions only; the blocks of one button differ in
// length, so the queue tells which were queued.
std::vector<uint8_t> actionsOfLength(size_t length)
{
    return std::vector<uint8_t>(length, 0);
}

class ButtonStatesTest : public LegacyPlayerFixture {
protected:
    void TearDown() override
    {
        processSoundMix().stopAll();
        LegacyPlayerFixture::TearDown();
    }

    // Shapes 1..4, then the button tags that build adds, the button placed
    // at kButtonDepth, one frame.
    template <typename Build> std::unique_ptr<ScriptPlayer> playButton(Build&& build, uint32_t version = 7)
    {
        TagStream tags;
        for (uint16_t id = 1; id <= 4; ++id)
            defineShape(tags, id);
        build(tags);
        place(tags, kButtonId, kButtonDepth);
        tags.showFrame();
        auto movie = playMovie(player(), tags, 1, version);
        m_button = childAtDepth(movie->rootObject(), kButtonDepth);
        return movie;
    }

    // A DefineButton2 of one up record (flags, id 1, depth 1, empty matrix,
    // empty cxform) and its end byte, then the condition-action bytes that
    // the action offset names.
    std::unique_ptr<ScriptPlayer> playButtonWithActions(const std::vector<uint8_t>& actions)
    {
        const std::vector<uint8_t> records { kUp, 1, 0, 1, 0, 0, 0, 0 };
        std::vector<uint8_t> data { uint8_t(records.size() + 2), 0 };
        data.insert(data.end(), records.begin(), records.end());
        data.insert(data.end(), actions.begin(), actions.end());
        return playButton(
            [&](TagStream& tags) { qmvwriter::appendDefineButton2(tags, kButtonId, false, data); });
    }

    // The depths of the button's children, in list order.
    std::vector<int32_t> shown() const { return childDepths(m_button); }

    std::vector<int32_t> queuedLengths()
    {
        std::vector<int32_t> out;
        for (ActionRecord* at = player()->actionList(CorePlayer::kNormalQueue)->head(); at; at = at->next)
            out.push_back(at->length);
        return out;
    }
    DisplayList* list() { return player()->mainDisplayList(); }

    SObject* m_button = nullptr;
};

// Records of up and over (depth 1), over only (2), over and down (3) and
// down only (4): up to over places 2 and 3; over to down removes 1 and 2,
// places 4 and keeps the very instance at 3.
TEST_F(ButtonStatesTest, AChangeRemovesAndPlacesOnlyTheRecordsThatDiffer)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, kButtonId, false,
            { { kUp | kOver, 1, 1 }, { kOver, 2, 2 }, { kOver | kDown, 3, 3 }, { kDown, 4, 4 } }, {});
    });
    ASSERT_TRUE(m_button);
    EXPECT_EQ(stateOf(m_button), 1);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 11 }));
    SObject* upRecord = childAtDepth(m_button, 11);

    player()->setButtonState(m_button, 2, false);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 11, 12, 13 }));
    EXPECT_EQ(childAtDepth(m_button, 11), upRecord);
    SObject* sharedRecord = childAtDepth(m_button, 13);

    player()->setButtonState(m_button, 3, false);
    EXPECT_EQ(stateOf(m_button), 3);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 13, 14 }));
    EXPECT_EQ(childAtDepth(m_button, 13), sharedRecord);
    EXPECT_EQ(childAtDepth(m_button, 14)->character()->id, 4);

    // Out-down shows the over records; back to up leaves only the up one.
    player()->setButtonState(m_button, 4, false);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 11, 12, 13 }));
    player()->setButtonState(m_button, 1, false);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 11 }));
    EXPECT_FALSE(player()->abortFlag());
}

// A record naming the button itself, or a character the movie lacks, is
// not placed; the other records are.
TEST_F(ButtonStatesTest, RecordsOfTheButtonItselfOrUnknownCharactersAreSkipped)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(
            tags, kButtonId, false, { { kUp, kButtonId, 1 }, { kUp, 99, 2 }, { kUp, 1, 3 } }, {});
    });
    ASSERT_TRUE(m_button);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 13 }));
}

// DefineButton takes one colour transform per record from its
// DefineButtonCxform tag, in record order; records past the list take
// the identity.
TEST_F(ButtonStatesTest, DefineButtonTakesItsColourTransformsFromTheCxformTag)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton(tags, kButtonId, { { kUp, 1, 1 }, { kUp, 2, 2 }, { kUp, 3, 3 } }, {});
        qmvwriter::ColorTransform red, green;
        red.redMult = 128;
        green.greenMult = 64;
        qmvwriter::appendDefineButtonCxform(tags, kButtonId, std::vector { red, green });
    });
    ASSERT_TRUE(m_button);
    ASSERT_EQ(shown(), (std::vector<int32_t> { 11, 12, 13 }));
    EXPECT_EQ(childAtDepth(m_button, 11)->colorTransform().redMultiplier, 128);
    EXPECT_EQ(childAtDepth(m_button, 12)->colorTransform().greenMultiplier, 64);
    EXPECT_EQ(childAtDepth(m_button, 13)->colorTransform(), ColorTransform {});
}

// Records that run out before their end byte stop the change: the state
// is not stored and the player goes on. A filter list that cannot be read
// (no filter code in this player) aborts the player.
TEST_F(ButtonStatesTest, UnreadableRecordsStopTheChange)
{
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<uint8_t> records; // after the action offset
        bool aborts;
    };
    const Case cases[] = {
        { "record cut after its depth", 7, { kUp | kOver, 1, 0, 1, 0 }, false },
        { "no end byte", 7, { kOver, 1, 0, 1, 0, 0, 0 }, false },
        { "filter list in version 8", 8, { kOver | 0x10, 1, 0, 1, 0, 0, 0, 1, 2, 0 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player()->setAbortFlag(false);
        std::vector<uint8_t> data { 0, 0 };
        data.insert(data.end(), c.records.begin(), c.records.end());
        auto movie = playButton(
            [&](TagStream& tags) { qmvwriter::appendDefineButton2(tags, kButtonId, false, data); },
            c.version);
        ASSERT_TRUE(m_button || c.aborts);
        if (!m_button)
            continue;
        const int before = stateOf(m_button);
        player()->setButtonState(m_button, 2, false);
        EXPECT_EQ(player()->abortFlag(), c.aborts);
        EXPECT_EQ(stateOf(m_button), before);
    }
    player()->setAbortFlag(false);
}

// Press, drag off, release outside: events 2, 4 and 6 queue the press and
// release-outside actions, never the release's.
TEST_F(ButtonStatesTest, PressDragOffAndReleaseOutsideRunNoReleaseActions)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp | kOver | kDown, 1, 1 } },
            {
                { 1u << 2, actionsOfLength(2) }, // press
                { 1u << 3, actionsOfLength(3) }, // release
                { 1u << 4, actionsOfLength(4) }, // drag out
                { 1u << 6, actionsOfLength(5) }, // release outside
            });
    });
    ASSERT_TRUE(m_button);
    const std::pair<int, int> steps[] = { { 2, 3 }, { 4, 4 }, { 6, 1 } };
    for (const auto& [event, state] : steps) {
        player()->setButtonState(m_button, state, false);
        list()->runButtonAction(m_button, event);
    }
    EXPECT_EQ(queuedLengths(), (std::vector<int32_t> { 2, 4, 5 }));
    EXPECT_EQ(stateOf(m_button), 1);
}

// A button whose legacy "enabled" is false shows up and runs nothing when
// the pointer enters and presses; enabled again, the same entry runs.
TEST_F(ButtonStatesTest, ADisabledButtonShowsUpAndRunsNothing)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp, 1, 1 }, { kOver | kDown, 2, 2 } },
            {
                { 1u << 0, actionsOfLength(2) }, // enter
                { 1u << 2, actionsOfLength(3) }, // press
            });
    });
    ASSERT_TRUE(m_button);
    LegacyScriptObject* legacy = player()->clipObject(m_button);
    ASSERT_TRUE(legacy);
    legacy->setBooleanByName("enabled", false);
    list()->trackButton(m_button, false, 0);
    list()->trackButton(m_button, true, 0);
    EXPECT_TRUE(queuedLengths().empty());
    EXPECT_EQ(stateOf(m_button), 1);
    EXPECT_EQ(shown(), (std::vector<int32_t> { 11 }));
    EXPECT_EQ(list()->trackedButton(0), nullptr);

    legacy->setBooleanByName("enabled", true);
    list()->trackButton(m_button, false, 0);
    EXPECT_EQ(queuedLengths(), (std::vector<int32_t> { 2 }));
    EXPECT_EQ(stateOf(m_button), 2);
}

// A button of version 6 and later also answers through its own record: a
// handler its legacy object has for the press is queued there by event
// index, after the condition actions, and nothing for an event it has no
// handler for; version-5 content queues no handler.
TEST_F(ButtonStatesTest, AVersion6ButtonQueuesItsOwnHandler)
{
    for (const uint32_t version : { 7u, 5u }) {
        SCOPED_TRACE(version);
        player()->actionList(CorePlayer::kNormalQueue)->clear();
        auto movie = playButton(
            [](TagStream& tags) {
                qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp | kOver | kDown, 1, 1 } },
                    { { 1u << 2, actionsOfLength(2) } });
            },
            version);
        ASSERT_TRUE(m_button);
        if (version >= 6) {
            ASSERT_TRUE(m_button->thread());
            LegacyScriptObject* legacy = player()->clipObject(m_button);
            ASSERT_TRUE(legacy);
            // As script of the movie made it.
            legacy->setSecurityContext(movie->securityContext());
            legacy->setBooleanByName("onPress", true);
        }
        list()->runButtonAction(m_button, 0);
        list()->runButtonAction(m_button, 2);
        std::vector<int32_t> handlers;
        for (ActionRecord* at = player()->actionList(CorePlayer::kNormalQueue)->head(); at; at = at->next)
            handlers.push_back(at->code ? -1 : at->handler);
        const int32_t press = ClipEventList::eventIndex(0x400);
        EXPECT_EQ(
            handlers, version >= 6 ? (std::vector<int32_t> { -1, press }) : std::vector<int32_t> { -1 });
    }
}

// DefineButton runs its one action list on release (event 3) only.
TEST_F(ButtonStatesTest, DefineButtonRunsItsActionsOnReleaseOnly)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton(tags, kButtonId, { { kUp, 1, 1 } }, actionsOfLength(6));
    });
    ASSERT_TRUE(m_button);
    for (int event = 0; event <= 8; ++event)
        list()->runButtonAction(m_button, event);
    EXPECT_EQ(queuedLengths(), (std::vector<int32_t> { 6 }));
}

// The condition-action walk follows each record's 16-bit offset only
// within the button's data: an offset past the end, one that does not
// pass its own header, or a header cut by the end stops it, and the
// records before are still run.
TEST_F(ButtonStatesTest, TheConditionActionWalkStopsAtTheEndOfTheData)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> actions; // condition-action records as bytes
        std::vector<int32_t> queued;
    };
    // Each record: size (16-bit), conditions (16-bit, bit 2 press), body.
    const Case cases[] = {
        { "size past the end", { 6, 0, 4, 0, 1, 0, 0xFF, 0x7F, 4, 0, 9 }, { 2 } },
        { "size inside its own header", { 6, 0, 4, 0, 1, 0, 2, 0, 4, 0, 9 }, { 2 } },
        { "header cut by the end", { 6, 0, 4, 0, 1, 0, 9, 0 }, { 2 } },
        { "size zero runs to the end", { 6, 0, 4, 0, 1, 0, 0, 0, 4, 0, 7, 7 }, { 2, 2 } },
        { "a size of zero first", { 0, 0, 4, 0, 5 }, { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player()->actionList(CorePlayer::kNormalQueue)->clear();
        auto movie = playButtonWithActions(c.actions);
        ASSERT_TRUE(m_button);
        list()->runButtonAction(m_button, 2);
        EXPECT_EQ(queuedLengths(), c.queued);
    }
}

// A key press looks for the first condition-action record whose key code
// (bits 9 to 15 of the condition word) is the key's, inside the button's
// data only: a record past a size that leaves the data is never reached.
TEST_F(ButtonStatesTest, AKeyPressRunsTheRecordOfItsKeyWithinTheData)
{
    constexpr uint8_t kKeyA = 'a' << 1; // the high byte of the condition word
    struct Case {
        const char* name;
        std::vector<uint8_t> actions;
        bool handled;
    };
    const Case cases[] = {
        { "a record of the key", { 0, 0, 0, kKeyA, 0 }, true },
        { "a record of another key", { 0, 0, 0, uint8_t('b' << 1), 0 }, false },
        { "the key's record behind a size past the end", { 0x40, 0, 0, 0, 0, 6, 0, 0, kKeyA, 0 }, false },
        { "the key's record behind a size inside its header", { 2, 0, 0, 0, 0, 0, 0, kKeyA, 0 }, false },
        { "a header cut by the end", { 0, 0, 0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = playButtonWithActions(c.actions);
        ASSERT_TRUE(m_button);
        EXPECT_EQ(list()->view().onKeyPress(VexaKey::character('a'), false, nullptr), c.handled);
    }
}

// The sound entries are read in order: an entry's twelve envelope points
// are all consumed (eight kept) so the next entry's id and record are
// found where they lie.
TEST_F(ButtonStatesTest, ASoundEntryWithTwelveEnvelopePointsIsSkippedWhole)
{
    qmvwriter::SoundInfo twelve;
    twelve.envelope = std::vector<std::array<uint32_t, 3>>();
    for (uint32_t i = 0; i < 12; ++i)
        twelve.envelope->push_back({ i * 100, i, 2 * i });
    qmvwriter::SoundInfo looped;
    looped.loops = 3;
    looped.inPoint = 44100;
    qmvwriter::BitWriter out;
    out.u16(7);
    qmvwriter::writeSoundInfo(out, twelve);
    out.u16(8);
    qmvwriter::writeSoundInfo(out, looped);
    const std::vector<uint8_t> bytes = out.take();

    BitReader r;
    r.init(bytes.data(), 0, int32_t(bytes.size()));
    uint16_t id = 0;
    CSoundChannel first;
    ASSERT_TRUE(findButtonSoundEntry(r, 0, &id));
    EXPECT_EQ(id, 7);
    ASSERT_TRUE(readSoundInfo(r, &first));
    EXPECT_EQ(first.envelope.pointCount, 8);
    EXPECT_EQ(first.envelope.points[7].position44, 700u);

    r.setPosition(0);
    CSoundChannel second;
    ASSERT_TRUE(findButtonSoundEntry(r, 1, &id));
    EXPECT_EQ(id, 8);
    ASSERT_TRUE(readSoundInfo(r, &second));
    EXPECT_EQ(second.loops, 3);
    EXPECT_EQ(second.inPoint, 44100);
    EXPECT_EQ(second.outPoint, CSoundChannel::kNoOutPoint);
    EXPECT_EQ(r.position(), int32_t(bytes.size()));

    // Entry 3 lies past the data: not found, and no read beyond it.
    r.setPosition(0);
    EXPECT_FALSE(findButtonSoundEntry(r, 3, &id));
}

// A transition with a sound entry starts that sound on the mixer with the
// entry's sound-info; events without an entry (4, 5) start none, and an
// entry naming no sound plays nothing.
TEST_F(ButtonStatesTest, TransitionsStartTheirButtonSounds)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineSound(tags, 30, 0x3E, 4, std::vector<uint8_t>(8, 0));
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp, 1, 1 } }, {});
        std::array<qmvwriter::ButtonSoundEntry, 4> entries {};
        entries[1].soundId = 30; // roll over
        entries[1].info.loops = 2;
        entries[2].soundId = 31; // press: no such sound
        qmvwriter::appendDefineButtonSound(tags, kButtonId, entries);
    });
    ASSERT_TRUE(m_button);
    CharacterDefinition* sound = movie->findCharacter(30);
    ASSERT_TRUE(sound && sound->kind == CharacterDefinition::kSound);
    SoundMix& mix = processSoundMix();
    mix.stopAll();
    for (int event : { 4, 5, 2 })
        list()->runButtonAction(m_button, event);
    EXPECT_EQ(mix.channelCount(), 0);
    list()->runButtonAction(m_button, 0);
    ASSERT_EQ(mix.channelCount(), 1);
    const CSoundChannel* channel = mix.firstChannel();
    EXPECT_EQ(channel->sound, &sound->soundDefinition);
    EXPECT_EQ(channel->loops, 2);
    EXPECT_EQ(channel->owner, movie->securityContext());
    EXPECT_EQ(channel->player, player());
    ASSERT_TRUE(channel->transform) << "button sounds play at the player's button transform";
    EXPECT_EQ(*channel->transform, player()->buttonSoundTransform());
}

} // namespace

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// Two buttons whose up records show each other nest only so deep: the
// placement ends, and each level shows the other button.
TEST_F(ButtonStatesTest, ButtonsShowingEachOtherNestOnlySoDeep)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp, 21, 1 } }, {});
        qmvwriter::appendDefineButton2(tags, 21, false, { { kUp, kButtonId, 1 } }, {});
    });
    ASSERT_TRUE(m_button);
    int levels = 0;
    for (SObject* at = m_button; at; at = at->firstChild())
        ++levels;
    EXPECT_GT(levels, 2);
    EXPECT_LT(levels, 100);
    EXPECT_FALSE(player()->abortFlag());
}

} // namespace

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// The pointer is over a button when its timeline goes back and places it
// again. Content of version 6 and later keeps the old instance, older
// content the new one (the rewind moves it): either way the instance that
// stays is the one tracked, and it shows over.
TEST_F(ButtonStatesTest, AButtonPlacedAgainByARewindKeepsThePointersState)
{
    struct Case {
        uint32_t version;
        bool keepsOldInstance;
    };
    for (const Case c : { Case { 5, false }, Case { 7, true } }) {
        SCOPED_TRACE(c.version);
        TagStream tags;
        defineShape(tags, 1);
        defineShape(tags, 2);
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp, 1, 1 }, { kOver, 2, 2 } }, {});
        place(tags, kButtonId, kButtonDepth);
        tags.showFrame();
        qmvwriter::Placement moved;
        moved.depth = kButtonDepth;
        moved.move = true;
        moved.matrix = qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, 400, 0 };
        qmvwriter::appendPlaceObject(tags, moved);
        tags.showFrame();
        auto movie = playMovie(player(), tags, 2, c.version);
        SObject* before = childAtDepth(movie->rootObject(), kButtonDepth);
        ASSERT_TRUE(before);
        list()->setTrackedButtonState(before, 0, false);
        ASSERT_EQ(stateOf(before), 2);

        movie->seekToFrame(0);
        SObject* after = childAtDepth(movie->rootObject(), kButtonDepth);
        ASSERT_TRUE(after);
        EXPECT_EQ(after == before, c.keepsOldInstance);
        EXPECT_EQ(list()->trackedButton(0), after);
        EXPECT_EQ(list()->buttonTrack(0).state, 2);
        EXPECT_EQ(stateOf(after), 2);
        EXPECT_EQ(childDepths(after), (std::vector<int32_t> { 12 })) << "the over record only";
        list()->resetMouseTracking();
    }
}

// A button placed at another depth than the tracked one starts up.
TEST_F(ButtonStatesTest, AButtonPlacedElsewhereStartsUp)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kUp, 1, 1 }, { kOver, 2, 2 } }, {});
    });
    ASSERT_TRUE(m_button);
    list()->setTrackedButtonState(m_button, 0, false);
    PlaceInfo info;
    info.character = m_button->character();
    info.depth = kButtonDepth + 1;
    info.flags = PlaceInfo::kHasCharacter;
    SObject* other = player()->placeObject(movie->rootObject(), info);
    ASSERT_TRUE(other);
    EXPECT_EQ(stateOf(other), 1);
    EXPECT_EQ(list()->trackedButton(0), m_button);
}

// A record's button removed by a state change takes its own records out of
// the tree with it: they no longer name the timeline they followed (the
// movie's, which may go before they are swept).
TEST_F(ButtonStatesTest, ARemovedRecordButtonsRecordsForgetTheirTimeline)
{
    auto movie = playButton([](TagStream& tags) {
        qmvwriter::appendDefineButton2(tags, 21, false, { { kUp, 1, 1 } }, {});
        qmvwriter::appendDefineButton2(tags, kButtonId, false, { { kOver, 21, 1 } }, {});
    });
    ASSERT_TRUE(m_button);
    player()->setButtonState(m_button, 2, false);
    SObject* inner = childAtDepth(m_button, kButtonDepth + 1);
    ASSERT_TRUE(inner && inner->firstChild());
    SObject* record = inner->firstChild();
    EXPECT_NE(record->thread(), nullptr);
    player()->setButtonState(m_button, 1, false);
    EXPECT_EQ(childAtDepth(m_button, kButtonDepth + 1), nullptr);
    EXPECT_EQ(record->thread(), nullptr);
}

} // namespace
