// platform/api/files/tests/FileBrowseTest.cpp: File's four browse methods on
// a platform that has dialogs, answering as each test scripts them: every
// dialog ends in one "select" (the File names the choice), "selectMultiple"
// with new Files in order, or "cancel"; a chosen save place is not written;
// and the refusals come before any session opens.
#include "gen/platform/FileFilter.h"
#include "gen/platform/FileReference.h"
#include "net/access/url/FileReferenceManager.h"
#include "platform/api/files/tests/FileFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus::player_vm_test {
namespace {

// The answers the next dialog gives.
struct DialogAnswers {
    // No value means the dialog was dismissed. A default DialogAnswers therefore makes any of the
    // dialogs end in "cancel".
    std::optional<std::vector<std::string>> paths;
    std::optional<std::string> saveTo;
    std::string directory;
};
// Global because the player creates the dialogs itself and a test has no handle on them. They read
// it when asked, so it can be set at any time before the answer is polled.
DialogAnswers answers;

class ScriptedDialogs final : public FileDialogs {
public:
    // Ignores whether several files may be picked; the paths scripted by the test decide that.
    std::optional<std::vector<std::string>> selectedPaths(bool) override { return answers.paths; }
    bool waitSaveDialog() override { return answers.saveTo.has_value(); }
    std::optional<std::string> chosenSaveFile() override { return answers.saveTo; }
    // Reports success even when nothing was chosen and leaves the directory empty, which the table
    // below expects to end in "cancel".
    bool chooseDirectory(const std::string*, const std::string&, std::string& out) override
    {
        out = answers.directory;
        return true;
    }
};

class DialogPlayer final : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    bool supportsBrowse() override { return true; }
    std::unique_ptr<FileReferenceManager> createFileReferenceManager() override
    {
        return std::make_unique<FileReferenceManager>(gc(), std::make_unique<ScriptedDialogs>());
    }
};

CorePlayer* playerWithDialogs(VHgc::GC* gc)
{
    std::filesystem::create_directories(testRoot());
    CTFileManager::setHostRoot(testRoot().c_str());
    // Static, so the same globals serve the players of all the tests in the process. A setting
    // changed on them outlasts the test that changed it.
    static CTGlobals globals;
    return new DialogPlayer(&globals, gc);
}

class FileBrowseTest : public FileTest {
protected:
    FileBrowseTest()
        : FileTest(&playerWithDialogs)
    {
        // The answers are global and would otherwise carry over from the previous test.
        answers = {};
    }
    // "select", "cancel", or "selectMultiple" with each File's path.
    void listen(FileObject* file)
    {
        for (const char* type : { "select", "cancel", "selectMultiple" }) {
            // Copied into a string that the listener captures by value, as it is called long after
            // the loop variable has gone.
            const std::string name = type;
            file->addEventListener(str(type), hold(listener([this, name](EventObject* e) {
                std::string line = name;
                if (name == "selectMultiple") {
                    auto* files
                        = atomPointer<ArrayObject>(toplevel->getPublicProperty(e->toAtom(), str("files")));
                    for (uint32_t i = 0; i < files->getLength(); ++i)
                        line += " " + *atomPointer<FileObject>(files->getUintProperty(i))->path();
                }
                events.push_back(line);
            })),
                false, 0, false);
        }
    }
    void poll()
    {
        // Polls more than once, so a dialog that answered twice would show up as an extra event in
        // the comparison.
        for (int i = 0; i < 3; ++i)
            player()->getFileReferenceManager()->poll();
    }
    // A null entry becomes a filter whose third argument is null, not a missing filter. So {
    // nullptr } is one filter without a Mac type, and { "TEXT", nullptr } is a list that mixes
    // both kinds.
    ArrayObject* filters(std::initializer_list<const char*> macTypes)
    {
        ArrayObject* list = arrayClassOf(toplevel)->newArray();
        for (const char* macType : macTypes)
            list->push(make(platformlib::classes::FileFilter,
                { str("Text")->toAtom(), str("*.txt")->toAtom(),
                    macType ? str(macType)->toAtom() : kNullObjectAtom })
                           ->toAtom());
        return list;
    }
    std::vector<std::string> events;
};

