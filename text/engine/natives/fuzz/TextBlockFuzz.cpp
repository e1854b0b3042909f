// text/engine/natives/fuzz/TextBlockFuzz.cpp
//
// libFuzzer target of text blocks. The input is a small program: its
// first bytes choose the block's settings (line rotation, bidi level, zero
// baseline, up to three tab stops, a break opportunity for the formats),
// then content opcodes build the tree (text of any UTF-16 units, unpaired
// surrogates too, with or without format; graphics; nested groups; any of
// them with an event mirror, whose listener runs block methods), and the
// rest are line opcodes: create after a chosen line at a chosen width,
// recreate, release a range, set validity, edit the text, drop the
// paragraph, ask for the line at an index (and send a line a mouse event
// at a point, which its mirror regions pass on) and for boundaries.
//
// Answers: any script error a call raises is the API refusing what it was
// handed and is reported and dropped; the chain must stay well formed (each line's
// neighbours point back at it, its block is the block). A crash, a
// sanitizer report, a hang or a broken chain is a fault.
//
// Fuzz build (scripts/fuzz.sh): target TextBlockFuzz.
// Seeds: text/engine/natives/fuzz/TextBlock/seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/String.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextBlockObject.h"
#include "text/engine/natives/TextLineObject.h"

namespace {

using namespace tvmplus;
namespace classes = platformlib::classes;

constexpr size_t kMaxOps = 96;
constexpr size_t kMaxLines = 64;
constexpr int32_t kMaxDepth = 6;

struct Host : fuzz::PlayerFuzzToplevel {
    Host()
        : PlayerFuzzToplevel(installPlatformLibraries)
    {
        // Refusals are expected: they are heard and dropped, not printed.
        core->addUncaughtErrorListener();
        core->setUncaughtErrorDispatch(
            [](void*, PlayerToplevel*, Atom, ScriptObject*, ScriptPlayer*) { return true; }, nullptr);
    }
};

Host* g_host = nullptr;

// The bytes, read front to back; zeros once they are used up.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    char16_t unit() { return char16_t(byte() | byte() << 8); }
    bool done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class Program {
public:
    Program(VHgc::GC* gc, PlayerToplevel* toplevel, Reader& in)
        : m_top(toplevel)
        , m_core(toplevel->core())
        , m_in(in)
        , m_root(gc, &m_kept, sizeof m_kept)
    {
    }

    void run()
    {
        // A block without arguments is always made; it is also what the
        // refusals are reported for.
        ClassClosure* type = m_top->platformClass(int32_t(classes::TextBlock));
        Atom argv[1] = { type->toAtom() };
        m_block = type->construct(0, argv);
        m_origin = atomPointer<ScriptObject>(m_block);
        // One mirror for every mirrored element; its listener lays out
        // and refuses while the line dispatches.
        m_mirror = make(classes::EventDispatcher, {});
        for (const char* type : { "mouseDown", "mouseMove", "mouseOver", "mouseOut", "click" })
            attempt([&] {
                call(m_mirror, "addEventListener", { name(type), get(m_block, "findNextAtomBoundary") });
            });
        settings();
        const Atom content = element(0);
        attempt([&] { set(m_block, "content", content); });
        for (size_t op = 0; op < kMaxOps && !m_in.done(); ++op) {
            lineOp();
            checkChain();
        }
    }

private:
    // Runs work; a script error it raises is a refusal, which goes to the
    // uncaught-error report (the host's listener drops it).
    template <class Work> void attempt(Work&& work)
    {
        reportingListenerErrors(m_top->playerCore(), m_origin, work);
    }
    Atom make(uint32_t classNumber, std::vector<Atom> args)
    {
        Atom made = kNullObjectAtom;
        attempt([&] {
            ClassClosure* type = m_top->platformClass(int32_t(classNumber));
            args.insert(args.begin(), type->toAtom());
            made = type->construct(int32_t(args.size() - 1), args.data());
        });
        return made;
    }
    Atom name(const char* text) { return m_core->internStringLatin1(text)->toAtom(); }
    void set(Atom object, const char* property, Atom value)
    {
        m_top->setPublicProperty(object, m_core->internStringLatin1(property), value);
    }
    Atom get(Atom object, const char* property)
    {
        return m_top->getPublicProperty(object, m_core->internStringLatin1(property));
    }
    Atom call(Atom object, const char* method, std::vector<Atom> args)
    {
        const Atom function = get(object, method);
        args.insert(args.begin(), object);
        return atomPointer<ScriptObject>(function)->call(int32_t(args.size() - 1), args.data());
    }
    Atom number(double value) { return m_core->doubleToAtom(value); }
    ObjectVectorObject* vectorOf(uint32_t elementClass)
    {
        auto* vectorClass = static_cast<VectorClass*>(m_top->builtinClass(builtinlib::classes::Vector));
        return static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(m_top->platformClass(int32_t(elementClass)), 0));
    }

