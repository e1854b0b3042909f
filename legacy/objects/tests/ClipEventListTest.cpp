// legacy/objects/tests/ClipEventListTest.cpp: a clip's action records are
// found by event and queued in file order, the newest placement's first;
// broken records stop their block and abort without reading past it; the
// records a removed clip keeps; and the once-per-frame filter.
#include "legacy/objects/ClipEventList.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyEventLabel.h"
#include "legacy/objects/tests/LegacyFixture.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <vector>

namespace {

// Clip-action data as a placement holds it: the reserved word, the
// all-events mask, then records of flags (2 bytes before version 6, else
// 4), a 32-bit size, a key byte for key presses, and the action bytes;
// flags 0 end the data.
class Actions {
public:
    explicit Actions(uint32_t all, int version = 8)
        : m_wide(version >= 6)
    {
        u16(0);
        flags(all);
    }
    Actions& record(uint32_t events, std::vector<uint8_t> code, int key = -1)
    {
        flags(events);
        u32(uint32_t(code.size() + (key >= 0 ? 1 : 0)));
        if (key >= 0)
            bytes.push_back(uint8_t(key));
        bytes.insert(bytes.end(), code.begin(), code.end());
        return *this;
    }
    Actions& end()
    {
        flags(0);
        return *this;
    }
    void flags(uint32_t v) { m_wide ? u32(v) : u16(v); }
    void u16(uint32_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    std::vector<uint8_t> bytes;

private:
    bool m_wide;
};

class ClipEventListTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        m_clip.version = 8;
        LegacyScriptObject* object = newObject();
        object->setSecurityContext(SecurityContext::create(gc(), &m_domain, 8));
        player()->setClipScriptObject(&m_clip, object);
        m_queue = ActionList::create(gc());
        m_root = std::make_unique<VHgc::GCRoot>(gc(), &m_queue, sizeof(m_queue));
    }
    void TearDown() override
    {
        player()->setClipScriptObject(&m_clip, nullptr);
        m_root.reset();
        LegacyFixture::TearDown();
    }
    // The first action byte of every queued record, in queue order.
    std::vector<uint8_t> queuedCode() const
    {
        std::vector<uint8_t> out;
        for (ActionRecord* r = m_queue->head(); r; r = r->next)
            out.push_back(r->code ? r->code[0] : 0xEE);
        return out;
    }

    TestClip m_clip;
    ActionList* m_queue = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
    int m_domain = 0;
};

TEST_F(ClipEventListTest, RecordsOfTheEventAreQueuedNewestPlacementFirst)
{
    const Actions first
        = Actions(0x4 | 0x8).record(0x4, { 0xA1 }).record(0x8, { 0xA2 }).record(0xC, { 0xA3 }).end();
    const Actions second = Actions(0x4).record(0x4, { 0xB1 }).end();
    ClipEventList list;
    list.addClipActions(first.bytes.data(), int32_t(first.bytes.size()), 8, 100);
    list.addClipActions(second.bytes.data(), int32_t(second.bytes.size()), 8, 200);
    EXPECT_EQ(list.allEventFlags(), 0xCu);

    EXPECT_TRUE(list.queueEventActions(player(), &m_clip, 0x4, 0, false, m_queue));
    EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xB1, 0xA1, 0xA3 }));
    // The movie position of a block's first action: the data's offset, the
    // header (6 bytes) and the record's flags and size (8).
    EXPECT_EQ(m_queue->head()->start, 200u + 6 + 8);
    m_queue->clear();
    EXPECT_FALSE(list.queueEventActions(player(), &m_clip, 0x10, 0, false, m_queue))
        << "no record of that event";
    EXPECT_TRUE(m_queue->isEmpty());
    EXPECT_FALSE(player()->abortFlag());
}

