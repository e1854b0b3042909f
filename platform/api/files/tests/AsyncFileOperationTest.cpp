// platform/api/files/tests/AsyncFileOperationTest.cpp: File's operations on
// the player's shared task runner report on the File once the player's
// message pass delivers them — "complete", "ioError" with the file
// system's id, or "directoryListing" — one pending operation per File, in
// the order they started, and nothing at all once cancelled. Also the file
// API's small classes.
#include "gen/platform/FileFilter.h"
#include "gen/platform/FileMode.h"
#include "gen/platform/StorageVolumeChangeEvent.h"
#include "gen/platform/StorageVolumeInfo.h"
#include "platform/api/files/tests/FileFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

// Holds the runner's worker until released.
class GateTask final : public BackgroundTask {
public:
    // Runs on the worker: it first reports that the worker is occupied, then blocks until the test
    // sets gate. Both promises can be fulfilled just once, so a GateTask serves for a single
    // submit.
    void run() override
    {
        started.set_value();
        gate.get_future().wait();
    }
    void complete() override { }
    void abandon() override { }
    std::promise<void> started;
    // Set by the test thread, and before settle(): that call waits for the runner, which cannot
    // get past a closed gate.
    std::promise<void> gate;
};

// Tests call listen() on their Files, start operations, call settle() and compare the whole events
// vector, so a missing, extra or misplaced event fails the comparison.
class AsyncFileTest : public FileTest {
protected:
    Atom prop(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
    // What the File hears, in order: the type, with an ioError's id and a
    // listing's names.
    void listen(FileObject* file)
    {
        // The three types share one handler body, which puts the File's name first so that events
        // of several Files can be told apart in one vector. A failed delete reads "missing.txt
        // ioError 3003".
        for (const char* type : { "complete", "ioError", "directoryListing" })
            file->addEventListener(str(type), hold(listener([this, file](EventObject* e) {
                const std::string type = textOf(atomPointer<String>(prop(e, "type")));
                std::string heard = nameOf(file) + " " + type;
                if (type == "ioError")
                    heard += " " + std::to_string(core()->atomToInt32(prop(e, "errorID")));
                if (type == "directoryListing") {
                    auto* files = atomPointer<ArrayObject>(prop(e, "files"));
                    heard += " [";
                    // A comma precedes every name but the first: two entries give "[a,b]" and an
                    // empty listing gives "[]".
                    for (uint32_t i = 0; i < files->getLength(); ++i) {
                        auto* child = atomPointer<FileObject>(files->getUintProperty(i));
                        heard += (i ? "," : "") + nameOf(child);
                        // Kept so a test can examine the listed Files after settle() has returned.
                        children.push_back(hold(child));
                    }
                    heard += "]";
                }
                events.push_back(heard);
            })),
                false, 0, false);
    }
    // Needs a File that has a path, since path() is dereferenced unchecked. "/x/a.txt" gives
    // "a.txt"; with no slash, npos + 1 wraps to 0 and the whole path is returned.
    static std::string nameOf(FileObject* file)
    {
        return file->path()->substr(file->path()->find_last_of('/') + 1);
    }
    // Every operation started so far has run and been delivered.
    void settle()
    {
        // There may be no shared runner yet, in which case just the message pass runs. Otherwise
        // the worker has to finish first, so that its results are there for the pass to deliver.
        if (AsyncTaskRunner* runner = AsyncTaskRunner::sharedOf(player()))
            runner->waitUntilRun();
        player()->processMessageQueue(1000);
    }

    // Not cleared by settle(): a second round in the same test adds to what the first one heard.
    std::vector<std::string> events;
    std::vector<FileObject*> children;
};

TEST_F(AsyncFileTest, AFailedDeleteTellsTheFileSystemsErrorAndNoCompletion)
{
    FileObject* file = at("missing.txt");
    listen(file);
    file->deleteFileAsync();
    EXPECT_TRUE(events.empty()) << "nothing before the message pass";
    settle();
    EXPECT_EQ(events, (std::vector<std::string> { "missing.txt ioError 3003" }));
    // A failure frees the File for its next operation just as a completion does.
    EXPECT_EQ(file->pendingOperation(), nullptr);
}

TEST_F(AsyncFileTest, OneOperationAtATimePerFileAndDifferentFilesCompleteInStartOrder)
{
    put("a.txt", "copied bytes");
    put("c.txt", "c");
    put("plain.txt", "p");
    FileObject* a = at("a.txt");
    FileObject* c = at("c.txt");
    FileObject* plain = at("plain.txt");
    put("tree/leaf/x.txt", "x");
    FileObject* leaf = at("tree/leaf");
    for (FileObject* f : { a, c, plain, leaf })
        listen(f);
    a->copyToAsync(at("b.txt"), false);
    // The refusal is thrown by the call itself rather than sent as an ioError. The first copy is
    // unaffected: b.txt appears below and b2.txt does not.
    EXPECT_EQ(raised([&] { a->copyToAsync(at("b2.txt"), false); }), 2037) << "one pending operation per File";
    c->deleteFileAsync();
    // Listing a plain file is not an error: it answers with an empty Array, whereas a path that
    // does not exist gives ioError 3003.
    plain->getDirectoryListingAsync();
    // The destination is the directory that contains the source, with overwriting allowed.
    // Clearing the destination first would destroy leaf itself, so the move has to be refused
    // before anything is removed.
    leaf->moveToAsync(at("tree"), true);
    settle();
    // Successes, a listing and a failure come in the order the calls were made, whatever their
    // kind.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "a.txt complete", "c.txt complete", "plain.txt directoryListing []", "leaf ioError 3014" }));
    EXPECT_EQ(contents("tree/leaf/x.txt"), "x") << "a move onto its parent touches nothing";
    EXPECT_EQ(contents("b.txt"), "copied bytes");
    EXPECT_FALSE(present("c.txt"));
    EXPECT_FALSE(present("b2.txt"));
    // Done: the File takes another operation.
    EXPECT_EQ(raised([&] { a->copyToAsync(at("b2.txt"), false); }), 0);
    settle();
    EXPECT_EQ(contents("b2.txt"), "copied bytes");
}

TEST_F(AsyncFileTest, ACancelBeforeTheWorkerComesLeavesTheFileAndTellsNothing)
{
    put("kept.txt", "k");
    FileObject* file = at("kept.txt");
    listen(file);
    auto gate = std::make_shared<GateTask>();
    // With the worker held by the gate, the delete below stays queued, so the cancel is certain to
    // come before the file is touched.
    AsyncTaskRunner::forPlayer(player())->submit(gate);
    gate->started.get_future().wait();
    file->deleteFileAsync();
    file->cancel();
    // The File is released by cancel() itself: the worker is still blocked at this point.
    EXPECT_EQ(file->pendingOperation(), nullptr);
    // The gate opens before the checks so that the cancelled delete gets its turn in the queue.
    // Without that, the file would still exist simply because nothing had run.
    gate->gate.set_value();
    settle();
    EXPECT_TRUE(present("kept.txt"));
    EXPECT_TRUE(events.empty());
    // The File is free for another operation.
    file->deleteFileAsync();
    settle();
    EXPECT_EQ(events, (std::vector<std::string> { "kept.txt complete" }));
}

// The operation keeps its File alive: nothing else refers to it here.
TEST_F(AsyncFileTest, APendingOperationKeepsItsFileAlive)
{
    put("alone.txt", "a");
    auto gate = std::make_shared<GateTask>();
    AsyncTaskRunner::forPlayer(player())->submit(gate);
    gate->started.get_future().wait();
    int heard = 0;
    {
        // Made directly and not passed to hold(), with the pointer confined to this block, so the
        // test keeps no reference of its own.
        auto* file = FileObject::make(toplevel, under("alone.txt"));
        file->addEventListener(
            str("complete"), hold(listener([&](EventObject*) { ++heard; })), false, 0, false);
        file->deleteFileAsync();
    }
    // Collects while the delete still waits behind the gate. If the pending operation did not keep
    // the File, its listener would be lost and heard would stay 0.
    core()->gc()->collect(false);
    gate->gate.set_value();
    settle();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(present("alone.txt"));
}

TEST_F(AsyncFileTest, AListingsChildrenKeepTheStorageProtection)
{
    auto* store = static_cast<FileObject*>(directory("applicationStorageDirectory"));
    // put() takes a path relative to m_root, while storage() is absolute. The substr drops the
    // root and the slash after it: with root "/t", "/t/app/Local Store" becomes "app/Local Store".
    put(storage().substr(m_root.size() + 1) + "/slot.qmvd", "s");
    listen(hold(store));
    store->getDirectoryListingAsync();
    FileObject* missing = at("nowhere");
    listen(missing);
    missing->getDirectoryListingAsync();
    settle();
    EXPECT_EQ(events,
        (std::vector<std::string> { "Local Store directoryListing [slot.qmvd]", "nowhere ioError 3003" }));
    // An ASSERT, because the lines below index children[0].
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0]->flags() & FileObject::kLocalStore);
    // The redline is the length of the path prefix that resolving may not leave. The child has a
    // longer path than the store but must keep the store's value, not one computed from its own
    // path.
    EXPECT_EQ(children[0]->redline(), store->redline());
    EXPECT_EQ(*children[0]->resolvePath(str(".."))->path(), storage());
    // From slot.qmvd one ".." reaches the storage directory; the second would step above the
    // redline and is held there.
    EXPECT_EQ(*children[0]->resolvePath(str("../.."))->path(), storage()) << "never out of the directory";
}