    void settings()
    {
        static const char* const kRotations[] = { "rotate0", "rotate90", "rotate180", "rotate270" };
        static const char* const kBaselines[]
            = { "roman", "ascent", "descent", "ideographicTop", "ideographicCenter", "ideographicBottom" };
        static const char* const kBreaks[] = { "auto", "none", "any", "all" };
        const uint8_t choice = m_in.byte();
        attempt([&] { set(m_block, "lineRotation", name(kRotations[choice & 3])); });
        attempt([&] { set(m_block, "bidiLevel", number((choice >> 2) & 3)); });
        attempt([&] { set(m_block, "baselineZero", name(kBaselines[(choice >> 4) % 6])); });
        m_breakOpportunity = kBreaks[(choice >> 6) & 3];
        const uint8_t stops = m_in.byte();
        ObjectVectorObject* tabStops = vectorOf(classes::TabStop);
        static const char* const kAlignments[] = { "start", "center", "end", "decimal" };
        for (int i = 0; i < (stops & 3); ++i) {
            const uint8_t at = m_in.byte();
            Atom stop = make(classes::TabStop, { name(kAlignments[at & 3]), number(at * 2.0), name(".") });
            tabStops->push(&stop, 1);
        }
        if (tabStops->getLength() > 0)
            attempt([&] { set(m_block, "tabStops", tabStops->toAtom()); });
    }

    Atom format()
    {
        const Atom made = make(classes::ElementFormat, {});
        attempt([&] { set(made, "breakOpportunity", name(m_breakOpportunity)); });
        return made;
    }

    // One element of the tree; groups nest a few levels at most.
    Atom element(int32_t depth)
    {
        const uint8_t op = m_in.byte();
        switch (op % 5) {
        case 0:
        case 4: {
            std::u16string text;
            const uint8_t length = m_in.byte() % 48;
            for (uint8_t i = 0; i < length; ++i) {
                const char16_t unit = m_in.unit();
                // Mostly letters and spaces, so lines have words to break.
                text.push_back(unit & 0x8000 ? unit : char16_t(u' ' + (unit % 95)));
            }
            String* value = m_core->newStringUTF16(text.data(), int32_t(text.size()));
            return make(classes::TextElement,
                { value->toAtom(), op % 5 == 4 ? kNullObjectAtom : format(), mirrorOf(op) });
        }
        case 1:
            return make(classes::GraphicElement,
                { make(classes::Sprite, {}), number(m_in.byte()), number(m_in.byte() % 64), format(),
                    mirrorOf(op) });
        default: {
            // The children live in the vector as they are made.
            ObjectVectorObject* children = vectorOf(classes::ContentElement);
            const uint8_t count = depth < kMaxDepth ? m_in.byte() % 5 : 0;
            for (uint8_t i = 0; i < count; ++i) {
                Atom child = element(depth + 1);
                children->push(&child, 1);
            }
            return make(classes::GroupElement, { children->toAtom(), format(), mirrorOf(op) });
        }
        }
    }

    Atom mirrorOf(uint8_t op) { return op & 0x80 ? m_mirror : kNullObjectAtom; }

    // A mouse event of a type b chooses at a point a chooses, sent to the
    // line; its regions and the mirror's region read.
    void probeMirror(Atom line, uint8_t a, uint8_t b)
    {
        if (!atomIsObject(line) || atomIsNull(line))
            return;
        static const char* const kTypes[] = { "mouseDown", "mouseMove", "rollOut", "mouseOver", "click" };
        ClassClosure* type = m_top->platformClass(int32_t(classes::MouseEvent));
        Atom argv[6] = { type->toAtom(), name(kTypes[b % 5]), kTrueAtom, kFalseAtom, number(int8_t(a) * 2.0),
            number(int8_t(b) / 4.0) };
        const Atom event = type->construct(5, argv);
        call(line, "dispatchEvent", { event });
        const Atom regions = get(line, "mirrorRegions");
        if (!atomIsNull(regions))
            call(line, "getMirrorRegion", { m_mirror });
    }

