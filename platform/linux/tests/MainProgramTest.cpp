// The main program end to end: its options, its refusal of missing and
// broken movies and descriptors, a headless run that writes one PNG per
// frame of the demo movie the build makes, and the render modes the
// application descriptor selects, frame for frame against software.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The main program unless given another.
ProgramRun runProgram(const std::string& arguments, const char* program = VH_PARLOUR)
{
    return runProgramAt(program, arguments);
}

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-parlour-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string m_dir;
};

TEST_F(MainProgramTest, HelpNamesEveryOption)
{
    const ProgramRun run = runProgram("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : { "--window", "--frames", "--out", "--default", "--defaults", "--input",
             "--descriptor", "--repaint-whole", "--whole-out", "--whole-frames", "--png-frames",
             "--background-time", "--help" })
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
    // Where the descriptor comes from.
    EXPECT_NE(run.output.find("application.xml beside"), std::string::npos) << run.output;
    // What the device's screen changes, and what it leaves for the game.
    EXPECT_NE(run.output.find("game's stage keeps its own 1136x640"), std::string::npos) << run.output;
}

// A run that writes no frame makes no folder for frames and says so.
TEST_F(MainProgramTest, NoFramesWrittenMakeNoFolder)
{
    const ProgramRun run = runProgram("--frames 2 --png-every 0 --out " + m_dir + "/frames --whole-out "
        + m_dir + "/whole " + VH_SCRIPT_MOVIE);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("parlour: 2 frames of 200x150 played; no frames were written\n"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/frames"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/whole"));
}

TEST_F(MainProgramTest, MissingOrBrokenMoviesGetOneLineAndFail)
{
    std::ofstream(m_dir + "/broken.qmv") << "QMVx this is no movie";
    std::ofstream(m_dir + "/empty.qmv");
    std::ofstream(m_dir + "/bad-input.txt") << "2 tap 10 10\n3 poke 1 1\n";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        { "missing", m_dir + "/nothing-here.qmv --out " + m_dir + "/a", 1 },
        { "broken", m_dir + "/broken.qmv --out " + m_dir + "/b", 1 },
        { "empty", m_dir + "/empty.qmv --out " + m_dir + "/c", 1 },
        { "a folder", m_dir + " --out " + m_dir + "/d", 1 },
        { "unknown option", "--fast", 2 },
        { "bad frame count", "--frames 0", 2 },
        { "frame count without a number", "--frames", 2 },
        { "a user default without a value", "--default VXPIsAccelerometerMuted", 2 },
        { "user defaults from a missing file", "--defaults " + m_dir + "/no-defaults", 2 },
        // On a movie of no bundle and no script: the game's bundle first
        // reports the extensions it registers.
        { "scripted input with a bad line",
            "--input " + m_dir + "/bad-input.txt --out " + m_dir + "/e " + VH_TWO_FRAMES_MOVIE, 1 },
        { "scripted input from a missing file",
            "--input " + m_dir + "/no-input --out " + m_dir + "/f " + VH_TWO_FRAMES_MOVIE, 1 },
        { "frame ranges from 0", "--png-frames 0-4", 2 },
        { "a frame range without its last", "--png-frames 5-", 2 },
        { "a backwards frame range", "--png-frames 9-2", 2 },
        { "a range's step of 0", "--whole-frames 1-9/0", 2 },
        { "an empty range", "--whole-frames 1,,2", 2 },
        { "a background task of no time", "--background-time 0", 2 },
        { "a background task's time without a number", "--background-time soon", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        ASSERT_FALSE(run.output.empty());
        if (c.status == 1) {
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
        }
        EXPECT_EQ(run.output.rfind("parlour: ", 0), 0u) << run.output;
    }
}

