// render/software/drawing/tests/ShaderJobTest.cpp: the shader API's
// natives and shader jobs, run by the player's worker pool over hand-built
// programs that an installed compile step answers.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/ShaderEvent.h"
#include "platform/ios/ProcessorCount.h"
#include "player/display/DisplayList.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/drawing/ShaderJobManager.h"
#include "render/software/drawing/ShaderObjects.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "render/software/drawing/tests/MemorySurfaces.h"
#include "render/software/drawing/tests/ShaderProgramKit.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using shaderkit::advance;
using shaderkit::op;
using shaderkit::write;

// Each pixel's own coordinates: red = x, green = y (in 1/255 for 8-bit
// outputs, plain for floats), opaque.
std::shared_ptr<const ShaderCode> coordinateProgram(bool bytes, int32_t channels)
{
    // The program declares n registers of its own, so operands at n + 121 and above lie outside
    // them and are read without ever being written. They are derived from n and move with it when
    // the register count changes.
    const int32_t n = 8, inverse255 = n + 121, one = n + 124, minusOne = n + 125, half = n + 126;
    auto code = std::make_shared<ShaderCode>();
    // Coordinates arrive at pixel centres, so 0.5 is taken off first. Pixel (3, 2) reads 3.5 and
    // 2.5, becomes 3 and 2, and is then scaled to 3/255 and 2/255 for a byte target, which stores
    // the bytes 3 and 2. Float targets multiply by one and keep 3.0 and 2.0.
    code->instructions = shaderkit::program(n,
        {
            shaderInstruction(kShaderCoordX, 0, 0, 0, 0, 0, 0, 0),
            shaderInstruction(kShaderCoordY, 1, 0, 0, 0, 0, 0, 0),
            op(kShaderMul, 4, half, minusOne), // -0.5
            op(kShaderAdd, 0, 4, 0),
            op(kShaderAdd, 1, 4, 1),
            op(kShaderMul, 0, bytes ? inverse255 : one, 0),
            op(kShaderMul, 1, bytes ? inverse255 : one, 1),
            op(kShaderMove, 2, 5), // never written: 0
            op(kShaderMove, 3, one),
            write(0, 15),
            advance(),
        },
        channels);
    return code;
}

// Red = the number of groups its run has done so far (a register that only
// the run's start clears), green = y: a pixel shows where its run began
// and how many lanes each of the run's groups took.
std::shared_ptr<const ShaderCode> groupCountingProgram()
{
    const int32_t n = 8, inverse255 = n + 121, minusOne = n + 125, half = n + 126;
    auto code = std::make_shared<ShaderCode>();
    // Register 0 gains 1/255 per group and is never reset by the body, so the third group of a run
    // writes red 3. The count depends on the constant taking effect at the run's start and not
    // again for each group.
    code->instructions = shaderkit::program(n,
        {
            shaderkit::constant(0, 0.0f),
            op(kShaderAdd, 0, inverse255, 0),
            shaderInstruction(kShaderCoordY, 1, 0, 0, 0, 0, 0, 0),
            op(kShaderMul, 4, half, minusOne), // -0.5
            op(kShaderAdd, 1, 4, 1),
            op(kShaderMul, 1, inverse255, 1),
            write(0, kShaderRed | kShaderGreen),
            advance(),
        });
    return code;
}

// What compile answers during one test. A test swaps bytes to choose the program, sets none to get
// no program at all, and reads calls to see whether compiling was reached.
struct Compiler {
    int calls = 0;
    std::shared_ptr<const ShaderCode> bytes = coordinateProgram(true, 4);
    std::shared_ptr<const ShaderCode> floats = coordinateProgram(false, 2);
    bool none = false;
};
// The compile step is a plain function with no context argument, so it finds the running test's
// answers here. The fixture sets this before installing compile and clears it after removing it.
Compiler* g_compiler = nullptr;

// Hands back the prepared program whatever shader or precision it is asked for, and checks on each
// call that the request came from a job. It dereferences g_compiler, so it may run only while a
// fixture is alive.
std::shared_ptr<const ShaderCode> compile(ShaderDataObject*, int32_t use, uint8_t)
{
    ++g_compiler->calls;
    EXPECT_EQ(use, kShaderUseJob);
    return g_compiler->none ? nullptr : g_compiler->bytes;
}

