// tools/debug/tests/DebuggerControlsTest.cpp: the host's player controls
// and options, the movie registry with its debug-information block, the
// breakpoints set through it, and the inspection commands, each driven as
// the host's commands reach the session.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "player/display/DisplayList.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerDebuggerAgent.h"

#include <cmath>
#include <cstring>

namespace {

// A command's bytes: its code, then its fields.
class Command {
public:
    // The code goes through word(), so it takes the first four bytes, and each chained call
    // appends its field behind it. The order of the calls is the order of the fields on the wire.
    explicit Command(uint32_t code) { word(code); }
    // Least significant byte first, whatever the machine's own order: 0x10005 becomes 05 00 01 00.
    Command& word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    Command& byte(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    Command& half(uint16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    // Low word first, which keeps all eight bytes least significant first; movieRecords() puts
    // identifiers together in the same order.
    Command& wide(uint64_t value)
    {
        word(uint32_t(value));
        return word(uint32_t(value >> 32));
    }
    // The + 1 takes the terminating zero along, so a text marks its own end and an empty one still
    // adds one byte.
    Command& text(const char* value)
    {
        bytes.insert(bytes.end(), value, value + std::strlen(value) + 1);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Undoes Command::word(). The bytes are widened to uint32_t before the shift, since a plain int
// would carry the top byte into its sign bit. operator[] checks no range, so at + 3 must lie
// inside b.
uint32_t wordAt(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t halfAt(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The option reply's two texts.
std::pair<std::string, std::string> optionReply(const PlayerDebugger::SentMessage& message)
{
    // The payload must hold two zero-terminated texts back to back, as strlen finds where the
    // first one ends. The returned pair copies both into strings, so callers may pass a temporary
    // message.
    const char* name = reinterpret_cast<const char*>(message.payload.data());
    const char* value = name + std::strlen(name) + 1;
    return { name, value };
}

// A VM debugger that keeps the options it is given.
struct OptionVm final : PlayerDebugger::VmRequests {
    // The inspection requests do nothing here, and both watch calls report failure; the option
    // tests need only the verbose and trace accessors below.
    void describeValue(DebuggerMessage&, uint64_t, const std::string&, uint32_t) override { }
    void describeFrame(DebuggerMessage&, int32_t) override { }
    void evaluate(DebuggerMessage&, DebuggerCommandReader&) override { }
    bool setWatch(uint64_t, const std::string&, uint16_t, uint16_t) override { return false; }
    bool clearWatch(uint64_t, const std::string&) override { return false; }
    void step(PlayerDebugger::StepMode) override { }
    bool verbose() const override { return verboseOn; }
    void setVerbose(bool on) override { verboseOn = on; }
    int32_t traceLevel() const override { return trace; }
    void setTraceLevel(int32_t level) override { trace = level; }
    bool verboseOn = false;
    int32_t trace = 0;
};

// A VM debugger that may have an application object and counts the
// application exits asked of it.
struct ApplicationVm final : PlayerDebugger::VmRequests {
    void describeValue(DebuggerMessage&, uint64_t, const std::string&, uint32_t) override { }
    void describeFrame(DebuggerMessage&, int32_t) override { }
    void evaluate(DebuggerMessage&, DebuggerCommandReader&) override { }
    bool setWatch(uint64_t, const std::string&, uint16_t, uint16_t) override { return false; }
    bool clearWatch(uint64_t, const std::string&) override { return false; }
    void step(PlayerDebugger::StepMode) override { }
    // The session asks this for the "can_terminate" option; the test sets the field afresh for
    // each row of its table.
    bool hasApplicationRoot() const override { return application; }
    // Counts rather than sets a flag, so a second request for the same end of session would show
    // up as 2.
    void requestApplicationExit() override { ++exits; }
    bool application = false;
    int exits = 0;
};

// A debug-information block built record by record.
class DebugBlock {
public:
    // Three letters and a version byte make the whole four-byte header. It is a valid block by
    // itself, with no modules and no lines; tests pass another version to have a block refused.
    explicit DebugBlock(uint8_t version = 6) { bytes = { 'V', 'M', 'D', version }; }
    DebugBlock& word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    DebugBlock& text(const char* value)
    {
        bytes.insert(bytes.end(), value, value + std::strlen(value) + 1);
        return *this;
    }
    // A module record: tag 0, the identifier that line records refer to, a word left at 0, then
    // the two texts.
    DebugBlock& module(uint32_t identifier, const char* name, const char* source)
    {
        return word(0).word(identifier).word(0).text(name).text(source);
    }
    // A line record: tag 1 and three words, 16 bytes in all. The identifier is the one given to
    // module(), not the number the session later assigns.
    DebugBlock& line(uint32_t identifier, uint32_t line, uint32_t offset)
    {
        return word(1).word(identifier).word(line).word(offset);
    }
    std::vector<uint8_t> bytes;
};

class DebuggerControlsTest : public LegacyPlayerFixture {
protected:
    // The base class goes first because the next lines already use its player. Marking the session
    // active lets commands be answered without a real host, and the 400 x 300 stage is what the
    // zoom test measures against.
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        session().setSessionActive(true);
        player()->rootMovie()->setStageSize(400, 300);
    }
    PlayerDebugger& session() { return player()->debugger(); }
    // Queues the bytes and drains the queue at once, so the command's effects and replies are
    // there when run() returns.
    void run(const Command& command)
    {
        session().queueCommand(command.bytes.data(), command.bytes.size());
        session().drainEvents();
    }
    // Copies the messages before clearing them, so each call returns just what was sent since the
    // last one. Tests also call it for its clearing alone, to drop messages from their
    // preparation.
    std::vector<PlayerDebugger::SentMessage> take()
    {
        std::vector<PlayerDebugger::SentMessage> sent = session().sentMessages();
        session().clearSentMessages();
        return sent;
    }
    // The one message of type the last commands sent.
    PlayerDebugger::SentMessage only(uint32_t type)
    {
        // Everything sent is taken, including messages of other types, so a second call finds none
        // of them. The count is checked with EXPECT because the ASSERT macros return void and
        // cannot be used in a function with a result.
        const std::vector<PlayerDebugger::SentMessage> sent = take();
        std::string types;
        for (const auto& message : sent)
            types += std::to_string(message.type) + " ";
        EXPECT_EQ(sent.size(), 1u) << "sent: " << types;
        for (const auto& message : sent)
            if (message.type == type)
                return message;
        ADD_FAILURE() << "no message " << type;
        return {};
    }
    // The caller owns the movie. A test that has registered it with the session still has to keep
    // it alive while the session refers to it.
    std::unique_ptr<ScriptPlayer> newMovie()
    {
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setFramesLoaded(ScriptPlayer::kAllFramesLoaded);
        return movie;
    }
    // Index and movie identifier of each record of message 42.
    static std::vector<std::pair<uint32_t, uint64_t>> movieRecords(const std::vector<uint8_t>& b)
    {
        std::vector<std::pair<uint32_t, uint64_t>> records;
        // The first two bytes are the record count, read by the loop's start value.
        size_t at = 2;
        for (uint16_t n = halfAt(b, 0); n > 0; --n) {
            const uint32_t index = wordAt(b, at);
            const uint64_t id = wordAt(b, at + 4) | uint64_t(wordAt(b, at + 8)) << 32;
            at += 12;
            records.emplace_back(index, id);
            // Identifier 0 marks an empty position, whose record stops after these 12 bytes.
            // Without this, the next record would be skipped over as if it were the rest of this
            // one.
            if (id == 0)
                continue;
            // 28 bytes of fixed fields follow the identifier, then three zero-terminated texts
            // whose lengths have to be measured.
            at += 1 + 1 + 2 + 4 + 4 + 12 + 4;
            for (int s = 0; s < 3; ++s)
                at += std::strlen(reinterpret_cast<const char*>(b.data() + at)) + 1;
            at += 4; // no linked movies
        }
        // Ending exactly at the last byte shows that the walk agreed with the sender's layout; a
        // field of another size in either place would leave a difference here.
        EXPECT_EQ(at, b.size());
        return records;
    }
};

// --- Controls --------------------------------------------------------------------------

TEST_F(DebuggerControlsTest, HighQualityToggleZoomAndBadControls)
{
    // Quality 2 toggles to 0, and anything else toggles to 2. From 1 the first toggle therefore
    // gives 2 and the second 0, and the starting value 1 does not come back.
    const struct {
        int32_t from;
        int32_t first;
        int32_t second;
    } toggles[] = { { 2, 0, 2 }, { 1, 2, 0 }, { 0, 2, 0 } };
    for (const auto& t : toggles) {
        player()->setQuality(t.from);
        // Switched on beforehand, so that the check below shows the toggle itself turning
        // automatic quality off.
        player()->setAutoQuality(true);
        session().handleControlCommand("<TOGGLE ID=\"highquality\"/>");
        EXPECT_EQ(player()->quality(), t.first) << "from " << t.from;
        EXPECT_FALSE(player()->autoQuality());
        // The tag, the attribute and its value all change case here, so none of the three may be
        // compared by case.
        session().handleControlCommand("<toggle id=\"HIGHQUALITY\"/>");
        EXPECT_EQ(player()->quality(), t.second) << "from " << t.from;
    }

    // Zoom in halves the 400 x 300 view about its centre; zoom out restores it.
    DisplayList* list = player()->mainDisplayList();
    ASSERT_NE(list, nullptr);
    // The rectangle counts 20 units to a pixel. Half of 400 x 300 about the centre (200, 150) runs
    // from x 100 to 300, that is 2000 to 6000, and the mean of the two is 4000 = 200 * 20.
    run(Command(PlayerDebugger::kCommandZoomIn));
    EXPECT_EQ(list->zoomRect.xmax - list->zoomRect.xmin, 200 * 20);
    EXPECT_EQ(list->zoomRect.ymax - list->zoomRect.ymin, 150 * 20);
    EXPECT_EQ((list->zoomRect.xmin + list->zoomRect.xmax) / 2, 200 * 20);
    EXPECT_EQ((list->zoomRect.ymin + list->zoomRect.ymax) / 2, 150 * 20);
    session().handleControlCommand("<ZOOMOUT/>");
    // An empty zoom rectangle means that the whole stage shows, so the movie's frame stands in for
    // it when the size is measured.
    const SRECT visible = list->zoomRect.isEmpty() ? list->movieFrame() : list->zoomRect;
    EXPECT_EQ(visible.xmax - visible.xmin, 400 * 20);
    EXPECT_EQ(visible.ymax - visible.ymin, 300 * 20);

    // Play and loop toggle the main timeline; a quality name outside the
    // table, and texts that are no control, change nothing.
    ScriptPlayer* timeline = player()->rootMovie();
    // The starting states are kept and the checks ask only for a difference, so the test does not
    // rest on how a fresh timeline begins.
    const bool playing = timeline->isPlaying();
    const bool looping = timeline->hasFlag(ScriptThread::kLoop);
    run(Command(PlayerDebugger::kCommandTogglePlay));
    run(Command(PlayerDebugger::kCommandToggleLoop));
    EXPECT_NE(timeline->isPlaying(), playing);
    EXPECT_NE(timeline->hasFlag(ScriptThread::kLoop), looping);
    run(Command(PlayerDebugger::kCommandSetQuality).text("medium"));
    EXPECT_EQ(player()->quality(), CorePlayer::kQualityMedium);
    run(Command(PlayerDebugger::kCommandSetQuality).text("SHARPEST"));
    EXPECT_EQ(player()->quality(), CorePlayer::kQualityMedium);
    // Broken markup, an empty text, an unknown tag, a missing or unknown attribute, and a variable
    // without its TYPE: each has to be passed over without ending the session.
    for (const char* text : { "not xml <", "<", "", "<UNKNOWN/>", "<SETQUALITY/>", "<TOGGLE ID=\"FAST\"/>",
             "<SETVARIABLE NAME=\"a\" VALUE=\"1\"/>" })
        session().handleControlCommand(text);
    EXPECT_EQ(player()->quality(), CorePlayer::kQualityMedium);
    EXPECT_NE(timeline->isPlaying(), playing);
    EXPECT_TRUE(list->zoomRect.isEmpty());
    EXPECT_TRUE(session().isConnected());
    // Comes last because it disconnects the session that the earlier checks need.
    session().handleControlCommand("<EXIT/>");
    EXPECT_FALSE(session().isConnected());
}

TEST_F(DebuggerControlsTest, ANumberVariableFromTextThatIsNoNumberIsNaN)
{
    // The command names its target by identifier 0 and the value is then read from the level 0
    // clip, so 0 has to lead to that clip.
    LegacyScriptObject* root = clip(level0());
    ASSERT_NE(root, nullptr);
    const struct {
        const char* type;
        const char* text;
        double expected;
    } cases[]
        = { { "number", "x1", std::nan("") }, { "number", "-Infinity", -INFINITY }, { "number", "12", 12 } };
    for (const auto& c : cases) {
        // Drops what the session has sent so far, so that sent.back() below belongs to this
        // round's command.
        take();
        run(Command(PlayerDebugger::kCommandSetVariable).wide(0).text("price").text(c.type).text(c.text));
        const double stored = player()->convertToNumber(get(root, "price"), false);
        // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right result; the
        // first case needs its own branch.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(stored)) << c.text;
        else
            EXPECT_EQ(stored, c.expected) << c.text;
        // The changed variable goes back to the host as a value record.
        const auto sent = take();
        // Other messages may come before the value record, so only the last is looked at. Its name
        // begins after the first eight bytes of the payload.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().type, uint32_t(PlayerDebugger::kMessageMemberValue));
        EXPECT_STREQ(reinterpret_cast<const char*>(sent.back().payload.data() + 8), "price");
    }
    // The markup control reaches the same variables as the binary command, here with a string
    // type.
    session().handleControlCommand("<SETVARIABLE NAME=\"flavour\" VALUE=\"mint\" TYPE=\"string\"/>");
    EXPECT_EQ(text(get(root, "flavour")), "mint");
}

TEST_F(DebuggerControlsTest, StateGoesOnceAtConnectionThenOnlyWhenAMaskChanges)
{
    session().poll();
    PlayerDebugger::SentMessage state = only(PlayerDebugger::kMessageState);
    // Two words: the mask of enabled items, then the mask of checked ones.
    ASSERT_EQ(state.payload.size(), 8u);
    const uint32_t enabled = wordAt(state.payload, 0);
    const uint32_t checked = wordAt(state.payload, 4);
    // 0x107D is 0x107F without bit 0x2. The masked bits must all be set except that one, the
    // zoom-out item, which is off until the view has been zoomed in.
    EXPECT_EQ(enabled & 0x107F, 0x107Du) << "the whole stage shows: no zoom-out item";
    // One bit for each quality from 0x10 up: quality 0 gives 0x10, 1 gives 0x20 and 2 gives 0x40.
    // Masking with 0x70 also proves that the other two are clear.
    EXPECT_EQ(checked & 0x70, 0x10u << player()->quality());
    session().poll();
    EXPECT_TRUE(take().empty());

    run(Command(PlayerDebugger::kCommandToggleLoop));
    session().poll();
    state = only(PlayerDebugger::kMessageState);
    // The exclusive or leaves just the bits that differ from the first state, so this proves that
    // toggling the loop changed 0x100 and no other checked item.
    EXPECT_EQ(wordAt(state.payload, 4) ^ checked, 0x100u);
    run(Command(PlayerDebugger::kCommandZoomIn));
    session().poll();
    state = only(PlayerDebugger::kMessageState);
    EXPECT_EQ(wordAt(state.payload, 0) & 0x2, 0x2u);
    session().poll();
    EXPECT_TRUE(take().empty());
}

// --- Options ---------------------------------------------------------------------------

TEST_F(DebuggerControlsTest, OptionsAreReadWrittenAndRememberedForLaterIsolates)
{
    // The session keeps a pointer to this local object, so it has to be detached again before the
    // test returns.
    OptionVm vm;
    session().setVmRequests(&vm);
    // A write is answered with the option's name and the value it reads afterwards, which need not
    // be the text that was written; only() also checks that there is a single reply.
    const auto write = [this](const char* name, const char* value) {
        run(Command(PlayerDebugger::kCommandWriteOption).text(name).text(value));
        return optionReply(only(PlayerDebugger::kMessageOption));
    };
    const auto read = [this](const char* name) {
        run(Command(PlayerDebugger::kCommandReadOption).text(name));
        return optionReply(only(PlayerDebugger::kMessageOption)).second;
    };
    EXPECT_EQ(write("verbose", "ON").second, "true");
    EXPECT_TRUE(vm.verboseOn);
    // The name is matched without regard to case. "yes" is not among the words for true, so it
    // switches the option off instead of leaving the earlier true in place.
    EXPECT_EQ(write("Verbose", "yes").second, "false");
    EXPECT_FALSE(vm.verboseOn);
    // "txtrace" sets the VM's trace level but has no value to read under that name, hence
    // "undefined"; the level 3 is read back through "trace".
    EXPECT_EQ(write("txtrace", "3").second, "undefined");
    EXPECT_EQ(read("trace"), "3");
    // Put into a known state first: the host's "true" does not change this option, and the reply
    // shows the value still in force.
    session().setScriptStuckDisabled(false);
    EXPECT_EQ(write("disable_script_stuck", "true"),
        std::make_pair(std::string("disable_script_stuck"), std::string("false")));
    // "1", "TRUE" and "on" all read back as "true". The two options that read "true" after "false"
    // and "0" are not changed by a write, an unknown name reads "undefined", and a number comes
    // back as its text.
    const struct {
        const char* name;
        const char* value;
        const char* reads;
    } table[] = { { "break_on_fault", "1", "true" }, { "qmv_load_messages", "TRUE", "true" },
        { "notify_on_failure", "on", "true" }, { "wide_line_debugger", "off", "false" },
        { "can_call_functions", "false", "true" }, { "wide_line_player", "0", "true" },
        { "no_such_option", "1", "undefined" }, { "script_timeout", "20", "20" } };
    for (const auto& t : table)
        EXPECT_EQ(write(t.name, t.value).second, t.reads) << t.name;
    EXPECT_TRUE(session().breakOnFault());

    // Without a VM the VM's options read undefined.
    session().setVmRequests(nullptr);
    // "getter_timeout" still answers after the VM is detached, so a missing VM affects only the
    // options that are kept there.
    EXPECT_EQ(read("verbose"), "undefined");
    EXPECT_EQ(read("getter_timeout"), "0");

    // A worker's isolate that joins later gets what the host wrote.
    auto worker = std::make_unique<NoticePlayer>(gc());
    // Linking the worker to the first player gives both sessions the same agent, which remembers
    // the written options.
    worker->setPrimordialPlayer(player());
    ASSERT_EQ(worker->debugger().agent(), session().agent());
    // Sharing the agent is not enough by itself: the worker's option still has its default until
    // applyOptions() hands over the remembered values.
    EXPECT_EQ(worker->debugger().optionText("break_on_fault"), "false");
    session().agent()->applyOptions(worker->debugger());
    EXPECT_EQ(worker->debugger().optionText("break_on_fault"), "true");
    EXPECT_EQ(worker->debugger().optionText("qmv_load_messages"), "true");
}

// The host's end of session: only a terminate byte, and only with an
// application object, asks the application to exit; the session ends in
// every case.
TEST_F(DebuggerControlsTest, AnEndOfSessionTerminatesOnlyAnApplication)
{
    // The last row sends 7 rather than 1, so the terminate byte counts by being nonzero and not by
    // one exact value.
    const struct {
        uint8_t terminate;
        bool application;
        const char* canTerminate;
        int exits;
    } table[] = { { 0, false, "false", 0 }, { 0, true, "true", 0 }, { 1, false, "false", 0 },
        { 7, true, "true", 1 } };
    for (const auto& t : table) {
        ApplicationVm vm;
        vm.application = t.application;
        session().setVmRequests(&vm);
        // Every row ends the session, so it has to be made active again before the next row's
        // commands.
        session().setSessionActive(true);
        run(Command(PlayerDebugger::kCommandReadOption).text("can_terminate"));
        EXPECT_EQ(optionReply(only(PlayerDebugger::kMessageOption)).second, t.canTerminate);
        run(Command(PlayerDebugger::kCommandEndSession).byte(t.terminate));
        EXPECT_EQ(vm.exits, t.exits) << int(t.terminate) << " " << t.application;
        EXPECT_FALSE(session().isConnected());
        // vm goes out of scope with this round, so the session must let go of it first.
        session().setVmRequests(nullptr);
    }
}

// --- The movie registry ------------------------------------------------------------

TEST_F(DebuggerControlsTest, DebugInformationBlocksAreCheckedAndParsedUntilAnUnknownTag)
{
    auto movie = newMovie();
    PlayerDebugger& s = session();
    // A version-5 block is refused and the movie keeps what it had.
    const DebugBlock header;
    ASSERT_TRUE(s.loadDebugInfo(header.bytes.data(), header.bytes.size(), movie.get()));
    ASSERT_NE(s.debugMovie(movie.get()), nullptr);
    EXPECT_EQ(s.debugMovie(movie.get())->debugBytes.size(), 4u);
    EXPECT_TRUE(s.debugMovie(movie.get())->modules.empty());
    // One block for each check of the header: a wrong version, a wrong letter, and fewer bytes
    // than a header needs.
    for (const std::vector<uint8_t>& refused : { DebugBlock(5).module(1, "a", "b").bytes,
             std::vector<uint8_t> { 'V', 'M', 'X', 6 }, std::vector<uint8_t> { 'V', 'M' } }) {
        EXPECT_FALSE(s.loadDebugInfo(refused.data(), refused.size(), movie.get()));
        EXPECT_EQ(s.debugMovie(movie.get())->debugBytes, header.bytes);
    }
    // The refused loads and the repeated movie took up no further positions in the list.
    EXPECT_EQ(s.movieIndex(movie.get()), 0);

    // Tags 0, 1 and 7: the module and the line stay, the rest is ignored.
    auto second = newMovie();
    DebugBlock block;
    // The unknown tag 7 comes between two well-formed records. No length goes with it, so the
    // parse cannot step over it and module 41 is lost.
    block.module(40, "Parlour.as", "trace(1);").line(40, 0x10005, 12).word(7).module(41, "Lost.as", "");
    // Drops the messages of the first movie's loads, so that the list of types below covers this
    // load alone.
    take();
    ASSERT_TRUE(s.loadDebugInfo(block.bytes.data(), block.bytes.size(), second.get()));
    const PlayerDebugger::DebugMovie* record = s.debugMovie(second.get());
    ASSERT_EQ(record->modules.size(), 1u);
    EXPECT_EQ(record->modules[0].name, "Parlour.as");
    EXPECT_EQ(record->modules[0].source, "trace(1);");
    // The session gives each module a number of its own, apart from the identifier 40 in the
    // block. A line is kept as that number with the line's low 16 bits above it: 0x10005 leaves 5,
    // so number 1 would give 0x50001.
    const uint32_t number = uint32_t(record->modules[0].number);
    EXPECT_EQ(record->lines, (std::set<uint32_t> { number | 5u << 16 })) << "16 bits of the line kept";
    // Connected: its modules (20, 14), its breakpoints (19), then 15 and 23.
    std::vector<uint32_t> types;
    for (const auto& m : take())
        types.push_back(m.type);
    EXPECT_EQ(types, (std::vector<uint32_t> { 20, 14, 19, 15, 23 }));

    // A record running past the block's end ends the parse; so does any
    // prefix of a block.
    auto third = newMovie();
    DebugBlock cut;
    // The line record breaks off after its identifier, with neither line nor offset. The load
    // still succeeds and keeps the module read before it.
    cut.module(50, "Cut.as", "x").word(1).word(50);
    ASSERT_TRUE(s.loadDebugInfo(cut.bytes.data(), cut.bytes.size(), third.get()));
    EXPECT_EQ(s.debugMovie(third.get())->modules.size(), 1u);
    EXPECT_TRUE(s.debugMovie(third.get())->lines.empty());
    // Starts at 4, the bare header, since anything shorter is refused. Each cut falls at another
    // byte, inside words and texts alike, and the same movie is loaded again every time.
    for (size_t length = 4; length < block.bytes.size(); ++length)
        EXPECT_TRUE(s.loadDebugInfo(block.bytes.data(), length, third.get()));
}

TEST_F(DebuggerControlsTest, TheMovieListKeepsIndicesAndAnnouncesOnlyWhenAsked)
{
    std::vector<std::unique_ptr<ScriptPlayer>> movies;
    const DebugBlock header;
    // The movies take positions 0, 1 and 2 in the order they are loaded; the checks below rely on
    // that.
    for (int i = 0; i < 3; ++i) {
        movies.push_back(newMovie());
        session().loadDebugInfo(header.bytes.data(), header.bytes.size(), movies.back().get());
    }
    for (const auto& m : take())
        EXPECT_NE(m.type, uint32_t(PlayerDebugger::kMessageMovieList)) << "\"qmv_load_messages\" is off";
    EXPECT_TRUE(session().removeFromMovieList(movies[1].get()));
    EXPECT_FALSE(session().removeFromMovieList(movies[1].get()));
    EXPECT_TRUE(take().empty());
    // Removing the middle movie empties its position without closing the gap. Hosts name movies by
    // index, so a shift would make index 2 point at nothing and index 1 at another movie.
    EXPECT_EQ(session().movieIndex(movies[2].get()), 2);

    // 0xFFFF asks for the whole list. The emptied position 1 is included, with identifier 0.
    run(Command(PlayerDebugger::kCommandDescribeMovies).half(0xFFFF));
    const auto records = movieRecords(only(PlayerDebugger::kMessageMovieList).payload);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].first, 0u);
    EXPECT_NE(records[0].second, 0u);
    EXPECT_EQ(records[1], std::make_pair(1u, uint64_t(0)));
    EXPECT_EQ(records[2].first, 2u);
    EXPECT_NE(records[2].second, 0u);
    // Positions past the list, or empty, give empty records and payloads.
    run(Command(PlayerDebugger::kCommandDescribeMovies).half(9));
    EXPECT_EQ(movieRecords(only(PlayerDebugger::kMessageMovieList).payload),
        (std::vector<std::pair<uint32_t, uint64_t>> { { 9u, 0u } }));
    run(Command(PlayerDebugger::kCommandDebugBytes).half(1));
    EXPECT_TRUE(only(PlayerDebugger::kMessageDebugBytes).payload.empty());
    // The stored block comes back byte for byte, header included.
    run(Command(PlayerDebugger::kCommandDebugBytes).half(2));
    EXPECT_EQ(only(PlayerDebugger::kMessageDebugBytes).payload, header.bytes);

    // With the option on, a change of the list is told at once.
    session().writeOption("qmv_load_messages", "on");
    EXPECT_TRUE(session().removeFromMovieList(movies[2].get()));
    EXPECT_EQ(movieRecords(only(PlayerDebugger::kMessageMovieList).payload),
        (std::vector<std::pair<uint32_t, uint64_t>> { { 2u, 0u } }));
}

TEST_F(DebuggerControlsTest, BreakpointsAreSetInTheMovieThatHasTheLineAndGoWithIt)
{
    auto movie = newMovie();
    movie->setTX3(false); // legacy code: the movie's own line tables stop it
    DebugBlock block;
    block.module(7, "A.as", "").module(8, "B.as", "").module(9, "C.as", "").line(9, 5, 30);
    session().loadDebugInfo(block.bytes.data(), block.bytes.size(), movie.get());
    ASSERT_EQ(session().debugMovie(movie.get())->modules[2].number, 3);
    take();

    run(Command(PlayerDebugger::kCommandSetBreakpoint).word(3 + 5 * 65536));
    PlayerDebugger::SentMessage set = only(PlayerDebugger::kMessageBreakpoints);
    // Command serves here to build the expected payload: its first word is the count of
    // breakpoints, not a command code.
    EXPECT_EQ(set.payload, (Command(1).word(3 + 5 * 65536).bytes));
    // A breakpoint is kept in two places, the session's record and the movie's own list, and both
    // must agree after setting and after clearing.
    EXPECT_EQ(session().debugMovie(movie.get())->breakpoints, (std::set<uint32_t> { 3 + 5 * 65536 }));
    EXPECT_EQ(movie->listBreakpoints(), (std::vector<int32_t> { 3 + 5 * 65536 }));
    // Wide: the same breakpoint as two words.
    session().writeOption("wide_line_debugger", "true");
    // The option changes how the command is read as well as how the reply is written. Setting a
    // breakpoint that is already there is still answered with a count of 1.
    run(Command(PlayerDebugger::kCommandSetBreakpoint).word(3).word(5));
    EXPECT_EQ(only(PlayerDebugger::kMessageBreakpoints).payload, (Command(1).word(3).word(5).bytes));
    // The commands below send one word for each breakpoint, so the narrow form has to be restored
    // first.
    session().writeOption("wide_line_debugger", "false");

    // A line no movie has: nothing, or a count of 0 when asked for.
    run(Command(PlayerDebugger::kCommandSetBreakpoint).word(3 + 6 * 65536));
    EXPECT_TRUE(take().empty());
    session().writeOption("notify_on_failure", "on");
    run(Command(PlayerDebugger::kCommandSetBreakpoint).word(3 + 6 * 65536));
    EXPECT_EQ(only(PlayerDebugger::kMessageBreakpoints).payload, (Command(0).bytes));

    run(Command(PlayerDebugger::kCommandClearAllBreakpoints));
    EXPECT_TRUE(session().debugMovie(movie.get())->breakpoints.empty());
    EXPECT_TRUE(movie->listBreakpoints().empty());

    // An unloaded movie's modules (21) and breakpoints (22, narrow) go.
    run(Command(PlayerDebugger::kCommandSetBreakpoint).word(3 + 5 * 65536));
    take();
    session().movieUnloaded(movie.get());
    const auto gone = take();
    // One message for each of the three modules and one for the breakpoints. An ASSERT, since the
    // lines below index up to gone[3].
    ASSERT_EQ(gone.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gone[size_t(i)].type, uint32_t(PlayerDebugger::kMessageModuleGone));
    EXPECT_EQ(gone[3].type, uint32_t(PlayerDebugger::kMessageBreakpointsGone));
    EXPECT_EQ(gone[3].payload, (Command(1).word(3 + 5 * 65536).bytes));
    EXPECT_EQ(session().debugMovie(movie.get()), nullptr);
}

// --- Inspection --------------------------------------------------------------------------

TEST_F(DebuggerControlsTest, InspectionOfWhatIsUnknownAndWatches)
{
    run(Command(PlayerDebugger::kCommandDumpValue).wide(0xABCDEF).text("price"));
    EXPECT_TRUE(only(PlayerDebugger::kMessageValues).payload.empty());
    // A frame that cannot be described is answered with the single word 0xFFFFFFFF, so the host
    // still gets a reply.
    run(Command(PlayerDebugger::kCommandDumpFrame).word(3));
    EXPECT_EQ(only(PlayerDebugger::kMessageFrame).payload, (Command(0xFFFFFFFFu).bytes));
    // The reply repeats the index asked for, 4 as two bytes, followed by a zero word.
    run(Command(PlayerDebugger::kCommandConstantPool).half(4));
    EXPECT_EQ(
        only(PlayerDebugger::kMessageConstantPool).payload, (std::vector<uint8_t> { 4, 0, 0, 0, 0, 0 }));
    // Both words of the request come back unchanged, with nothing after them.
    run(Command(PlayerDebugger::kCommandDescribeFunctions).word(77).word(0));
    EXPECT_EQ(only(PlayerDebugger::kMessageFunctions).payload, (Command(77).word(0).bytes));

    // A watch on a reported object's member: set, then removed with kind 0;
    // the reply shows the kind and tag it had.
    LegacyScriptObject* object = newObject();
    object->setMemberByName("scoops", number(2), 0);
    session().reportMembers(object);
    take();
    const uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(object->debuggerId()));
    ASSERT_EQ(session().reportedObjects().count(id), 0u) << "only clips are kept by identifier";
    // The narrow form carries a 16-bit identifier; 9 belongs to no reported object, so the reply's
    // first half word is 0 for failure.
    run(Command(PlayerDebugger::kCommandSetWatchNarrow).half(9).text("scoops").half(2).half(5));
    PlayerDebugger::SentMessage reply = only(PlayerDebugger::kMessageWatchNarrow);
    EXPECT_EQ(halfAt(reply.payload, 0), 0u) << "an identifier never given out";

    LegacyScriptObject* root = clip(level0());
    // Reporting the clip is what enters its identifier among the reported objects. It has to come
    // before the watch command, which names its target by that identifier alone.
    session().reportClip(level0());
    root->setMemberByName("scoops", number(2), 0);
    take();
    const uint64_t rootId = uint64_t(reinterpret_cast<uintptr_t>(root->debuggerId()));
    ASSERT_EQ(session().reportedObjects().count(rootId), 1u);
    run(Command(PlayerDebugger::kCommandSetWatch).wide(rootId).text("scoops").half(2).half(5));
    reply = only(PlayerDebugger::kMessageWatch);
    EXPECT_EQ(halfAt(reply.payload, 0), 1u);
    uint16_t kind = 0, tag = 0;
    EXPECT_TRUE(session().findWatch(root, name("scoops"), kind, tag));
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(tag, 5u);
    // The narrow command carries only the low 16 bits of the identifier, yet has to find the watch
    // that the wide command set.
    run(Command(PlayerDebugger::kCommandClearWatchNarrow).half(uint16_t(rootId)).text("scoops"));
    reply = only(PlayerDebugger::kMessageWatchNarrow);
    // 1 for success, then the kind 2 and tag 5 the watch had before it was removed, then two zero
    // half words.
    EXPECT_EQ(std::vector<uint16_t>({ halfAt(reply.payload, 0), halfAt(reply.payload, 2),
                  halfAt(reply.payload, 4), halfAt(reply.payload, 6), halfAt(reply.payload, 8) }),
        (std::vector<uint16_t> { 1, 2, 5, 0, 0 }));
    EXPECT_FALSE(session().findWatch(root, name("scoops"), kind, tag));
}

TEST(DebuggerBitSet, GrowsByDoublingAndKeepsItsBits)
{
    BitSet bits;
    // Four words hold bits 0 to 255, so a word has 64 bits and setting bit 255 needs no growth.
    // Bit 300 needs 8 words (512 bits), and bit 2000 needs 32 (2048), reached by doubling through
    // 16.
    EXPECT_EQ(bits.wordCount(), 4);
    bits.set(3);
    bits.set(255);
    EXPECT_EQ(bits.wordCount(), 4);
    bits.set(300);
    EXPECT_EQ(bits.wordCount(), 8);
    bits.set(2000);
    EXPECT_EQ(bits.wordCount(), 32);
    for (int32_t n : { 3, 255, 300, 2000 })
        EXPECT_TRUE(bits.get(n)) << n;
    // Neighbours of the set bits must be clear after the growth, and positions outside the set,
    // 5000 and -1, read as false.
    for (int32_t n : { 0, 4, 299, 301, 1999, 5000, -1 })
        EXPECT_FALSE(bits.get(n)) << n;
    // Shrinking stops at four words even when two are asked for, so bit 255 survives while the
    // words that held 300 and 2000 are gone.
    bits.resize(2);
    EXPECT_EQ(bits.wordCount(), 4);
    EXPECT_TRUE(bits.get(255));
}

} // namespace