TEST_F(MainProgramTest, AHeadlessRunWritesOnePngPerFrame)
{
    std::ofstream(m_dir + "/defaults") << "# the device's settings\nVXPIsDeviceRotationMuted=YES\n";
    const ProgramRun run = runProgram("--frames 3 --default VXPIsAccelerometerMuted=YES --defaults " + m_dir
        + "/defaults --out " + m_dir + "/frames " + VH_DEMO_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int i = 1; i <= 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frames/frame-%04d.png", i);
        PngImage image;
        ASSERT_TRUE(readPng(m_dir + name, image)) << name;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        // The demo's stage colour, its cone and its scoop.
        const auto rgb = [&image](int32_t x, int32_t y) {
            const uint8_t* p = &image.pixels[(size_t(y) * 320 + size_t(x)) * size_t(image.channels)];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        EXPECT_EQ(rgb(5, 5), 0xF6D8E3u) << name;
        EXPECT_EQ(rgb(160, 150), 0xD9A05Bu) << name;
        EXPECT_EQ(rgb(160, 100), 0xF2779Au) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/frames/frame-0004.png"));
}

// Only the frames named are written, and of those only the frames named
// painted whole beside the run; the frames nobody reads are not drawn onto
// the screen, and the frames written are those a run writing every frame
// writes, byte for byte.
TEST_F(MainProgramTest, OnlyTheFramesNamedAreWrittenAndPaintedWholeAsARunWritingEveryFrame)
{
    const ProgramRun every = runProgram("--frames 12 --out " + m_dir + "/every " + VH_DEMO_MOVIE);
    ASSERT_EQ(every.status, 0) << every.output;
    const ProgramRun named = runProgram("--frames 12 --png-every 3 --png-frames 2-6/2,9-9 --out " + m_dir
        + "/named --whole-out " + m_dir + "/whole --whole-frames 4-9/5,2-2 " + VH_DEMO_MOVIE);
    ASSERT_EQ(named.status, 0) << named.output;
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", i);
        const bool written = i == 2 || i == 4 || i == 6 || i == 9;
        ASSERT_EQ(std::filesystem::exists(m_dir + "/named" + name), written);
        EXPECT_EQ(std::filesystem::exists(m_dir + "/whole" + name), i == 2 || i == 4 || i == 9);
        if (written) {
            EXPECT_EQ(readAll(m_dir + "/named" + name), readAll(m_dir + "/every" + name));
        }
    }
}

// The main program on the timeline's own movies as it paints (the dirty
// rectangles), with each frame also painted whole beside the run
// (--whole-out), and once more with --repaint-whole: every frame the same
// in all three, the removed square gone, the sprite's square at the place
// of its frame, and the bitmaps of tag 85 and of PlaceObject3's image flag
// shown; a library bitmap linked to a script class, drawn into a
// BitmapData; and one the timeline places by its class's name and removes.
TEST_F(MainProgramTest, TimelineMoviesPaintAsTheirWholeRepaintRuns)
{
    const struct {
        const char* name;
        const char* movie;
        std::vector<std::array<uint32_t, 4>> probes; // frame, x, y, colour
    } cases[] = {
        { "removals", VH_REMOVALS_MOVIE,
            { { 1, 15, 15, 0xFF8800 }, { 2, 15, 15, 0x336699 }, { 2, 55, 85, 0x8822CC },
                { 3, 105, 45, 0xFF8800 }, { 4, 105, 45, 0x336699 } } },
        { "timeline bitmaps", VH_TIMELINE_BITMAPS_MOVIE,
            { { 1, 0, 0, 0xFF0000 }, { 1, 78, 38, 0xFFFF00 }, { 1, 21, 81, 0xFF0000 },
                { 2, 21, 81, 0x336699 }, { 6, 3, 3, 0xFFFF00 } } },
        // A library bitmap's linked class shows its four quarters; the
        // canvas it is drawn into each frame shows it a step further right.
        { "linked bitmaps", VH_LINKED_BITMAPS_MOVIE,
            { { 1, 11, 11, 0xC02040 }, { 1, 15, 11, 0x20A060 }, { 1, 11, 15, 0x2040C0 },
                { 1, 15, 15, 0xE0C020 }, { 6, 11, 43, 0xC02040 }, { 6, 63, 47, 0xE0C020 },
                { 6, 89, 59, 0x404040 } } },
        // Placed by its class's name on frame 2, its quarters 8 pixels
        // each; removed on frame 4.
        { "bitmaps by class name", VH_CLASS_BITMAPS_MOVIE,
            { { 1, 21, 11, 0xF0E8D8 }, { 2, 21, 11, 0xC02040 }, { 2, 29, 11, 0x20A060 },
                { 2, 21, 19, 0x2040C0 }, { 3, 35, 25, 0xE0C020 }, { 4, 29, 19, 0xF0E8D8 },
                { 4, 35, 25, 0xF0E8D8 } } },
    };
    constexpr int kFrames = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dirty = m_dir + "/" + c.name + "-dirty", beside = m_dir + "/" + c.name + "-beside",
                          whole = m_dir + "/" + c.name + "-whole";
        const ProgramRun a = runProgram("--frames " + std::to_string(kFrames) + " --out '" + dirty
            + "' --whole-out '" + beside + "' " + c.movie);
        ASSERT_EQ(a.status, 0) << a.output;
        const ProgramRun b = runProgram(
            "--repaint-whole --frames " + std::to_string(kFrames) + " --out '" + whole + "' " + c.movie);
        ASSERT_EQ(b.status, 0) << b.output;
        for (int i = 1; i <= kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04d.png", i);
            PngImage painted, besides, repainted;
            ASSERT_TRUE(readPng(dirty + name, painted)) << name;
            ASSERT_TRUE(readPng(beside + name, besides)) << name;
            ASSERT_TRUE(readPng(whole + name, repainted)) << name;
            EXPECT_TRUE(painted.pixels == besides.pixels) << name << " differs from its whole repaint";
            EXPECT_TRUE(besides.pixels == repainted.pixels) << name << " differs from the whole run's";
            for (const auto& [frame, x, y, colour] : c.probes) {
                if (int(frame) != i)
                    continue;
                const uint8_t* p = &painted.pixels[(size_t(y) * size_t(painted.width) + size_t(x))
                    * size_t(painted.channels)];
                EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], colour)
                    << name << " at " << x << "," << y;
            }
        }
    }
}