// Gives each test a player with in-memory surfaces, the compile step above and a processor count
// of four, which the band arithmetic in the tests relies on.
class ShaderJobTest : public EventsFixture {
protected:
    ShaderJobTest()
    {
        player()->mainDisplayList()->view().setClient(std::make_unique<MemorySurfaces>());
        g_compiler = &compiler;
        setShaderCompiler(compile);
        setProcessorCountForTesting(4);
    }
    // The hooks are process-wide while compiler dies with the fixture, so they are taken back
    // here, before the members are destroyed. Otherwise the next test would start with a pointer
    // to a dead object.
    ~ShaderJobTest() override
    {
        setShaderCompiler(nullptr);
        setProcessorCountForTesting(0);
        g_compiler = nullptr;
    }

    // Constructs a platform class as script would: argv[0] is the class itself and the count
    // passed to construct covers just the arguments after it. The dynamic_cast yields null if the
    // class makes an object of another type than T.
    template <class T = ScriptObject> T* make(int32_t number, std::initializer_list<Atom> args = {})
    {
        ClassClosure* type = platformClass(number);
        std::vector<Atom> argv { type->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        return hold(
            dynamic_cast<T*>(atomPointer<ScriptObject>(type->construct(int32_t(args.size()), argv.data()))));
    }
    ByteArrayObject* byteArray()
    {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // The single byte written is no program; it merely gives the shader some code, since a shader
    // built without any fails to start with error 2171. The pixels come from what compile returns.
    ShaderObject* codedShader()
    {
        ByteArrayObject* code = byteArray();
        code->writeBoolean(true);
        return make<ShaderObject>(classes::Shader, { code->toAtom() });
    }
    // A null shader is passed on as the null atom so that start can be tested against it. Bitmap
    // targets leave w and h at 0, while buffer targets have no size of their own and need both.
    ShaderJobObject* job(ScriptObject* shader, Atom target, int32_t w = 0, int32_t h = 0)
    {
        return make<ShaderJobObject>(classes::ShaderJob,
            { shader ? shader->toAtom() : kNullObjectAtom, target, intToAtom(w), intToAtom(h) });
    }
    // The bitmap is created transparent so the fill's alpha counts, and the fill goes through
    // uintToAtom because values such as 0xFF112233 do not fit a signed 32-bit integer.
    BitmapDataObject* bitmap(int32_t w, int32_t h, uint32_t fill)
    {
        return make<BitmapDataObject>(
            classes::BitmapData, { intToAtom(w), intToAtom(h), kTrueAtom, core()->uintToAtom(fill) });
    }
    // The vector starts with length 0, so any length seen after a job was set by that job.
    DoubleVectorObject* numbers()
    {
        auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
        return hold(static_cast<DoubleVectorObject*>(
            vectors->newTypedVector(toplevel->getBuiltinClass(builtinlib::classes::Number), 0)));
    }
    // The error id a call raised (0 for none), its message in message.
    template <typename F> int32_t raised(F f)
    {
        // Cleared first, so that text left by an earlier failure cannot satisfy a later search of
        // the message.
        message.clear();
        try {
            f();
        } catch (const ScriptException& e) {
            message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }
    // Counts "complete" events on job, keeping their targets.
    void countEvents(ShaderJobObject* job)
    {
        // The listener captures the fixture and raises its counter, so one count covers all the
        // jobs a test registers.
        job->addEventListener(
            str("complete"), hold(listener([this](EventObject*) { ++events; })), false, 0, false);
    }
    // Runs the player's network step until every job has completed.
    void pumpUntilIdle(ShaderJobObject* last)
    {
        // A failed ASSERT leaves just this helper and the calling test carries on, so callers
        // still check their own results afterwards.
        auto* pool = static_cast<ShaderJobManager*>(player()->shaderJobs());
        ASSERT_NE(pool, nullptr);
        // The deadline turns a job that never finishes into a failed test instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pool->queuedJobs() != 0 && std::chrono::steady_clock::now() < deadline) {
            player()->pumpNetwork(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(pool->queuedJobs(), 0u);
        EXPECT_EQ(last->getProgress(), 1.0);
    }
    uint32_t pixel(BitmapDataObject* b, int32_t x, int32_t y) { return b->bitmapCore()->getPixel32(x, y); }
    // Expects what coordinateProgram writes: pixel (5, 4) must be 0xFF050400. It stops at the
    // first mismatch, and each coordinate must stay below 256 to fit its byte.
    void expectCoordinates(BitmapDataObject* b, int32_t w, int32_t h)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(pixel(b, x, y), 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8)
                    << x << "," << y;
    }

    Compiler compiler;
    std::string message;
    int events = 0;
};

TEST_F(ShaderJobTest, PrecisionHintTakesOnlyTheInternedWords)
{
    ShaderObject* shader = codedShader();
    EXPECT_EQ(text(shader->getPrecisionHint()->toAtom()), "full");
    shader->setPrecisionHint(str("fast"));
    EXPECT_EQ(text(shader->getPrecisionHint()->toAtom()), "fast");
    EXPECT_EQ(shader->precision(), 1);
    // Joined at run time, this string has the same letters as "full" but is a different object.
    // Its refusal shows that the setter goes by identity with the interned word and not by
    // content.
    String* builtFull = core()->newStringLatin1("fu");
    builtFull = core()->concatStrings(builtFull, core()->newStringLatin1("ll"));
    // Each refusal must also leave the precision at 1, the value "fast" gave it, so a failed call
    // changes nothing.
    for (String* refused : { str("FAST"), builtFull, static_cast<String*>(nullptr) }) {
        EXPECT_EQ(raised([&] { shader->setPrecisionHint(refused); }), 2004);
        EXPECT_EQ(shader->precision(), 1);
    }
    shader->setPrecisionHint(str("full"));
    EXPECT_EQ(shader->precision(), 0);
}

TEST_F(ShaderJobTest, ShaderInputTakesImagesAndNumberBuffers)
{
    auto* input = make<ShaderInputObject>(classes::ShaderInput);
    EXPECT_EQ(input->getInput(), kNullObjectAtom);
    for (Atom accepted : { bitmap(2, 2, 0)->toAtom(), byteArray()->toAtom(), numbers()->toAtom() }) {
        input->setInput(accepted);
        EXPECT_EQ(input->getInput(), accepted);
    }
    // The shader is a genuine platform object of an unsuitable type, so being an object is not
    // enough to be accepted.
    for (Atom refused : { kNullObjectAtom, str("pixels")->toAtom(), codedShader()->toAtom() })
        EXPECT_EQ(raised([&] { input->setInput(refused); }), 2004);
    input->setWidth(7);
    EXPECT_EQ(input->getWidth(), 7);
}

TEST_F(ShaderJobTest, StartChecksComeInOrder)
{
    ShaderObject* empty = make<ShaderObject>(classes::Shader);
    ShaderObject* coded = codedShader();
    const Atom image = bitmap(4, 4, 0)->toAtom();
    struct Case {
        const char* what;
        ShaderJobObject* job;
        int32_t error;
        const char* named;
    };
    // With no program to return, the last case gets past the shader and target checks and fails on
    // compiling, while the earlier cases must fail with their own errors first.
    compiler.none = true;
    const Case cases[] = {
        { "no shader", job(nullptr, image), 2007, "shader" },
        { "shader without data", job(empty, image), 2171, nullptr },
        { "no target", job(coded, kNullObjectAtom, 4, 4), 2007, "target" },
        { "target of another type", job(coded, str("x")->toAtom(), 4, 4), 2004, nullptr },
        { "no program", job(coded, image), 2004, nullptr },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raised([&] { c.job->start(false); }), c.error) << c.what;
        if (c.named) {
            EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        }
    }
    // A job whose start failed was never started: the same check again.
    EXPECT_EQ(raised([&] { cases[4].job->start(false); }), 2004);
    // A buffer target of width 0 is refused before anything is compiled.
    compiler.none = false;
    // The "no program" starts above have already counted, so the counter is reset before checking
    // that a zero width never reaches compile.
    compiler.calls = 0;
    EXPECT_EQ(raised([&] { job(coded, byteArray()->toAtom(), 0, 3)->start(false); }), 2004);
    EXPECT_EQ(compiler.calls, 0);
    // Sizes past 8191 are out of memory.
    EXPECT_EQ(raised([&] { job(coded, byteArray()->toAtom(), 8192, 1)->start(false); }), 1000);
    EXPECT_EQ(raised([&] { job(coded, numbers()->toAtom(), 1, 8192)->start(false); }), 1000);
    // Once started, always started.
    ShaderJobObject* done = job(coded, bitmap(2, 2, 0)->toAtom());
    // This start waits for the job to finish, so the second start is refused even though nothing
    // is running any more.
    done->start(true);
    EXPECT_EQ(raised([&] { done->start(false); }), 2172);
}

TEST_F(ShaderJobTest, WaitingFillsTheTargetWithoutAnEvent)
{
    // Width 6 on 4 workers: each band runs four lanes, then two.
    ShaderJobObject* j = job(codedShader(), bitmap(6, 5, 0x80808080)->toAtom());
    auto* target = static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(j->getTarget()));
    countEvents(j);
    // Progress is NaN before the start and exactly 1.0 once the job is done.
    EXPECT_TRUE(std::isnan(j->getProgress()));
    j->start(true);
    // The bitmap began as 0x80808080, a value no expected pixel has, so a pixel left unwritten by
    // any band or lane would show.
    expectCoordinates(target, 6, 5);
    EXPECT_EQ(j->getProgress(), 1.0);
    // One network step gives a wrongly queued event its chance to arrive before the counter is
    // checked.
    player()->pumpNetwork(false);
    EXPECT_EQ(events, 0);
    auto* pool = static_cast<ShaderJobManager*>(player()->shaderJobs());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->workerCount(), 4);
    // One bit per worker: four workers make 0xF.
    EXPECT_EQ(pool->allWorkers(), 0xFu);
}

