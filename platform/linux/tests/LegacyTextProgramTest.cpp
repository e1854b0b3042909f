// platform/linux/tests/LegacyTextProgramTest.cpp: the legacy TextFormat
// and TextField natives end to end. Only legacy bytecode would call them,
// so a session on the main program's set-up calls them the way that code
// would: through TXnative of the legacy global object, with a version-8
// movie showing a field. A format made bold, 200 points and centred is
// applied to the field: it shows at 127 points, centred, and every frame
// paints as its whole repaint, and as the same field of newer content
// given the same format by script.
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/TextField.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/StageObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/CSMTable.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EParaFormat.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextRenderSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacytextprogram {

constexpr uint32_t kTextField = kNativeClassTextField;
constexpr uint32_t kTextFormat = kNativeClassTextFormat;

enum : uint32_t {
    kConstructor = 0,
    kSetSize = 4,
    kSetBold = 12,
    kSetAlign = 18,
    kGetText = 15,
    kSetTextFormat = 102,
};

class LegacyTextProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptPlayer* root() { return player()->rootMovie(); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom out;
        out.setString(player(), value, 8);
        return out;
    }
    // function on receiver, called (or constructed) from the root
    // timeline's code.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments, LegacyScriptObject* receiver,
        bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, root(), ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // receiver.method(arguments...), the method made by TXnative(class, id)
    // as legacy code makes it.
    ScriptAtom on(LegacyScriptObject* receiver, uint32_t classNumber, uint32_t id,
        std::vector<ScriptAtom> arguments = {}, bool construct = false)
    {
        const ScriptAtom function
            = call(member(global(), "TXnative"), { number(classNumber), number(id) }, nullptr);
        return call(function, std::move(arguments), receiver, construct);
    }
    SObject* fieldNode()
    {
        for (SObject* node = root()->rootObject()->firstChild(); node; node = node->nextSibling())
            if (node->editText() || node->characterType() == CharacterDefinition::kEditText)
                return node;
        return nullptr;
    }
    // The next frames, each painted as its whole repaint; the last image.
    std::vector<uint32_t> playAndCheckRepaints(int frames)
    {
        std::vector<uint32_t> painted;
        for (int frame = 0; frame < frames; ++frame) {
            SCOPED_TRACE(frame);
            m_session->runFrame();
            std::vector<uint32_t> whole;
            EXPECT_TRUE(m_session->paintWholeBeside(whole)) << m_session->error();
            painted = m_session->layer().presentedImage();
            EXPECT_EQ(whole.size(), painted.size());
            size_t differing = 0;
            for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
                differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
            EXPECT_EQ(differing, 0u);
        }
        return painted;
    }
    // The box of the pixels darker than mid grey: x0, x1, y0, y1.
    std::vector<int32_t> inkBox(const std::vector<uint32_t>& image)
    {
        const int32_t width = m_session->stageWidth();
        int32_t x0 = width, x1 = -1, y0 = 1 << 30, y1 = -1;
        for (size_t i = 0; i < image.size(); ++i) {
            const uint32_t p = image[i];
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128)
                continue;
            const int32_t x = int32_t(i % size_t(width));
            const int32_t y = int32_t(i / size_t(width));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        return { x0, x1, y0, y1 };
    }

    void SetUp() override
    {
        m_session = std::make_unique<HostSession>();
        ASSERT_TRUE(m_session->open(VH_LEGACY_TEXT_MOVIE, nullptr)) << m_session->error();
        m_session->runFrame();
        ASSERT_EQ(root()->version(), 8);
    }
    void TearDown() override { m_session.reset(); }

    std::unique_ptr<HostSession> m_session;
};