// The game's road through the main program, which carries the test script
// among its content libraries: a writer movie whose script selects touch points and listens
// for "touchBegin" hears a scripted tap as touch and mouse events, and two
// fingers as two ids, the first primary; the fingers are numbered from 0
// and every new one takes the next number.
TEST_F(MainProgramTest, AMovieScriptHearsTheScriptedInput)
{
    std::ofstream(m_dir + "/input.txt") << "2 tap 20 30\n"
                                           "3 down 50 50 finger 0\n"
                                           "3 down 150 50 finger 1\n"
                                           "4 up 150 50 finger 1\n"
                                           "4 up 50 50 finger 0\n";
    const ProgramRun run = runProgram(
        "--frames 4 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_SCRIPT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : { "HostMain constructed\n", "inputMode touchPoint\n", "mouseDown 20 30\n",
             "touchBegin 0 true 20 30\n", "touchTap 0 true 20 30\n", "touchBegin 1 true 50 50\n",
             "touchBegin 2 false 150 50\n", "touchEnd 2 false 150 50\n", "touchEnd 1 true 50 50\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
}

// A name typed into a movie's entry by scripted input ("Vidur Vediru" on
// frame 5, Return on frame 8, ten frames, the screen PNGs in screen/):
// the trace has the focus, then made (the entry's own line), a change a
// character, Enter down and up, and the keyboard's going with the text.
void expectNameTyped(const std::string& dir, const char* movie, const char* made)
{
    std::ofstream(dir + "/input.txt") << "5 text Vidur Vediru\n"
                                         "8 key Return\n";
    const ProgramRun run = runProgram("--frames 10 --input " + dir + "/input.txt --out " + dir
        + "/frames --screen-png " + dir + "/screen " + movie);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : { "focusIn\n", made, "change\n", "keyDown 13\n", "keyUp 13\n",
             "softKeyboardDeactivate userTriggered Vidur Vediru\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
    size_t changes = 0;
    for (size_t found = run.output.find("change\n"); found != std::string::npos;
         found = run.output.find("change\n", found + 1))
        ++changes;
    EXPECT_EQ(changes, std::string("Vidur Vediru").size());
}

// A StageText name entry: the display object that holds the focus for it
// is not the stage's focus; the text shows in the screen PNG in the entry's
// viewport, over the stage, and never in the stage's own frames.
TEST_F(MainProgramTest, ScriptedTypingFillsAStageText)
{
    expectNameTyped(m_dir, VH_NAME_ENTRY_MOVIE, "focus null\nHostNameEntry constructed\n");
    // The viewport is (20, 40) 160 x 30 stage pixels; the stage is blue.
    const std::string screen = m_dir + "/screen/screen-";
    EXPECT_EQ(darkPixelsInFile(screen + "0004.png", 0, 0, 200, 150), 0) << "nothing typed yet";
    EXPECT_GT(darkPixelsInFile(screen + "0010.png", 20, 40, 160, 30), 100)
        << "the typed name in the viewport";
    EXPECT_EQ(darkPixelsInFile(screen + "0010.png", 0, 0, 200, 40)
            + darkPixelsInFile(screen + "0010.png", 0, 70, 200, 80),
        0);
    EXPECT_EQ(darkPixelsIn(m_dir + "/frames", 10, 0, 0, 200, 150), 0) << "the stage draws no editor";
}

// A classic input field given the soft keyboard, typed into the same way:
// the device's editor takes the typing and shows it in the screen PNG
// while the field draws none; Return ends the editing, and the field shows
// its text on the stage.
TEST_F(MainProgramTest, ScriptedTypingFillsAClassicFieldThroughTheKeyboard)
{
    expectNameTyped(m_dir, VH_FIELD_ENTRY_MOVIE, "requestSoftKeyboard true\n");
    // The field lies at (20, 40), 160 x 30 stage pixels, on a white stage.
    const int32_t x = 20, y = 40, width = 160, height = 30;
    EXPECT_GT(darkPixelsInFile(m_dir + "/screen/screen-0007.png", x, y, width, height), 100)
        << "the editor shows the typed name";
    EXPECT_LT(darkPixelsIn(m_dir + "/frames", 7, x, y, width, height), 5) << "the field draws none meanwhile";
    EXPECT_GT(darkPixelsIn(m_dir + "/frames", 10, x, y, width, height), 100) << "the field's own text";
}

// A movie script's Loader in the main program: its PNG, decoded on load by
// the program's task runner, completes as a Bitmap and shows on the stage
// at the Loader's place, over the movie's background; every frame equals
// its whole repaint.
TEST_F(MainProgramTest, ALoadersImageDecodedOnLoadShowsOnTheStage)
{
    const ProgramRun run = runProgram("--frames 30" + wholeBeside(m_dir + "/whole") + " --out " + m_dir
        + "/frames " + std::string(VH_LOADER_MOVIE));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/frames", m_dir + "/whole", 30), "");
    EXPECT_NE(run.output.find("complete Bitmap 16 8 ff20c040 rooted\n"), std::string::npos) << run.output;
    PngImage image;
    ASSERT_TRUE(readPng(m_dir + "/frames/frame-0030.png", image));
    const auto rgb = [&image](int32_t x, int32_t y) {
        const uint8_t* p
            = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(rgb(5, 3), 0x20C040u);
    EXPECT_EQ(rgb(15, 7), 0x20C040u);
    EXPECT_EQ(rgb(40, 40), 0x336699u);
}

// Application content and what it loads from its folder run in the
// application sandbox, and its save lands under the application's URL
// ("app:/" and the movie's path), not a file URL.
TEST_F(MainProgramTest, TheRootAndAMovieItLoadsFromItsFolderAreApplicationContent)
{
    const std::string data = m_dir + "/data";
    const ProgramRun run
        = runProgram("--frames 40 --png-every 0 --data " + data + " " + std::string(VH_MOVIE_LOADER_MOVIE));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostMovieLoader sandboxType application\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostSandboxChild sandboxType application\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostMovieLoader flush flushed\n"), std::string::npos) << run.output;
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().filename() == "slot.sol")
            saves.push_back(std::filesystem::relative(entry.path(), data).string());
    ASSERT_EQ(saves.size(), 1u) << run.output;
    const std::string& save = saves[0];
    const size_t at = save.find("#SharedObjects/");
    ASSERT_NE(at, std::string::npos) << save;
    const std::string rest = save.substr(at + 15);
    ASSERT_GT(rest.size(), 9u) << save;
    EXPECT_EQ(rest[8], '/') << save;
    EXPECT_EQ(rest.substr(9), "app:/movie-loader.qmv/slot.sol") << save;
}

// Without --data the program keeps its documents in the user's data folder
// ($XDG_DATA_HOME/parlour): a save made on one run is there on the next.
// The movie's worker, started on the same movie, answers each run's count
// over a MessageChannel, with the application's folders its own binding's
// services name: the movie's, as the main binding's, and a storage folder
// of its own id; then it ends itself through the application object.
TEST_F(MainProgramTest, ASaveOfOneRunIsReadOnTheNextAndAWorkerAnswers)
{
    const std::string home = m_dir + "/home";
    const std::string arguments = "--frames 40 --png-every 0 " + std::string(VH_SAVES_MOVIE);
    const std::string folders
        = std::filesystem::path(VH_SAVES_MOVIE).lexically_normal().parent_path().string() + " keeps " + home
        + "/parlour/Library/Application Support/[Worker]/Local Store\n";
    const ProgramRun first = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("HostSave found undefined\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("HostSave flush flushed\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("HostSave answer run 1 in " + folders), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("HostSave worker terminated\n"), std::string::npos)
        << "the worker's application object's exit ended it\n"
        << first.output;
    bool saved = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/parlour/Documents"))
        saved = saved || entry.path().filename() == "progress.sol";
    EXPECT_TRUE(saved) << "the save lies in the user's data folder";

    const ProgramRun second = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("HostSave found 1\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("HostSave answer run 2 in " + folders), std::string::npos) << second.output;
}

// The bytes of a file, and a file of bytes.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A slot of one member (a = 1) is written whole by the first run, through
// the legacy shared-object entry, and read back by the next.
TEST_F(MainProgramTest, ASaveSlotOfOneMemberIsWrittenAndReadBack)
{
    const std::string home = m_dir + "/home";
    const std::string arguments = "--frames 2 --png-every 0 " + std::string(VH_SAVE_SLOT_MOVIE);
    const ProgramRun first = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("HostSaveSlot found undefined\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("HostSaveSlot flush flushed\n"), std::string::npos) << first.output;
    std::string slot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/parlour/Documents"))
        if (entry.path().filename() == "s1.sol")
            slot = entry.path().string();
    ASSERT_FALSE(slot.empty()) << first.output;
    const std::string expected = { 0x00, char(0xBF), 0x00, 0x00, 0x00, 0x17, 'T', 'C', 'S', 'O', 0x00, 0x04,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 's', '1', 0x00, 0x00, 0x00, 0x03, 0x03, 'a', 0x04, 0x01, 0x00 };
    EXPECT_EQ(bytesOf(slot), expected);

    const ProgramRun second = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("HostSaveSlot found 1\n"), std::string::npos) << second.output;
    EXPECT_EQ(bytesOf(slot), expected) << "an unchanged member writes nothing new";
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string descriptorFor(const char* renderMode, const char* depthAndStencil = nullptr)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n  <initialWindow>\n";
    if (renderMode)
        text += std::string("    <renderMode>") + renderMode + "</renderMode>\n";
    if (depthAndStencil)
        text += std::string("    <depthAndStencil>") + depthAndStencil + "</depthAndStencil>\n";
    return text + "  </initialWindow>\n</application>\n";
}

TEST_F(MainProgramTest, DescriptorsThatCannotBeReadGetOneLineAndFail)
{
    writeBytes(m_dir + "/png.xml", "\x89PNG\r\n\x1a\n");
    std::filesystem::create_directories(m_dir + "/beside");
    writeBytes(m_dir + "/beside/application.xml", "<application><initialWindow>");
    std::filesystem::copy_file(VH_TWO_FRAMES_MOVIE, m_dir + "/beside/two-frames.qmv");
    const struct {
        const char* name;
        std::string arguments;
        std::string message;
    } cases[] = {
        { "a missing file", "--descriptor " + m_dir + "/none.xml --out " + m_dir + "/a",
            "parlour: cannot read " + m_dir + "/none.xml: No such file or directory\n" },
        { "not XML", "--descriptor " + m_dir + "/png.xml --out " + m_dir + "/b",
            "parlour: " + m_dir + "/png.xml is not XML: text outside the root element\n" },
        { "beside the movie, not closed", "--out " + m_dir + "/c " + m_dir + "/beside/two-frames.qmv",
            "parlour: " + m_dir + "/beside/application.xml is not XML: <initialWindow> is not closed\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.message);
    }
}

// A movie cut before its first frame is complete, and one whose tag the
// player stops at: each one line, exit 1, and no frame written from then.
TEST_F(MainProgramTest, CutAndCorruptMoviesSayWhatIsWrong)
{
    const std::string movie = bytesOf(VH_TWO_FRAMES_MOVIE);
    ASSERT_GT(movie.size(), 40u);
    ASSERT_EQ(movie.substr(0, 3), "VMQ") << "an uncompressed movie";
    // The header: 8 bytes, the frame rectangle (5 bits of field size and
    // four fields), the rate and the frame count.
    const size_t header = 8 + (5 + 4 * (uint8_t(movie[8]) >> 3) + 7) / 8 + 4;
    // The first tag of frame 2 given a long length below 0: the timeline
    // stops as it reads it.
    size_t at = header;
    for (bool shown = false; !shown;) {
        ASSERT_LT(at + 6, movie.size());
        const uint32_t word = uint8_t(movie[at]) | uint32_t(uint8_t(movie[at + 1])) << 8;
        size_t length = word & 0x3F;
        size_t head = 2;
        if (length == 0x3F) {
            length = uint8_t(movie[at + 2]) | size_t(uint8_t(movie[at + 3])) << 8
                | size_t(uint8_t(movie[at + 4])) << 16 | size_t(uint8_t(movie[at + 5])) << 24;
            head = 6;
        }
        shown = word >> 6 == 1;
        at += head + length;
    }
    std::string broken = movie.substr(0, at) + std::string("\x3F\x01\xFF\xFF\xFF\xFF", 6) + movie.substr(at);
    // The header's length counts the new bytes.
    for (int i = 0; i < 4; ++i)
        broken[4 + size_t(i)] = char((broken.size() >> (8 * i)) & 0xFF);
    const std::string corrupt = m_dir + "/corrupt.qmv";
    writeBytes(corrupt, broken);
    // Cut inside the movie's header, inside its first tag, and just before
    // the end of its first frame.
    const size_t cuts[] = { 12, header + 3, at - 1 };
    for (size_t i = 0; i < 3; ++i)
        writeBytes(m_dir + "/cut" + std::to_string(i) + ".qmv", movie.substr(0, cuts[i]));
    const struct {
        const char* name;
        std::string movie;
        std::string message;
    } cases[] = {
        { "cut in the header", m_dir + "/cut0.qmv",
            "parlour: " + m_dir + "/cut0.qmv ends before its first frame\n" },
        { "cut in a tag", m_dir + "/cut1.qmv",
            "parlour: " + m_dir + "/cut1.qmv ends before its first frame\n" },
        { "cut in frame 1", m_dir + "/cut2.qmv",
            "parlour: " + m_dir + "/cut2.qmv ends before its first frame\n" },
        { "corrupt", corrupt, "parlour: " + corrupt + " is corrupt (stopped at frame 2)\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = m_dir + "/out" + std::to_string(&c - cases);
        const ProgramRun run = runProgram("--frames 3 --out " + out + " " + c.movie);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.message);
        EXPECT_FALSE(std::filesystem::exists(out + "/frame-0002.png"));
    }
}

// Sizes declared in a few bytes and beyond the bitmap limits of content of
// version 10 (8,191 pixels a side): a clear line at once, never the memory.
TEST_F(MainProgramTest, DeclaredSizesBeyondTheBitmapLimitsSayWhatIsWrong)
{
    // A GIF's logical screen of 18,960 x 18,758 over a one-pixel image.
    const std::string gif = std::string("GIF89a\x10\x4A\x46\x49\0\0\0", 13)
        + std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B", 16);
    // A movie of version 10 whose frame rectangle is 20,000 x 20,000 pixels
    // (400,000 twips, 20-bit fields), then FileAttributes, ShowFrame, End.
    const std::string movie = std::string("VMQ\x0A\x21\0\0\0", 8)
        + std::string("\xA0\0\0\x30\xD4\0\0\0\x30\xD4\0\0\x18\x01\0\x44\x11\x08\0\0\0\x40\0\0\0", 25);
    // A PNG header of 20,000 x 9 pixels, its CRC, and the end chunk.
    const std::string png
        = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x4E\x20\0\0\0\x09\x08\x06\0\0\0", 29)
        + std::string("\xD7\xE7\x1C\xE3\0\0\0\0IEND\xAE\x42\x60\x82", 16);
    ASSERT_EQ(gif.size(), 29u);
    ASSERT_EQ(movie.size(), 33u);
    writeBytes(m_dir + "/wide.gif", gif);
    writeBytes(m_dir + "/wide.png", png);
    writeBytes(m_dir + "/wide.qmv", movie);
    const struct {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        { "gif screen", m_dir + "/wide.gif",
            "parlour: " + m_dir
                + "/wide.gif is not a movie this player can read: the image's 18,960\u00d718,758 screen is "
                  "larger than the player draws\n" },
        { "png size", m_dir + "/wide.png",
            "parlour: " + m_dir
                + "/wide.png is not a movie this player can read: the image's 20,000\u00d79 size is larger "
                  "than the player draws\n" },
        { "movie stage", m_dir + "/wide.qmv",
            "parlour: " + m_dir
                + "/wide.qmv declares a stage of 20000x20000 pixels, more than a bitmap may have\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram("--frames 2 --png-every 0 " + c.file);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.message);
    }
}

// Content the player cannot make a movie of says why in its one line.
TEST_F(MainProgramTest, RefusedContentSaysWhy)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        { "text", "just some words, no movie", "its header is not a movie's" },
        { "version 0", std::string("VMQ\0\x40\0\0\0", 8) + std::string(56, '\0'),
            "its header is not a movie's" },
        { "compressed garbage", std::string("CMQ\x0A\x40\0\0\0", 8) + std::string(56, '\x55'),
            "its compressed body cannot be inflated" },
        { "a GIF cut in its header", "GIF89a\x10", "the image's GIF header cannot be read" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir + "/refused" + std::to_string(&c - cases);
        writeBytes(file, c.bytes);
        const ProgramRun run = runProgram("--frames 1 --png-every 0 " + file);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "parlour: " + file + " is not a movie this player can read: " + c.why + "\n");
    }
}

struct RunFrames {
    std::vector<std::vector<uint32_t>> images;
    int32_t width = 0;
    int32_t height = 0;
};

// The PNGs of a run, as 0xRRGGBB words.
RunFrames readFrames(const std::string& dir, int count)
{
    RunFrames frames;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", i);
        PngImage image;
        EXPECT_TRUE(readPng(dir + name, image)) << dir << name;
        frames.width = image.width;
        frames.height = image.height;
        std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
        for (size_t p = 0; p < pixels.size(); ++p) {
            const uint8_t* c = &image.pixels[p * size_t(image.channels)];
            pixels[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        }
        frames.images.push_back(std::move(pixels));
    }
    char after[32];
    std::snprintf(after, sizeof after, "/frame-%04d.png", count + 1);
    EXPECT_FALSE(std::filesystem::exists(dir + after));
    return frames;
}

// Pixels of two frames more than 2 apart in a channel, away from edges.
int32_t differingPixels(const RunFrames& a, const RunFrames& b, size_t frame)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height || frame >= a.images.size() || frame >= b.images.size())
        return -1;
    int32_t differing = 0;
    const std::vector<uint32_t>& x = a.images[frame];
    const std::vector<uint32_t>& y = b.images[frame];
    for (int32_t row = 0; row < a.height; ++row)
        for (int32_t column = 0; column < a.width; ++column) {
            const size_t at = size_t(row) * size_t(a.width) + size_t(column);
            if (channelDistance(x[at], y[at]) > 2 && !::nearOutline(x, a.width, a.height, column, row, 2))
                ++differing;
        }
    return differing;
}

// Pixels of frame on or beside an outline in either run: the most one
// differs by in a channel, and the mean of that difference.
struct EdgeAgreement {
    int32_t worst = 0;
    double mean = 0;
};

EdgeAgreement edgeAgreement(const RunFrames& a, const RunFrames& b, size_t frame)
{
    EdgeAgreement out;
    if (a.width != b.width || a.height != b.height || frame >= a.images.size() || frame >= b.images.size())
        return EdgeAgreement { 255, 255 };
    const std::vector<uint32_t>& x = a.images[frame];
    const std::vector<uint32_t>& y = b.images[frame];
    int64_t sum = 0;
    int64_t count = 0;
    for (int32_t row = 0; row < a.height; ++row)
        for (int32_t column = 0; column < a.width; ++column) {
            if (!::nearOutline(x, a.width, a.height, column, row, 2)
                && !::nearOutline(y, a.width, a.height, column, row, 2))
                continue;
            const size_t at = size_t(row) * size_t(a.width) + size_t(column);
            const int32_t distance = channelDistance(x[at], y[at]);
            out.worst = std::max(out.worst, distance);
            sum += distance;
            ++count;
        }
    out.mean = count > 0 ? double(sum) / double(count) : 0;
    return out;
}

// Edges of a GPU frame against software: each pixel within 96 a channel,
// their mean within 8 (the GPU covers what its triangles touch where the
// raster samples).
void expectEdgesAgree(const RunFrames& software, const RunFrames& gpu, size_t frame)
{
    const EdgeAgreement edges = edgeAgreement(software, gpu, frame);
    EXPECT_LE(edges.worst, 96);
    EXPECT_LE(edges.mean, 8.0);
}

// The main program's frames of movie with a descriptor of renderMode,
// written into a folder of the mode's name; false when the run failed.
bool runInMode(const std::string& dir, const char* mode, const char* movie, int count, RunFrames* frames)
{
    const std::string descriptor = dir + "/" + mode + ".xml";
    writeBytes(descriptor, descriptorFor(mode));
    const std::string out = dir + "/" + mode;
    const ProgramRun run = runProgram(
        "--frames " + std::to_string(count) + " --descriptor " + descriptor + " --out " + out + " " + movie);
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0)
        return false;
    *frames = readFrames(out, count);
    return true;
}