    Atom lineAt(uint8_t pick) { return m_kept.count ? m_kept.lines[pick % m_kept.count] : kNullObjectAtom; }

    void lineOp()
    {
        const uint8_t op = m_in.byte();
        const uint8_t a = m_in.byte();
        const uint8_t b = m_in.byte();
        const double width = (int8_t(b) * 4.0);
        const Atom forceFit = op & 0x80 ? kTrueAtom : kFalseAtom;
        attempt([&] {
            switch (op % 9) {
            case 0:
            case 1: {
                const Atom previous
                    = op % 9 == 0 && m_kept.count ? m_kept.lines[m_kept.count - 1] : lineAt(a);
                keep(call(m_block, "createTextLine", { previous, number(width), number(a % 100), forceFit }));
                break;
            }
            case 2:
                keep(call(m_block, "recreateTextLine",
                    { lineAt(a), a & 1 ? lineAt(a >> 1) : kNullObjectAtom, number(width), number(0),
                        forceFit }));
                break;
            case 3:
                call(m_block, "releaseLines", { lineAt(a), lineAt(b) });
                break;
            case 4: {
                static const char* const kValidities[] = { "valid", "possiblyInvalid", "invalid", "static" };
                set(lineAt(a), "validity", name(kValidities[b & 3]));
                break;
            }
            case 5: {
                const Atom content = get(m_block, "content");
                const std::u16string text(size_t(b % 16), char16_t(u'a' + a % 26));
                String* value = m_core->newStringUTF16(text.data(), int32_t(text.size()));
                if (!atomIsNull(content) && atomIsObject(content))
                    call(content, "replaceText", { number(0), number(a % 8), value->toAtom() });
                break;
            }
            case 6:
                call(m_block, "releaseLineCreationData", {});
                break;
            case 7:
                call(m_block, "getTextLineAtCharIndex", { number(a) });
                probeMirror(lineAt(b), a, b);
                break;
            default: {
                static const char* const kFinds[] = { "findNextAtomBoundary", "findPreviousAtomBoundary",
                    "findNextWordBoundary", "findPreviousWordBoundary" };
                call(m_block, kFinds[b & 3], { number(a) });
                break;
            }
            }
        });
    }

    void keep(Atom line)
    {
        if (atomIsObject(line) && !atomIsNull(line) && m_kept.count < kMaxLines)
            m_kept.lines[m_kept.count++] = line;
    }

    // Neighbours point back, every linked line has this block, and the
    // chain ends where the block says.
    void checkChain()
    {
        auto* block = atomPointer<TextBlockObject>(m_block);
        TextLineObject* previous = nullptr;
        size_t walked = 0;
        for (TextLineObject* line = block->getFirstLine(); line; line = line->getNextLine()) {
            if (line->getPreviousLine() != previous || line->getTextBlock() != block || ++walked > 4096)
                __builtin_trap();
            previous = line;
        }
        if (previous != block->getLastLine())
            __builtin_trap();
    }

    PlayerToplevel* m_top;
    TvmCore* m_core;
    Reader& m_in;
    const char* m_breakOpportunity = "auto";
    ScriptObject* m_origin = nullptr;
    // What the program keeps between its steps, in a root of its own.
    struct Kept {
        Atom block = kNullObjectAtom;
        Atom mirror = kNullObjectAtom;
        Atom lines[kMaxLines] = {};
        size_t count = 0;
    } m_kept;
    VHgc::GCRoot m_root;
    Atom& m_block = m_kept.block;
    Atom& m_mirror = m_kept.mirror;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    // The layout context's fonts live in the runtime's own heap, which the
    // leak checker does not scan: they go before it looks.
    std::atexit(TextLayoutContext::destroy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = *g_host;
    Reader in(data, size);
    {
        // The objects of one input live on this frame's roots only.
        Program program(host.gc.get(), host.kept.toplevel, in);
        program.run();
    }
    // Blocks own their paragraphs in system memory their objects free
    // when collected: collect now, so that the leak checker sees nothing.
    host.gc->collect(false, true);
    return 0;
}