TEST_F(LegacyTextProgramTest, AFormatBoldLargeAndCentredShowsOnTheField)
{
    SObject* node = fieldNode();
    ASSERT_NE(node, nullptr);
    LegacyScriptObject* field = player()->clipObject(node);
    ASSERT_NE(field, nullptr);
    on(field, kTextField, kConstructor, {}, true);
    ASSERT_EQ(field->kind(), 2);
    char* shown = player()->valueToNewCString(on(field, kTextField, kGetText));
    EXPECT_STREQ(shown, "HI");
    VHgc::systemFree(shown);
    const std::vector<int32_t> before = inkBox(playAndCheckRepaints(1));
    ASSERT_GE(before[1], before[0]) << "the text shows";

    // new TextFormat(), then bold, size 200 and align "CENTER", applied to
    // the whole field.
    LegacyScriptObject* format = player()->newLegacyObject(0);
    format->incrementRef();
    format->setProto(ScriptAtom::object(player()->newLegacyObject(0)), 0);
    on(format, kTextFormat, kConstructor, {}, true);
    ASSERT_EQ(format->kind(), 18);
    on(format, kTextFormat, kSetBold, { ScriptAtom::boolean(true) });
    on(format, kTextFormat, kSetSize, { number(200) });
    on(format, kTextFormat, kSetAlign, { text("CENTER") });
    on(field, kTextField, kSetTextFormat, { ScriptAtom::object(format) });

    RichEdit* edit = node->editText();
    ASSERT_NE(edit, nullptr);
    EChar first {};
    ASSERT_TRUE(edit->getCharAt(0, &first));
    const ECharFormat* shownFormat = edit->charFormatAt(first.charFormat);
    EXPECT_EQ(shownFormat->size, -2540) << "127 points";
    EXPECT_TRUE(shownFormat->flags & ECharFormat::kBold);
    EXPECT_EQ(edit->paraFormatAt(first.paraFormat)->align, 2) << "centred";

    const std::vector<uint32_t> image = playAndCheckRepaints(2);
    const std::vector<int32_t> after = inkBox(image);
    ASSERT_GE(after[1], after[0]);
    EXPECT_GT(after[3] - after[2], 60) << "glyphs 127 pixels to the em";
    const int32_t middle = (after[0] + after[1]) / 2;
    EXPECT_NEAR(middle, 10 + 190, 12) << "centred in the field";
    format->decrementRef();

    // The same field of newer content, given the format the legacy field
    // shows (bold, 127 points, "center": newer fields take sizes past 127
    // as they are) through a TextFormat by script, paints the same frame.
    m_session.reset();
    m_session = std::make_unique<HostSession>();
    ASSERT_TRUE(m_session->open(VH_NEWER_TEXT_MOVIE, nullptr)) << m_session->error();
    m_session->runFrame();
    using namespace tvmplus;
    ASSERT_NE(player()->vmBinding(), nullptr);
    PlayerTvmCore* core = PlayerTvmCore::of(player()->vmBinding()->vmCore());
    auto* stage = dynamic_cast<StageObject*>(core->stage());
    ASSERT_NE(stage, nullptr);
    auto* toplevel = static_cast<PlayerToplevel*>(stage->toplevel());
    CodeContextFrameGuard frame(core, toplevel->codeContext());
    SObject* newerNode = fieldNode();
    ASSERT_NE(newerNode, nullptr);
    ASSERT_NE(newerNode->scriptObject(), nullptr);
    Atom none[1] = { kNullObjectAtom };
    const Atom newerFormat = toplevel->platformClass(platformlib::classes::TextFormat)->construct(0, none);
    toplevel->setPublicProperty(newerFormat, core->internStringLatin1("bold"), kTrueAtom);
    toplevel->setPublicProperty(newerFormat, core->internStringLatin1("size"), intToAtom(127));
    toplevel->setPublicProperty(
        newerFormat, core->internStringLatin1("align"), core->internStringLatin1("center")->toAtom());
    callByDispatchId(
        toplevel, newerNode->scriptObject(), platformlib::TextFieldDispatch::setTextFormat, newerFormat);
    const std::vector<uint32_t> newer = playAndCheckRepaints(2);
    ASSERT_EQ(newer.size(), image.size());
    size_t differing = 0;
    for (size_t i = 0; i < newer.size(); ++i)
        differing += (newer[i] & 0xFFFFFFu) != (image[i] & 0xFFFFFFu);
    EXPECT_EQ(differing, 0u);
}