// The render modes the descriptor selects, each run's PNGs what its stage
// layer presented: the GPU and direct frames of two-frames are the
// software ones within 2 per channel away from edges, frame by frame, and
// the software ones show the movie (not a blank stage).
TEST_F(MainProgramTest, TheDescriptorsRenderModesPresentTheSameFrames)
{
    const char* modes[] = { "cpu", "gpu", "direct" };
    RunFrames frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        ASSERT_TRUE(runInMode(m_dir, modes[i], VH_TWO_FRAMES_MOVIE, 2, &frames[i]));
        ASSERT_EQ(frames[i].width, 200);
        ASSERT_EQ(frames[i].height, 150);
    }
    const std::vector<uint32_t>& software = frames[0].images[0];
    EXPECT_EQ(software[0], 0x336699u) << "the stage colour";
    EXPECT_EQ(std::count(software.begin(), software.end(), 0xFF8800u) >= 40 * 30, true)
        << "the orange square";
    EXPECT_NE(frames[0].images[0], frames[0].images[1]) << "the sprite moved in frame 2";
    for (int i = 1; i < 3; ++i)
        for (size_t frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(std::string(modes[i]) + " frame " + std::to_string(frame + 1));
            EXPECT_EQ(differingPixels(frames[0], frames[i], frame), 0);
        }
}