// One listing event per directory, on the player's thread, with a File
// per entry beneath the directory; an empty directory gives an empty Array.
TEST_F(AsyncFileTest, AListingIsOneEventWithAFilePerEntryOnThePlayersThread)
{
    for (const char* name : { "three/b.txt", "three/a.txt", "three/c.txt" })
        put(name, "x");
    // put() makes a directory by writing a file into it, so an empty one has to be created
    // directly.
    std::filesystem::create_directories(under("empty"));
    struct Case {
        const char* directory;
        std::vector<std::string> names;
    };
    const Case cases[] = { { "three", { "a.txt", "b.txt", "c.txt" } }, { "empty", {} } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        FileObject* directory = at(c.directory);
        int heard = 0;
        std::vector<std::string> names;
        std::vector<std::string> parents;
        std::thread::id thread;
        // The handler captures this iteration's locals by reference, which holds because settle()
        // delivers the event before they go out of scope.
        directory->addEventListener(str("directoryListing"), hold(listener([&](EventObject* e) {
            ++heard;
            thread = std::this_thread::get_id();
            auto* files = atomPointer<ArrayObject>(prop(e, "files"));
            for (uint32_t i = 0; i < files->getLength(); ++i) {
                auto* child = atomPointer<FileObject>(files->getUintProperty(i));
                names.push_back(nameOf(child));
                parents.push_back(child->path()->substr(0, child->path()->find_last_of('/')));
            }
        })),
            false, 0, false);
        directory->getDirectoryListingAsync();
        settle();
        EXPECT_EQ(heard, 1);
        // A default thread::id stands for no thread, so this also fails if the handler did not
        // run.
        EXPECT_EQ(thread, std::this_thread::get_id());
        // The file system promises no order of entries, so the names are sorted to match the
        // sorted expectation.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        for (const std::string& parent : parents)
            EXPECT_EQ(parent, under(c.directory));
    }
}