TEST_F(ShaderJobTest, BandsAndLaneSplitsShowInWhereRunsBegin)
{
    compiler.bytes = groupCountingProgram();
    struct Case {
        const char* name;
        int32_t width, height;
    };
    const Case cases[] = {
        // 4 + 2 lanes a row: one group of four, then a run of two lanes.
        { "jobWidth 6", 6, 5 },
        // Rows 0, 1 and 2 each begin a band (the first band is empty).
        { "3 rows", 9, 3 },
        // Two rows a band: a band's second row goes on counting.
        { "8 rows", 7, 8 },
    };
    const int32_t workers = 4;
    for (const Case& c : cases) {
        BitmapDataObject* image = bitmap(c.width, c.height, 0);
        job(codedShader(), image->toAtom())->start(true);
        // Columns below this are run four lanes at a time; the remaining one to three form a run
        // of their own. Width 9 gives 8, leaving one column, and width 7 gives 4, leaving three.
        const int32_t whole = c.width / 4 * 4;
        for (int32_t y = 0; y < c.height; ++y) {
            // Band b covers rows height * b / 4 up to height * (b + 1) / 4, rounded down. Height 3
            // gives the limits 0, 0, 1, 2, 3, so row 0 skips the empty band 0 and lands in band 1.
            // Height 5 gives 0, 1, 2, 3, 5, so the last band has two rows.
            int32_t band = 0;
            while (c.height * (band + 1) / workers <= y)
                ++band;
            const int32_t row = y - c.height * band / workers;
            for (int32_t x = 0; x < c.width; ++x) {
                // Each run keeps its own count through its band's rows. In the 7 x 8 case row 3 is
                // the second row of band 1, so its columns 0 to 3 show 2, and so do columns 4 to
                // 6, whose run takes one group a row. At width 9, column 5 of a band's first row
                // is in the second group and shows 2, while column 8 shows 1.
                const int32_t groups = x < whole ? row * (whole / 4) + x / 4 + 1 : row + 1;
                EXPECT_EQ(pixel(image, x, y), 0xFF000000u | uint32_t(groups) << 16 | uint32_t(y) << 8)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ShaderJobTest, JobsCompleteInQueueOrderWithTheirEvents)
{
    ShaderObject* shader = codedShader();
    // Three rows on four workers: one band is empty and only marks the job.
    ShaderJobObject* first = job(shader, bitmap(9, 3, 0)->toAtom());
    ShaderJobObject* second = job(shader, bitmap(4, 7, 0)->toAtom());
    std::string order;
    // Each listener keeps its own name but shares order, which therefore has to outlive the
    // pumping below.
    for (auto [j, name] : { std::pair { first, "first;" }, std::pair { second, "second;" } })
        j->addEventListener(str("complete"), hold(listener([&order, name](EventObject* e) {
            order += name;
            // The event must carry the job's bitmap, read through the same getter that script
            // would use.
            EXPECT_NE(atomPointer<ScriptObject>(callByDispatchId(
                          e->toplevel(), e, platformlib::ShaderEventDispatch::bitmapData_get)),
                nullptr);
        })),
            false, 0, false);
    // Neither start waits, so the second job is queued behind the first and the order of their
    // events can be observed.
    first->start(false);
    second->start(false);
    pumpUntilIdle(second);
    EXPECT_EQ(order, "first;second;");
    expectCoordinates(static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(first->getTarget())), 9, 3);
    expectCoordinates(static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(second->getTarget())), 4, 7);
}

TEST_F(ShaderJobTest, CancelGivesNoEventAndKeepsTheTarget)
{
    BitmapDataObject* image = bitmap(8, 8, 0xFF112233);
    ShaderJobObject* j = job(codedShader(), image->toAtom());
    countEvents(j);
    // Cancelling before the start makes the outcome certain, with no race against the workers. The
    // start is still accepted, and the job drains from the queue and reports full progress without
    // touching a pixel.
    j->cancel();
    j->start(false);
    pumpUntilIdle(j);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(j->getProgress(), 1.0);
    EXPECT_EQ(pixel(image, 3, 3), 0xFF112233u);
}

TEST_F(ShaderJobTest, BufferTargetsGetChannelFloatsPerPixel)
{
    // compile returns just the bytes member, so the two-channel float program has to be put there.
    compiler.bytes = compiler.floats;
    const int32_t w = 5, h = 3, channels = 2;
    for (bool bigEndian : { false, true }) {
        ByteArrayObject* bytes = byteArray();
        // The job must write floats in the byte order the target has at that time; reading back
        // with the same setting would give wrong numbers if it used a fixed order.
        bytes->setEndian(str(bigEndian ? "bigEndian" : "littleEndian"));
        job(codedShader(), bytes->toAtom(), w, h)->start(true);
        // 3 rows of 5 pixels with 2 floats of 4 bytes each make 120 bytes.
        ASSERT_EQ(bytes->getLength(), uint32_t(h * channels * w * 4)) << bigEndian;
        // Reading has to begin at the first float, wherever the job left the position.
        bytes->setPosition(0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                EXPECT_EQ(bytes->readFloat(), float(x)) << bigEndian << " " << x << "," << y;
                EXPECT_EQ(bytes->readFloat(), float(y)) << bigEndian << " " << x << "," << y;
            }
    }
    DoubleVectorObject* values = numbers();
    ShaderJobObject* j = job(codedShader(), values->toAtom(), w, h);
    countEvents(j);
    j->start(false);
    pumpUntilIdle(j);
    EXPECT_EQ(events, 1);
    ASSERT_EQ(values->getLength(), uint32_t(h * channels * w));
    // Values are interleaved by pixel, row after row: (3, 2) is pixel 2 * 5 + 3 = 13, so its x is
    // at index 26 and its y at 27.
    EXPECT_EQ(core()->atomToNumber(values->getUintProperty(2 * (w * 2 + 3))), 3.0); // x of (3, 2)
    EXPECT_EQ(core()->atomToNumber(values->getUintProperty(2 * (w * 2 + 3) + 1)), 2.0); // y of (3, 2)
}

TEST_F(ShaderJobTest, WorkersFollowTheProcessorCount)
{
    struct Case {
        int processors;
        int32_t workers;
        uint32_t mask;
    } cases[] = { { 1, 1, 1 }, { 32, 16, 0xFFFF } };
    for (const Case& c : cases) {
        setProcessorCountForTesting(c.processors);
        // A separate manager is built for each case, after the count is set, so the player's own
        // pool plays no part here.
        ShaderJobManager pool(player());
        EXPECT_EQ(pool.workerCount(), c.workers);
        EXPECT_EQ(pool.allWorkers(), c.mask);
    }
    // Set before the player's first job starts, so that its pool runs on a single thread, which
    // must then fill the whole bitmap alone.
    setProcessorCountForTesting(1);
    ShaderJobObject* j = job(codedShader(), bitmap(3, 2, 0)->toAtom());
    j->start(true);
    auto* pool = static_cast<ShaderJobManager*>(player()->shaderJobs());
    EXPECT_EQ(pool->startedThreads(), 1);
    expectCoordinates(static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(j->getTarget())), 3, 2);
}

} // namespace
} // namespace tvmplus::player_vm_test