// The main program in GPU mode on a movie of layers cut through by erase
// and alpha beside a gradient: its frames are the software run's within 2
// per channel away from edges.
TEST_F(MainProgramTest, GPUModeFramesOfLayersCutByEraseAndAlphaAreTheSoftwareOnes)
{
    const char* modes[] = { "cpu", "gpu" };
    RunFrames frames[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(modes[i]);
        ASSERT_TRUE(runInMode(m_dir, modes[i], VH_GPU_LAYERS_MOVIE, 1, &frames[i]));
        ASSERT_EQ(frames[i].width, 220);
    }
    const std::vector<uint32_t>& software = frames[0].images[0];
    EXPECT_EQ(software[size_t(50 * 220 + 60)], 0xF0E8D8u) << "the diamond erased from the square";
    EXPECT_EQ(software[size_t(30 * 220 + 20)], 0x2080F0u) << "the square";
    EXPECT_EQ(differingPixels(frames[0], frames[1], 0), 0);
}

// The main program in GPU and direct mode on a movie whose placements
// carry a drop shadow, a glow, a blur, a colour matrix and a chain of two:
// its frames are the software run's within 2 per channel away from edges,
// and the filters' margins within the GPU's edge tolerance.
TEST_F(MainProgramTest, GPUModeFramesOfFilteredPlacementsAreTheSoftwareOnes)
{
    const char* modes[] = { "cpu", "gpu", "direct" };
    RunFrames frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        ASSERT_TRUE(runInMode(m_dir, modes[i], VH_GPU_FILTERS_MOVIE, 1, &frames[i]));
        ASSERT_EQ(frames[i].width, 220);
    }
    const std::vector<uint32_t>& software = frames[0].images[0];
    EXPECT_EQ(software[size_t(90 * 220 + 30)], 0x2030E0u) << "the exchanged sprite's red half";
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        EXPECT_EQ(differingPixels(frames[0], frames[i], 0), 0);
        expectEdgesAgree(frames[0], frames[i], 0);
    }
}