TEST_F(FileBrowseTest, EachDialogEndsInOneSelectWithTheChoiceOrOneCancel)
{
    put("out.txt", "keep");
    using Paths = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void(FileObject*)> browse;
        DialogAnswers answer;
        std::string event;
        // Where nothing is chosen this is still the starting path, and likewise after
        // "selectMultiple", whose choices arrive as new Files.
        std::string path; // the File's path afterwards
    } cases[] = {
        { "open", [&](FileObject* f) { f->browseForOpen(str("Open"), filters({ nullptr })); },
            { Paths { "/picked/a.txt" }, {}, {} }, "select", "/picked/a.txt" },
        { "open, nothing", [&](FileObject* f) { f->browseForOpen(str("Open"), nullptr); }, {}, "cancel",
            under("start") },
        { "directory", [&](FileObject* f) { f->browseForDirectory(str("Where")); }, { {}, {}, "/picked/dir" },
            "select", "/picked/dir" },
        { "directory, nothing", [&](FileObject* f) { f->browseForDirectory(str("Where")); }, {}, "cancel",
            under("start") },
        { "save", [&](FileObject* f) { f->browseForSave(str("Save")); }, { {}, under("out.txt"), {} },
            "select", under("out.txt") },
        { "save, nothing", [&](FileObject* f) { f->browseForSave(str("Save")); }, {}, "cancel",
            under("start") },
        { "several", [&](FileObject* f) { f->browseForOpenMultiple(str("Open"), nullptr); },
            { Paths { "/picked/b", "/picked/a" }, {}, {} }, "selectMultiple /picked/b /picked/a",
            under("start") },
        { "several, nothing", [&](FileObject* f) { f->browseForOpenMultiple(str("Open"), nullptr); }, {},
            "cancel", under("start") },
    };
    for (const auto& c : cases) {
        // A new File for each case, so neither listeners nor a path chosen earlier carry over.
        FileObject* file = at("start");
        listen(file);
        events.clear();
        answers = c.answer;
        EXPECT_EQ(raised([&] { c.browse(file); }), 0) << c.what;
        // Browsing only opens the session, even though the scripted answer is ready beforehand;
        // polling delivers it.
        EXPECT_TRUE(events.empty()) << c.what << ": the answer comes in a later frame";
        poll();
        EXPECT_EQ(events, std::vector<std::string> { c.event }) << c.what;
        EXPECT_EQ(*file->path(), c.path) << c.what;
        // The player has a single session, so one left open here would make the next case's browse
        // fail.
        EXPECT_FALSE(player()->getFileReferenceManager()->hasSession()) << c.what;
    }
    // The chosen save place is the script's to write.
    EXPECT_EQ(contents("out.txt"), "keep");
}

TEST_F(FileBrowseTest, RefusalsComeBeforeAnySessionOpens)
{
    FileObject* file = at("start");
    std::string message;
    EXPECT_EQ(raised([&] { file->browseForOpen(nullptr, nullptr); }, &message), 2007);
    EXPECT_NE(message.find("title"), std::string::npos) << message;
    // A list that gives a Mac type for some filters but not for others is refused. The list
    // without any types opens in the test above.
    EXPECT_EQ(raised([&] { file->browseForOpen(str("Open"), filters({ "TEXT", nullptr })); }), 2097);
    // Names the one privilege that BundleServices denies. Its error carries the name as the
    // message, which shows what each method asked for.
    services.refused = "fileRead";
    raised([&] { file->browseForDirectory(str("Where")); }, &message);
    EXPECT_EQ(message, "fileRead");
    // Still under the "fileRead" refusal, so success shows that saving does not ask for that
    // privilege. The session it opens is left unanswered on purpose for the checks that follow.
    EXPECT_EQ(raised([&] { file->browseForSave(str("Save")); }), 0) << "saving asks to write";
    EXPECT_TRUE(player()->getFileReferenceManager()->hasSession());
    // One session for the player: File and FileReference alike are refused.
    services.refused = "fileWriteResource";
    EXPECT_EQ(raised([&] { at("other")->browseForOpenMultiple(str("Open"), nullptr); }), 2041);
    auto* reference = static_cast<FileReferenceObject*>(make(platformlib::classes::FileReference));
    // Lets a FileReference browse without a user's action, so the call gets as far as the session
    // check. The flag belongs to globals shared between tests and is put back straight after.
    player()->globals()->config().overrideUserInvokedActions = true;
    EXPECT_EQ(raised([&] { reference->browse(nullptr); }), 2041);
    player()->globals()->config().overrideUserInvokedActions = false;
    // Ends the save dialog, which has no scripted answer, and frees the session. Without this the
    // final check could not tell a refused browse from the session still open.
    poll();
    services.refused = "fileWrite";
    raised([&] { file->browseForSave(str("Save")); }, &message);
    EXPECT_EQ(message, "fileWrite");
    EXPECT_FALSE(player()->getFileReferenceManager()->hasSession());
}

} // namespace
} // namespace tvmplus::player_vm_test