// Selection.getFocus names the focused field: by its dotted path, and by
// its bound variable's once it has no instance name; with nothing focused
// it gives null. setFocus with a path that names no clip focuses the
// field bound to that variable.
TEST_F(LegacyTextProgramTest, GetFocusNamesTheFocusedField)
{
    constexpr uint32_t kSelection = 600;
    enum : uint32_t { kGetFocus = 3, kSetFocus = 4 };
    SObject* node = fieldNode();
    ASSERT_NE(node, nullptr);
    LegacyScriptObject* receiver = global();
    EXPECT_EQ(on(receiver, kSelection, kGetFocus).word, ScriptAtom::null().word);
    EXPECT_TRUE(player()->valueToBoolean(on(receiver, kSelection, kSetFocus, { text("field") })));
    auto focus = [&] {
        char* shown = player()->valueToNewCString(on(receiver, kSelection, kGetFocus));
        std::string path = shown ? shown : "(null)";
        VHgc::systemFree(shown);
        return path;
    };
    EXPECT_EQ(focus(), "_level0.field");
    node->editText()->setVariableName("flavour");
    node->setName(ScriptAtom::undefined());
    EXPECT_EQ(focus(), "_level0.flavour");
    EXPECT_TRUE(player()->valueToBoolean(on(receiver, kSelection, kSetFocus, { ScriptAtom::null() })));
    EXPECT_EQ(on(receiver, kSelection, kGetFocus).word, ScriptAtom::null().word);
    EXPECT_FALSE(player()->valueToBoolean(on(receiver, kSelection, kSetFocus, { text("topping") })));
    EXPECT_TRUE(player()->valueToBoolean(on(receiver, kSelection, kSetFocus, { text("flavour") })));
    EXPECT_EQ(focus(), "_level0.flavour");
    playAndCheckRepaints(1);
}

// The legacy TextRenderer natives (rows 2150 and 2151) set what the glyph
// renderer reads for the root movie: the anti-alias override, the level
// and a font's cutoff table, whose elements that are not objects are
// skipped and whose missing members keep the default record's.
TEST_F(LegacyTextProgramTest, TheTextRendererNativesSetTheRootMoviesSettings)
{
    constexpr uint32_t kRenderer = 2150;
    LegacyScriptObject* receiver = global();
    auto word = [&](ScriptAtom value) {
        char* shown = player()->valueToNewCString(value);
        std::string out = shown ? shown : "";
        VHgc::systemFree(shown);
        return out;
    };
    const struct {
        const char* set;
        const char* shown;
    } types[] = { { nullptr, "default" }, { "on", "on" }, { "off", "off" }, { "default", "default" } };
    for (const auto& type : types) {
        if (type.set)
            on(receiver, kRenderer, 3, { text(type.set) });
        EXPECT_EQ(word(on(receiver, kRenderer, 2)), type.shown) << (type.set ? type.set : "");
    }
    EXPECT_EQ(player()->valueToNumber(on(receiver, kRenderer, 4), false), 4);
    on(receiver, kRenderer, 5, { number(7) });
    on(receiver, kRenderer + 1, 5, { number(5) });
    EXPECT_EQ(player()->valueToNumber(on(receiver, kRenderer, 4), false), 7) << "5 is no level";
    EXPECT_EQ(word(on(receiver, kRenderer + 1, 10)), "crt");

    // [{ fontSize: 20, insideCutoff: 0.7 }, 3, { outsideCutoff: -1 }] for
    // bold "Field Sans", light text.
    auto settings = [&](std::vector<std::pair<const char*, double>> members) {
        LegacyScriptObject* object = player()->newLegacyObject(0);
        for (const auto& [name, value] : members)
            object->setMemberByName(name, number(value), 0);
        return ScriptAtom::object(object);
    };
    LegacyScriptObject* table = player()->newLegacyObject(0);
    table->incrementRef();
    table->push(settings({ { "fontSize", 20 }, { "insideCutoff", 0.7 } }), 0);
    table->push(number(3), 0);
    table->push(settings({ { "outsideCutoff", -1 } }), 0);
    on(receiver, kRenderer, 1,
        { text("Field Sans"), text("'bold'"), text("light"), ScriptAtom::object(table) });
    const CSMFontEntry* entry = movieTextSettings(*root()).table.find("Field Sans", CSMFontEntry::kBold);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->records.size(), 2u);
    const CSMRecord standard = CSMRecord::defaultRecord();
    EXPECT_EQ(entry->records[0].fontSize, 20.0f);
    EXPECT_EQ(entry->records[0].insideCutoff, 0.7f);
    EXPECT_EQ(entry->records[0].outsideCutoff, standard.outsideCutoff);
    EXPECT_EQ(entry->records[1].fontSize, standard.fontSize);
    EXPECT_EQ(entry->records[1].outsideCutoff, -1.0f);
    for (const CSMRecord& record : entry->records)
        EXPECT_EQ(record.colorType, CSMRecord::kLight);
    table->decrementRef();
    playAndCheckRepaints(1);
}

} // namespace legacytextprogram