// Static text of advanced anti-aliasing: the glyph renderer's coverage,
// blended by the raster in software and drawn through the glyph atlas in
// the GPU and direct modes, agrees inside and on the glyphs' edges.
TEST_F(MainProgramTest, GPUModeFramesOfAdvancedAntiAliasedTextAreTheSoftwareOnes)
{
    const char* modes[] = { "cpu", "gpu", "direct" };
    RunFrames frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        ASSERT_TRUE(runInMode(m_dir, modes[i], VH_GPU_AATEXT_MOVIE, 1, &frames[i]));
        ASSERT_EQ(frames[i].width, 220);
    }
    const std::vector<uint32_t>& software = frames[0].images[0];
    EXPECT_LE(channelDistance(software[size_t(35 * 220 + 15)], 0x802040u), 2) << "the H's left stem";
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        EXPECT_EQ(differingPixels(frames[0], frames[i], 0), 0);
        expectEdgesAgree(frames[0], frames[i], 0);
    }
}

// A library bitmap's linked class shown in a Bitmap and drawn into a
// BitmapData each frame, over a line of 5,000 advanced anti-aliased glyphs
// (painted in bands, whose row lists outgrow a temporary block): the GPU
// and direct frames are the software ones, their edges within the GPU's
// tolerance.
TEST_F(MainProgramTest, ALinkedBitmapMovieShowsTheSameFramesInEveryRenderMode)
{
    const char* modes[] = { "cpu", "gpu", "direct" };
    constexpr int kFrames = 6;
    RunFrames frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        const std::string descriptor = m_dir + "/linked-" + modes[i] + ".xml";
        writeBytes(descriptor, descriptorFor(modes[i]));
        const std::string out = m_dir + "/linked-" + modes[i];
        const ProgramRun run = runProgram("--frames " + std::to_string(kFrames) + " --descriptor "
            + descriptor + " --out " + out + " " + VH_LINKED_BITMAPS_MOVIE);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("HostLinkedBitmaps tile 8 8\n"), std::string::npos) << run.output;
        frames[i] = readFrames(out, kFrames);
    }
    // The glyph line covers row 80 from column 5 to 117 in its colour and
    // leaves the stage above it.
    ASSERT_EQ(frames[0].width, 120);
    const std::vector<uint32_t>& software = frames[0].images[0];
    for (int32_t column : { 5, 40, 80, 117 })
        EXPECT_LE(channelDistance(software[size_t(80 * 120 + column)], 0x203060u), 2) << "column " << column;
    EXPECT_EQ(software[size_t(72 * 120 + 60)], 0xF0E8D8u);
    for (int i = 1; i < 3; ++i)
        for (size_t frame = 0; frame < size_t(kFrames); ++frame) {
            SCOPED_TRACE(std::string(modes[i]) + " frame " + std::to_string(frame + 1));
            EXPECT_EQ(differingPixels(frames[0], frames[i], frame), 0);
            expectEdgesAgree(frames[0], frames[i], frame);
        }
}