// A key-press record names its key; only that key's press runs it.
TEST_F(ClipEventListTest, KeyPressRecordsMatchTheirKey)
{
    const Actions data = Actions(ClipEventList::kKeyPressEvent)
                             .record(ClipEventList::kKeyPressEvent, { 0xC1 }, 65)
                             .record(ClipEventList::kKeyPressEvent, { 0xC2 }, 66)
                             .end();
    ClipEventList list;
    list.addClipActions(data.bytes.data(), int32_t(data.bytes.size()), 8, 0);
    EXPECT_TRUE(list.queueEventActions(player(), &m_clip, ClipEventList::kKeyPressEvent, 66, false, m_queue));
    EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xC2 }));
    m_queue->clear();
    EXPECT_FALSE(
        list.queueEventActions(player(), &m_clip, ClipEventList::kKeyPressEvent, 67, false, m_queue));
}

// Before version 6 flags are 16 bits and no record carries a key code; a
// key-press record for another key still answers its other events.
TEST_F(ClipEventListTest, FlagWidthAndKeyCodesFollowTheVersion)
{
    const Actions old = Actions(0x10 | 0x4, 5).record(0x10, { 0xA1 }).record(0x4 | 0x10, { 0xA2 }).end();
    ClipEventList list;
    list.addClipActions(old.bytes.data(), int32_t(old.bytes.size()), 5, 0);
    EXPECT_EQ(list.allEventFlags(), 0x14u);
    EXPECT_TRUE(list.queueEventActions(player(), &m_clip, 0x10, 0, false, m_queue));
    EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xA1, 0xA2 }));
    EXPECT_EQ(m_queue->head()->start, 2u + 2 + 2 + 4) << "16-bit mask and flags";
    m_queue->clear();

    const uint32_t press = ClipEventList::kKeyPressEvent;
    const Actions keyed = Actions(press | 0x10).record(press | 0x10, { 0xB1 }, 65).end();
    ClipEventList keys;
    keys.addClipActions(keyed.bytes.data(), int32_t(keyed.bytes.size()), 8, 0);
    EXPECT_FALSE(keys.queueEventActions(player(), &m_clip, press, 66, false, m_queue)) << "another key";
    EXPECT_TRUE(keys.queueEventActions(player(), &m_clip, 0x10, 66, false, m_queue)) << "mouse down";
    EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xB1 })) << "the key byte is not code";
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(ClipEventList().allEventFlags(), 0u);
}

// Without a given queue: initialize goes on the initialization queue, a
// late event on the late queue, any other on the normal queue.
TEST_F(ClipEventListTest, TheEventChoosesThePlayersQueue)
{
    const Actions data = Actions(0x200 | 0x8).record(0x200 | 0x8, { 0xC1 }).end();
    ClipEventList list;
    list.addClipActions(data.bytes.data(), int32_t(data.bytes.size()), 8, 0);
    struct Case {
        uint32_t event;
        bool late;
        int queue;
    };
    const Case cases[] = {
        { 0x200, false, CorePlayer::kInitQueue },
        { 0x200, true, CorePlayer::kInitQueue },
        { 0x8, true, CorePlayer::kLateQueue },
        { 0x8, false, CorePlayer::kNormalQueue },
    };
    for (const Case& c : cases) {
        for (int q : { CorePlayer::kInitQueue, CorePlayer::kNormalQueue, CorePlayer::kLateQueue })
            player()->actionList(q)->clear();
        EXPECT_TRUE(list.queueEventActions(player(), &m_clip, c.event, 0, c.late, nullptr));
        for (int q : { CorePlayer::kInitQueue, CorePlayer::kNormalQueue, CorePlayer::kLateQueue })
            EXPECT_EQ(player()->actionList(q)->count(), q == c.queue ? 1u : 0u)
                << std::hex << c.event << c.late;
    }
    for (int q : { CorePlayer::kInitQueue, CorePlayer::kNormalQueue, CorePlayer::kLateQueue })
        player()->actionList(q)->clear();
}