// A listener's error is the movie's uncaught error: the pass goes on and
// delivers what the other Files' operations answered.
TEST_F(AsyncFileTest, AListenersErrorIsReportedAndTheOtherResultsStillArrive)
{
    put("first/one.txt", "1");
    put("second/two.txt", "2");
    FileObject* first = at("first");
    FileObject* second = at("second");
    // This File gets just the throwing handler and not listen(), so events can hold nothing but
    // what the second File heard.
    first->addEventListener(str("directoryListing"),
        hold(listener([&](EventObject*) { toplevel->throwIllegalOperationError(2037); })), false, 0, false);
    listen(second);
    first->getDirectoryListingAsync();
    second->getDirectoryListingAsync();
    struct Console final : TextOutputStream {
        void write(const char* bytes, size_t length) override { text.append(bytes, length); }
        std::string text;
    } console;
    // The console stream is a local object. The former stream is put back before the checks, so
    // the core does not keep a pointer to it after the test ends.
    TextOutputStream* const before = core()->console().stream();
    core()->setConsoleStream(&console);
    // Zero means that no error left settle(): the listener's error ended at the message pass and
    // went to the console as text.
    EXPECT_EQ(raised([&] { settle(); }), 0);
    core()->setConsoleStream(before);
    EXPECT_NE(console.text.find("2037"), std::string::npos) << console.text;
    EXPECT_EQ(events, (std::vector<std::string> { "second directoryListing [two.txt]" }));
    // The operation counts as done even though its listener threw.
    EXPECT_EQ(first->pendingOperation(), nullptr);
}