// The end to end road: the test script's movie with a tap and a key, forty
// frames, in each render mode: the same trace lines, and frames that agree
// with software.
TEST_F(MainProgramTest, AScriptedRunTracesItsInputInEveryRenderMode)
{
    writeBytes(m_dir + "/input.txt", "2 tap 130 100\n3 key a\n");
    const char* modes[] = { nullptr, "gpu", "direct" };
    RunFrames frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i] ? modes[i] : "no descriptor");
        std::string arguments = "--input " + m_dir + "/input.txt --frames 40";
        if (modes[i]) {
            writeBytes(m_dir + "/" + modes[i] + ".xml", descriptorFor(modes[i]));
            arguments += " --descriptor " + m_dir + "/" + modes[i] + ".xml";
        }
        const std::string out = m_dir + "/run" + std::to_string(i);
        const ProgramRun run = runProgram(arguments + " --out " + out + " " + VH_SCRIPT_MOVIE);
        ASSERT_EQ(run.status, 0) << run.output;
        size_t at = 0;
        for (const char* line : { "mouseDown 130 100\n", "click 130 100\n", "touchTap 0 true 130 100\n",
                 "keyDown 65 97\n", "keyUp 65 97\n" }) {
            const size_t found = run.output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
            at = found;
        }
        EXPECT_NE(run.output.find("button click button\n"), std::string::npos) << run.output;
        frames[i] = readFrames(out, 40);
    }
    for (int i = 1; i < 3; ++i)
        for (size_t frame = 0; frame < 40; frame += 13) {
            SCOPED_TRACE(std::string(modes[i]) + " frame " + std::to_string(frame + 1));
            EXPECT_EQ(differingPixels(frames[0], frames[i], frame), 0);
        }
}