// Broken records: what came before them is queued, nothing is read past
// the block, and a size that lies aborts the running actions.
TEST_F(ClipEventListTest, BrokenRecordsStopTheirBlock)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> tail; // after one good record
        bool aborts;
    };
    const Case cases[] = {
        { "flags cut short", { 0x04, 0x00 }, false },
        { "no size", { 0x04, 0, 0, 0 }, true },
        { "size past the block", { 0x04, 0, 0, 0, 0x10, 0, 0, 0, 0xD2 }, true },
        { "negative size", { 0x04, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }, true },
        { "key press without its key", { 0x00, 0x00, 0x02, 0x00, 0, 0, 0, 0 }, true },
        { "key press of size 0", { 0x00, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0x41, 0xD3 }, true },
        { "size near 2^31", { 0x04, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0x7F, 0xD2 }, true },
        { "no end", {}, false },
    };
    for (const Case& c : cases) {
        Actions data(0x4 | ClipEventList::kKeyPressEvent);
        data.record(0x4, { 0xD1 });
        data.bytes.insert(data.bytes.end(), c.tail.begin(), c.tail.end());
        // Exactly the bytes of the case: a read past them is a fault the
        // sanitizer run reports.
        std::vector<uint8_t> exact(data.bytes);
        ClipEventList list;
        list.addClipActions(exact.data(), int32_t(exact.size()), 8, 0);
        player()->setAbortFlag(false);
        m_queue->clear();
        EXPECT_TRUE(list.queueEventActions(player(), &m_clip, 0x4, 0, false, m_queue)) << c.what;
        EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xD1 })) << c.what;
        m_queue->clear();
        list.queueEventActions(player(), &m_clip, ClipEventList::kKeyPressEvent, 0, false, m_queue);
        EXPECT_EQ(player()->abortFlag(), c.aborts) << c.what;
    }
    player()->setAbortFlag(false);
    // Data too short for its header holds no block.
    const uint8_t cut[] = { 0, 0, 4 };
    ClipEventList list;
    list.addClipActions(cut, int32_t(sizeof cut), 8, 0);
    EXPECT_TRUE(list.isEmpty());
}

// A run of tags before the reserved word is stepped over; a negative tag
// length or a run with no end gives no block.
TEST_F(ClipEventListTest, TagsBeforeTheReservedWordAreSkipped)
{
    const Actions body = Actions(0x4).record(0x4, { 0xD1 }).end();
    struct Case {
        const char* what;
        std::vector<uint8_t> prefix;
        bool block, aborts;
    };
    const Case cases[] = {
        { "none", {}, true, false },
        { "a short tag", { 0x42, 0x00, 0xAA, 0xBB }, true, false },
        { "a long tag", { 0x7F, 0x00, 0x01, 0, 0, 0, 0xAA }, true, false },
        { "a negative long length", { 0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF }, false, true },
        { "a length past the data", { 0x7F, 0x00, 0x00, 0x10, 0, 0 }, false, false },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.prefix);
        data.insert(data.end(), body.bytes.begin(), body.bytes.end());
        player()->setAbortFlag(false);
        m_queue->clear();
        ClipEventList list;
        list.addClipActions(data.data(), int32_t(data.size()), 8, 0, player());
        EXPECT_EQ(!list.isEmpty(), c.block) << c.what;
        EXPECT_EQ(player()->abortFlag(), c.aborts) << c.what;
        if (c.block) {
            EXPECT_TRUE(list.queueEventActions(player(), &m_clip, 0x4, 0, false, m_queue)) << c.what;
            EXPECT_EQ(queuedCode(), (std::vector<uint8_t> { 0xD1 })) << c.what;
        }
    }
    player()->setAbortFlag(false);
}