TEST_F(AsyncFileTest, TheSmallClassesOfTheFileApi)
{
    ClassClosure* info = platformClass(platformlib::classes::StorageVolumeInfo);
    EXPECT_EQ(prop(info, "isSupported"), kFalseAtom);
    EXPECT_TRUE(atomIsNull(prop(info, "storageVolumeInfo")));
    ScriptObject* volumes = make(platformlib::classes::StorageVolumeInfo);
    EXPECT_TRUE(atomIsNull(
        callByDispatchId(toplevel, volumes, platformlib::StorageVolumeInfoDispatch::getStorageVolumes)));

    FileObject* root = at("/");
    // The values follow the constructor's order: root, name, writable, removable, file system type
    // and drive, the last one null.
    ScriptObject* volume = make(platformlib::classes::StorageVolume,
        { root->toAtom(), str("disk")->toAtom(), kTrueAtom, kFalseAtom, str("apfs")->toAtom(),
            kNullObjectAtom });
    // Comparing atoms tests identity: the very same File must come back, not an equal one.
    EXPECT_EQ(prop(volume, "rootDirectory"), root->toAtom());
    auto* event = static_cast<EventObject*>(make(platformlib::classes::StorageVolumeChangeEvent,
        { str("storageVolumeMount")->toAtom(), kTrueAtom, kFalseAtom, root->toAtom(), volume->toAtom() }));
    const Atom copy = callByDispatchId(toplevel, event, platformlib::StorageVolumeChangeEventDispatch::clone);
    EXPECT_NE(copy, event->toAtom());
    EXPECT_EQ(prop(atomPointer<ScriptObject>(copy), "rootDirectory"), root->toAtom()) << "shared, not copied";
    EXPECT_EQ(prop(atomPointer<ScriptObject>(copy), "storageVolume"), volume->toAtom());
    EXPECT_EQ(prop(atomPointer<ScriptObject>(copy), "bubbles"), kTrueAtom);

    // The third argument is omitted, which leaves macType null.
    ScriptObject* filter
        = make(platformlib::classes::FileFilter, { str("Saves")->toAtom(), str("*.qmvd")->toAtom() });
    EXPECT_EQ(textOf(atomPointer<String>(prop(filter, "description"))), "Saves");
    EXPECT_EQ(textOf(atomPointer<String>(prop(filter, "extension"))), "*.qmvd");
    EXPECT_TRUE(atomIsNull(prop(filter, "macType")));

    ClassClosure* modes = platformClass(platformlib::classes::FileMode);
    std::vector<std::string> texts;
    for (const char* name : { "READ", "WRITE", "UPDATE", "APPEND" })
        texts.push_back(textOf(atomPointer<String>(prop(modes, name))));
    EXPECT_EQ(texts, (std::vector<std::string> { "read", "write", "update", "append" }));
}

} // namespace
} // namespace tvmplus::player_vm_test