// A device default from the command line: the user's preferred languages
// give the language content sees; the script also reads the movie's static
// text.
TEST_F(MainProgramTest, ADefaultFromTheCommandLineSetsTheLanguage)
{
    const struct {
        const char* option;
        const char* line;
    } cases[] = { { "--default AppleLanguages=zh-Hant-TW,en", "language zh-TW\n" }, { "", "language en\n" },
        { "--default AppleLanguages=en-US-POSIX,sr", "language xu\n" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const ProgramRun run = runProgram(
            std::string("--frames 1 ") + c.option + " --out " + m_dir + "/frames " + VH_SCRIPT_MOVIE);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        // The movie's static text in a Japanese font, read through code
        // page 932.
        EXPECT_NE(run.output.find("snapshot 5 \u65E5\u672C\u8A9E\u306EA\n"), std::string::npos) << run.output;
    }
}

} // namespace

namespace {

// The device the shell stands in for, from the command line: what content
// reads of it, and the host's scale command from script.
TEST_F(MainProgramTest, TheDeviceOptionsAreTheDeviceContentSees)
{
    const ProgramRun run
        = runProgram("--frames 3 --machine iPhone10,3 --screen 375x667@2 --system-version 12.0 --out " + m_dir
            + "/frames " + VH_SHELL_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("device 458 iPhone OS 12.0 iPhone10,3 750 1334\n"), std::string::npos)
        << run.output;
    const size_t shown = run.output.find("scaleMode showAll\n");
    const size_t after = run.output.find("scaleMode noScale\n");
    ASSERT_NE(shown, std::string::npos) << run.output;
    EXPECT_NE(after, std::string::npos) << "vscommand(\"allowscale\", \"false\") went unheard\n"
                                        << run.output;
    EXPECT_GT(after, shown);

    const ProgramRun tablet = runProgram("--frames 1 --out " + m_dir + "/frames " + VH_SHELL_MOVIE);
    EXPECT_NE(tablet.output.find("device 264 iPhone OS 9.3 iPad4,1 2048 1536\n"), std::string::npos)
        << "the default tablet\n"
        << tablet.output;

    for (const char* bad : { "--screen 375x667", "--screen 0x667@2", "--screen 375x667@9", "--machine ''",
             "--machine 'a b'", "--system-version x" }) {
        SCOPED_TRACE(bad);
        const ProgramRun refused = runProgram(std::string(bad) + " " + VH_SHELL_MOVIE);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.output.rfind("parlour: --", 0), 0u) << refused.output;
    }
}

// The player's message box from an input line: printed with its texts and
// buttons, and shown from then on in the middle of the screen PNGs, over
// the stage, while the stage's own frames never show it.
TEST_F(MainProgramTest, AMessageBoxIsPrintedAndShowsOverTheScreen)
{
    std::ofstream(m_dir + "/input.txt") << "3 message-box Closing time|The parlour is closed\n";
    const ProgramRun run = runProgram("--frames 4 --input " + m_dir + "/input.txt --out " + m_dir
        + "/frames --screen-png " + m_dir + "/screen " + VH_SCRIPT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("message box: Closing time: The parlour is closed [ Cancel ? ] [ OK ? ]\n"),
        std::string::npos)
        << run.output;
    const std::string screen = m_dir + "/screen/screen-";
    const auto before = decodedPng(screen + "0002.png");
    const auto after = decodedPng(screen + "0004.png");
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->width, after->width);
    const int32_t x = after->width / 2 - 4, y = after->height / 2 - 4;
    constexpr uint32_t kPanel = 0xF2F2F2;
    EXPECT_NE(rgbAt(*before, x, y), kPanel);
    EXPECT_EQ(rgbAt(*after, x, y), kPanel);
    const auto stage = decodedPng(framePath(m_dir + "/frames", 4));
    ASSERT_TRUE(stage);
    EXPECT_NE(rgbAt(*stage, stage->width / 2 - 4, stage->height / 2 - 4), kPanel) << "the stage draws no box";
}

} // namespace