// A removed clip keeps what runs its load and unload actions: handler
// calls of those two events, and code that starts a load or unload record
// of its own data; every other entry goes.
TEST_F(ClipEventListTest, LoadAndUnloadActionsAreKnownByWhereTheyStart)
{
    const Actions mixed = Actions(0x1 | 0x4 | 0x8 | ClipEventList::kKeyPressEvent)
                              .record(0x8, { 0xE1 })
                              .record(0x1, { 0xE2, 0xE3 })
                              .record(ClipEventList::kKeyPressEvent | 0x4, { 0xE4 }, 65)
                              .end();
    const Actions moves = Actions(0x8).record(0x8, { 0xF1 }).end();
    ClipEventList list;
    list.addClipActions(mixed.bytes.data(), int32_t(mixed.bytes.size()), 8, 0);
    list.addClipActions(moves.bytes.data(), int32_t(moves.bytes.size()), 8, 0);
    // Where each record's code starts: after the 6-byte header, each
    // record's flags and size (8), and the sizes before it.
    const uint8_t* records = mixed.bytes.data() + 6;
    const uint8_t* mouseCode = records + 8;
    const uint8_t* loadCode = mouseCode + 1 + 8;
    const uint8_t* unloadCode = loadCode + 2 + 8; // the key byte is not skipped
    struct Case {
        const char* what;
        const uint8_t* code;
        int32_t handler;
        bool kept;
    };
    const Case cases[] = {
        { "load handler", nullptr, 0, true },
        { "unload handler", nullptr, 2, true },
        { "mouse handler", nullptr, 3, false },
        { "load record", loadCode, -1, true },
        { "unload record (at its key byte)", unloadCode, -1, true },
        { "mouse record", mouseCode, -1, false },
        { "inside a load record", loadCode + 1, -1, false },
        { "a block without load or unload", moves.bytes.data() + 6 + 8, -1, false },
        { "other code", nullptr, -1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.isLoadOrUnloadAction(player(), c.code, c.handler), c.kept) << c.what;
    EXPECT_FALSE(player()->abortFlag());

    // A size that lies ends the scan and aborts the running actions.
    const Actions broken = Actions(0x4).record(0x4, { 0xD1 });
    std::vector<uint8_t> exact(broken.bytes);
    exact.insert(exact.end(), { 0x04, 0, 0, 0, 0x10, 0, 0, 0 });
    ClipEventList cut;
    cut.addClipActions(exact.data(), int32_t(exact.size()), 8, 0);
    EXPECT_FALSE(cut.isLoadOrUnloadAction(player(), exact.data() + exact.size(), -1));
    EXPECT_TRUE(player()->abortFlag());
}

TEST_F(ClipEventListTest, AnEventsHandlerIndexIsItsBitNumber)
{
    const std::pair<uint32_t, int32_t> cases[] = {
        { 0x1, 0 },
        { 0x4, 2 },
        { 0x2000, 13 },
        { 0x200000, 21 },
        { 0, -1 },
        { 0x5, -1 },
        { 0x400000, -1 },
        { 0x80000000, -1 },
    };
    for (const auto& [event, index] : cases)
        EXPECT_EQ(ClipEventList::eventIndex(event), index) << std::hex << event;
}

TEST_F(ClipEventListTest, OnceEventsFireOnceAFrameOthersAlways)
{
    struct Case {
        uint32_t fired, event;
        bool skipped;
    };
    const Case cases[] = {
        { 0, 0x4, false }, // unload, not yet fired
        { 0x4, 0x4, true }, // fired this frame
        { 0x8, 0x8, false }, // mouse move repeats
        { 0, 0, true }, // no event
        { 0, 0x80000000, true }, // outside the table
        { 0, 0x400000, true }, // no bit of 0x3FFFFF
        { 0x1, 0x1, true }, // a second load in one frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipEventList::isOnceEventFired(c.fired, c.event), c.skipped) << std::hex << c.event;
}

} // namespace

namespace {

TEST(ButtonStateLabels, LabelsOfTheButtonTransitionsAndTheClipEventKinds)
{
    struct Case {
        int kind;
        bool flag;
        const char* label;
    };
    const Case cases[] = {
        { 10, false, "_down" },
        { 15, false, "_down" },
        { 11, false, "_over" },
        { 13, false, "_over" },
        { 12, false, "_up" },
        { 14, false, "_up" },
        { 16, false, "_over" },
        { 16, true, "_up" },
        { 9, false, nullptr },
        { 9, true, nullptr },
        { 17, false, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(buttonStateLabel(c.kind, c.flag), c.label) << c.kind << " " << c.flag;
    for (int kind = -1; kind <= 19; ++kind)
        EXPECT_EQ(isClipEventKind(kind), (kind >= 0 && kind <= 16) || kind == 18) << kind;
}

} // namespace
