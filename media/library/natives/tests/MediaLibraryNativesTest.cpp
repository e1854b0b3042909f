// media/library/natives/tests/MediaLibraryNativesTest.cpp: the media
// promise, the input media stream's delivery and reads, the camera roll's
// checks, saves and browses, and the camera interface, over a back end the
// test drives.
#include "media/library/natives/tests/MediaLibraryTestSupport.h"

#include "gen/platform/BitmapData.h"
#include "gen/platform/CameraUI.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "runtime/builtins/classes/DispatchCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

namespace tvmplus::player_vm_test {
namespace {

using medialibrary::PickerAnswer;
namespace classes = platformlib::classes;

// Drives the media promise, stream, camera roll and camera objects through a back end held in
// memory, and checks the events and error numbers that come out. A typical test grants a
// permission, makes an object, calls `hear`, starts an operation, answers for the device through
// `library`, then compares `heard`. Listeners go on before the operation starts, since an event
// sent earlier would not be recorded. Stream loads run on a worker thread, so those tests `pump`
// until the awaited entry is last in `heard`. `raised` gives the number of the error a call threw,
// or 0 if it threw none.
class MediaLibraryNativesTest : public MediaLibraryFixture { };

// Byte i holds i * 7 modulo 256, so the value read tells the offset: 0, 7, 14 for the first three,
// and 3 at offset 37 (259 - 256). The pattern repeats after 256 bytes.
std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

// Wraps a picture as the answer a picker gives. The kind has to be set along with the image,
// because the video and outside answers use the same struct.
PickerAnswer pictureAnswer(std::shared_ptr<medialibrary::PickedImage> image)
{
    PickerAnswer answer;
    answer.kind = PickerAnswer::Kind::Image;
    answer.image = std::move(image);
    return answer;
}

// --- Promises ------------------------------------------------------------------------------

TEST_F(MediaLibraryNativesTest, ScriptCodeCannotMakeAPromise)
{
    std::string message;
    // The class refuses construction itself, with the class name filled into the message, so
    // promises reach script through events alone.
    EXPECT_EQ(raised([&] { make(classes::MediaPromise); }, &message), 2012);
    EXPECT_NE(message.find("MediaPromise"), std::string::npos) << message;
}

TEST_F(MediaLibraryNativesTest, APickedPictureIsAStreamPromiseAndAVideoAFilePromise)
{
    grantPhotos();
    CameraRollObject* roll = cameraRoll();
    hear(roll, { "select" });
    roll->browseForImage(nullptr);
    // The answer has to follow the browse: `library->picker` is filled when the picker is shown,
    // and `answer` does nothing on a null client.
    library->answer(library->picker, pictureAnswer(positionPicture(4, 3)));
    pump();
    ASSERT_EQ(heard, std::vector<std::string>({ "select" }));
    // The promise is read from the event's `data`, which stays reachable because the fixture holds
    // the last event heard.
    auto* picked = atomPointer<MediaPromiseObject>(read(lastEvent(), "data"));
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(text(read(picked, "mediaType")), "image");
    EXPECT_NE(picked->getMediaStreamObject(), nullptr);
    // A picked picture exists as a stream and has no file behind it, so both the URI and the
    // relative path are null. The video below is the reverse.
    EXPECT_EQ(picked->getURI(), nullptr);
    EXPECT_EQ(picked->getRelativePath(), nullptr);

    grantCamera();
    CameraUIObject* camera = cameraUI();
    hear(camera, { "complete" });
    camera->internalLaunch(str("video"));
    PickerAnswer video;
    video.kind = PickerAnswer::Kind::Video;
    video.uri = "file:///tmp/capture/clip-1.mov";
    library->answer(library->camera, video);
    // No pump comes before this check: the camera's event is sent within the answer itself.
    ASSERT_EQ(heard.back(), "complete");
    auto* recorded = atomPointer<MediaPromiseObject>(read(lastEvent(), "data"));
    EXPECT_EQ(text(read(recorded, "mediaType")), "video");
    EXPECT_EQ(text(recorded->getURI()->toAtom()), "file:///tmp/capture/clip-1.mov");
    // The relative path is the last part of the URI, here what follows "/capture/".
    EXPECT_EQ(text(recorded->getRelativePath()->toAtom()), "clip-1.mov");
    EXPECT_EQ(recorded->getMediaStreamObject(), nullptr);
}

// --- Input media streams --------------------------------------------------------------------

TEST_F(MediaLibraryNativesTest, AStreamMadeByScriptHasNothingToRead)
{
    // Made directly and not through `streamOver`, so no source is attached. Opening and closing
    // such a stream raise nothing and send no event, while reads and the count of available bytes
    // raise 2029.
    auto* stream = static_cast<InputMediaStreamObject*>(make(classes::InputMediaStream));
    hear(stream, { "progress", "complete", "close", "ioError" });
    stream->open();
    stream->close();
    pump();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(raised([&] { stream->getBytesAvailable(); }), 2029);
    // Not readable comes before the argument checks.
    EXPECT_EQ(raised([&] { stream->readBytes(nullptr, 0, 0); }), 2029);
    EXPECT_EQ(raised([&] { stream->readUnsignedByte(); }), 2029);
}

TEST_F(MediaLibraryNativesTest, BytesArriveOneStepForEachProgressHandled)
{
    // 20000 bytes arrive in steps of at most 8192: 8192, then 8192 more to 16384, then the
    // remaining 3616.
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(20000)));
    std::vector<uint32_t> available;
    hear(stream, { "progress", "complete" });
    // This listener looks at the stream without reading from it, so the unread bytes add up over
    // the steps. Had it read them, the later counts would be smaller than the totals loaded.
    stream->addEventListener(str("progress"),
        hold(listener([&](EventObject*) { available.push_back(stream->getBytesAvailable()); })), false, 0,
        false);
    EXPECT_EQ(raised([&] { stream->readUnsignedByte(); }), 2029) << "read before the picture is encoded";
    stream->open();
    // The load ends on another thread at a time the test can't know, so the pump repeats until
    // "complete" is the last entry.
    pump([&] { return heardLast("complete"); });
    EXPECT_EQ(heard,
        std::vector<std::string>(
            { "progress:8192/20000", "progress:16384/20000", "progress:20000/20000", "complete" }));
    EXPECT_EQ(available, std::vector<uint32_t>({ 8192, 16384, 20000 }));
    // The data stays readable after "complete".
    EXPECT_EQ(stream->readUnsignedByte(), 0u);
    EXPECT_EQ(stream->readUnsignedByte(), 7u);
}

TEST_F(MediaLibraryNativesTest, AStepWhoseBytesWereAllReadTellsNoProgressButTheLast)
{
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(20000)));
    hear(stream, { "progress", "complete" });
    stream->addEventListener(str("progress"), hold(listener([&](EventObject*) {
        // The count is asked again before each read, because a read past the bytes that have
        // arrived raises 2030.
        while (stream->getBytesAvailable() > 0)
            stream->readUnsignedByte();
    })),
        false, 0, false);
    stream->open();
    pump([&] { return heardLast("complete"); });
    EXPECT_EQ(heard.front(), "progress:8192/20000");
    EXPECT_EQ(heard.back(), "complete");
    // The last step is told even though the listener had emptied the stream before it, so a
    // listener that waits for loaded to equal total still gets its event.
    EXPECT_EQ(heard[heard.size() - 2], "progress:20000/20000");
}

TEST_F(MediaLibraryNativesTest, EmptyDataGivesOneProgressOfNothingThenComplete)
{
    // A source of no bytes still loads successfully. It differs from the failing sources in the
    // next test, which give "ioError" and no "complete".
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(std::vector<uint8_t> {}));
    hear(stream, { "progress", "complete", "ioError" });
    stream->open();
    pump([&] { return heardLast("complete"); });
    EXPECT_EQ(heard, std::vector<std::string>({ "progress:0/0", "complete" }));
}

TEST_F(MediaLibraryNativesTest, AFailedLoadGivesOneIOErrorAndNothingAfter)
{
    // Three ways to have no data: no source at all, a source whose load answers false, and the
    // plain buffer class with no picture given to it. All must look the same to script.
    std::unique_ptr<medialibrary::MediaBufferSource> sources[] = {
        nullptr,
        std::make_unique<BytesSource>(counting(10), false),
        // A buffer without a picture does not load.
        std::make_unique<medialibrary::MediaBufferSource>(),
    };
    for (auto& source : sources) {
        // The list is shared by the three rounds, and the pump below waits for it to be non-empty,
        // so an entry left from the round before would end that wait too early.
        heard.clear();
        InputMediaStreamObject* stream = streamOver(std::move(source));
        hear(stream, { "progress", "complete", "close", "ioError" });
        stream->open();
        pump([&] { return !heard.empty(); });
        // After the failure, neither another open nor a close may add an event. The twenty passes
        // that follow give a late message the chance to show up.
        stream->open();
        stream->close();
        for (int i = 0; i < 20; ++i)
            pump();
        // The text is taken from the event that was heard, so this pins the number of events,
        // their type and the error number, but not the wording.
        EXPECT_EQ(heard, std::vector<std::string>({ "ioError:2032:" + text(read(lastEvent(), "text")) }));
        EXPECT_EQ(heard.front().rfind("ioError:2032", 0), 0u);
        EXPECT_EQ(raised([&] { stream->readUnsignedByte(); }), 2029);
    }
}

TEST_F(MediaLibraryNativesTest, ReadsPastWhatArrivedRaiseEOFAndConsumeNothing)
{
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(3)));
    hear(stream, { "complete" });
    stream->open();
    pump([&] { return heardLast("complete"); });
    // Four bytes are wanted and three are there. The refused read must leave the position at 0,
    // which the count of 3 and the next read confirm.
    EXPECT_EQ(raised([&] { stream->readUnsignedInt(); }), 2030);
    EXPECT_EQ(stream->getBytesAvailable(), 3u);
    // The bytes 0 and 7 in the default big-endian order make 0x0007. One byte, 14, is then left,
    // so a second short is refused and that byte can still be read.
    EXPECT_EQ(stream->readUnsignedShort(), 0x0007u);
    EXPECT_EQ(raised([&] { stream->readUnsignedShort(); }), 2030);
    EXPECT_EQ(stream->readUnsignedByte(), 14u);
}

TEST_F(MediaLibraryNativesTest, SettingsRefuseValuesTheyDoNotKnow)
{
    auto* stream = static_cast<InputMediaStreamObject*>(make(classes::InputMediaStream));
    std::string message;
    EXPECT_EQ(raised([&] { stream->setObjectEncoding(1); }, &message), 2008);
    EXPECT_NE(message.find("objectEncoding"), std::string::npos) << message;
    // A refused value leaves the setting as it was; the same holds for the byte order below.
    EXPECT_EQ(stream->getObjectEncoding(), 3u);
    EXPECT_EQ(raised([&] { stream->setEndian(str("big")); }, &message), 2008);
    EXPECT_NE(message.find("type"), std::string::npos) << message;
    EXPECT_EQ(text(stream->getEndian()->toAtom()), "bigEndian");
    // Null is told apart from an unknown word: 2007 here against 2008 for "big".
    EXPECT_EQ(raised([&] { stream->setEndian(nullptr); }, &message), 2007);
    // 0 is an accepted encoding, unlike 1 above. The expected 0 on the right means that nothing
    // was raised.
    EXPECT_EQ(raised([&] { stream->setObjectEncoding(0); }), 0);
}

TEST_F(MediaLibraryNativesTest, LittleEndianReadUTFTakesTheLengthLowByteFirst)
{
    // Low byte first, the length is 2 and covers "ok". High byte first it would be 0x0200, or 512,
    // far more than the two bytes that follow.
    InputMediaStreamObject* stream
        = streamOver(std::make_unique<BytesSource>(std::vector<uint8_t> { 2, 0, 'o', 'k' }));
    // The order is set before the open and has to survive it, since the read comes after
    // "complete".
    stream->setEndian(str("littleEndian"));
    hear(stream, { "complete" });
    stream->open();
    pump([&] { return heardLast("complete"); });
    EXPECT_EQ(text(stream->readUTF()->toAtom()), "ok");
}

TEST_F(MediaLibraryNativesTest, OpeningAfterCompleteStartsAgainAtByteZero)
{
    // 10000 bytes take two steps, 8192 and then 1808, so the second run can be compared entry by
    // entry.
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(10000)));
    hear(stream, { "progress", "complete" });
    stream->open();
    pump([&] { return heardLast("complete"); });
    // Moves the position to 4. If the second open kept it, the final read would give 28 (4 * 7) in
    // place of 0.
    stream->readUnsignedInt();
    // Without this the "complete" of the first run would still be the last entry, and the second
    // pump could return before the new load delivered anything.
    heard.clear();
    stream->open();
    pump([&] { return heardLast("complete"); });
    EXPECT_EQ(heard, std::vector<std::string>({ "progress:8192/10000", "progress:10000/10000", "complete" }));
    EXPECT_EQ(stream->readUnsignedByte(), 0u);
}

TEST_F(MediaLibraryNativesTest, ClosingDuringDeliveryEndsWithClose)
{
    // Large enough for thirteen steps of 8192, so the close in the first progress comes well
    // before the data would have run out.
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(100000)));
    hear(stream, { "progress", "complete", "close" });
    stream->addEventListener(
        str("progress"), hold(listener([&](EventObject*) { stream->close(); })), false, 0, false);
    stream->open();
    pump([&] { return heardLast("close"); });
    // Closing a stream that is already closed must add no second "close". The passes after it also
    // show that no further progress or "complete" follows.
    stream->close();
    for (int i = 0; i < 10; ++i)
        pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "progress:8192/100000", "close" }));
}

// A close that comes after the worker finished, before its last events are
// handled, asks nothing of a worker: once the events are out the reader no
// longer keeps the stream alive (it kept it for good).
TEST_F(MediaLibraryNativesTest, AStreamClosedAfterItsWorkerEndedIsLetGo)
{
    InputMediaStreamObject* stream = streamOver(std::make_unique<BytesSource>(counting(10)));
    hear(stream, { "progress", "complete", "close" });
    stream->open();
    // Waits by looking at the reader and not by pumping: the worker's messages must stay in the
    // queue until the close below has been made. The wait gives up after 2000 looks of about a
    // millisecond each.
    for (int i = 0; i < 2000 && stream->reader()->isWorking(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(stream->reader()->isWorking());
    // At this point the load is over and its events are waiting. They are still delivered, and no
    // "close" is sent for this call.
    stream->close();
    pump([&] { return heardLast("complete"); });
    for (int i = 0; i < 5; ++i)
        pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "progress:10/10", "complete" }));
    EXPECT_FALSE(stream->reader()->holdsStream());
}

// A source whose load (the picture's encode) ends only once the test lets
// it go: a worker that does not answer.
class GatedSource final : public medialibrary::MediaBufferSource {
public:
    // Shared by the test, which opens it, and the source, which the stream owns, so it stays valid
    // whichever of the two ends first.
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        void release()
        {
            // The flag changes under the lock that the waiting load checks it under, so the
            // wake-up can't fall between that check and the start of the wait.
            std::lock_guard<std::mutex> hold(lock);
            open = true;
            opened.notify_all();
        }
    };
    // The size is that of the data given after the gate opens, in the pattern of `counting`.
    GatedSource(std::shared_ptr<Gate> gate, size_t size)
        : m_gate(std::move(gate))
        , m_bytes(counting(size))
    {
    }
    bool load() override
    {
        std::unique_lock<std::mutex> hold(m_gate->lock);
        // The condition is checked before the first wait as well, so a gate opened before the
        // worker gets here lets it straight through. A test that doesn't open the gate leaves the
        // worker waiting here.
        m_gate->opened.wait(hold, [this] { return m_gate->open; });
        return m_bytes.load();
    }
    // Reads and state go straight to the inner source without the gate, so until `load` has passed
    // the gate they report it as not loaded.
    bool read(void* dst, uint32_t offset, uint32_t size) override { return m_bytes.read(dst, offset, size); }
    bool isLoaded() override { return m_bytes.isLoaded(); }
    uint32_t availableSize() override { return m_bytes.availableSize(); }

private:
    std::shared_ptr<Gate> m_gate;
    BytesSource m_bytes;
};

// A frame on a virtual clock waits for a stream's load within its budget,
// gives up on one that does not end (and after that only looks, else the
// second wait here would not return), and once the load has ended one
// message pass delivers what it brought.
TEST_F(MediaLibraryNativesTest, TheWaitForAStreamsLoadEndsWithItsBudget)
{
    auto gate = std::make_shared<GatedSource::Gate>();
    InputMediaStreamObject* stream = streamOver(std::make_unique<GatedSource>(gate, 100));
    hear(stream, { "progress", "complete" });
    stream->open();
    // False means a load was still going on when the budget ran out. Here the gate is shut, so the
    // 20 ms are bound to run out.
    EXPECT_FALSE(InputMediaStreamReader::settleAll(*player(), std::chrono::milliseconds(20)));
    EXPECT_FALSE(InputMediaStreamReader::settleAll(*player(), std::chrono::hours(1)));
    player()->processMessageQueue(1000);
    EXPECT_TRUE(heard.empty());

    gate->release();
    bool settled = false;
    // With a budget of 0 the call just looks, so the loop does the waiting, a millisecond at a
    // time, until the worker has finished.
    for (int i = 0; i < 2000 && !settled; ++i) {
        settled = InputMediaStreamReader::settleAll(*player(), std::chrono::milliseconds(0));
        if (!settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(settled);
    player()->processMessageQueue(1000);
    EXPECT_EQ(heard, std::vector<std::string>({ "progress:100/100", "complete" }));
}

// --- Camera roll ----------------------------------------------------------------------------

TEST_F(MediaLibraryNativesTest, OnlyApplicationContentMakesACameraRollOrItsOptions)
{
    // Pairs of a sandbox type and the error expected under it, with 0 for none. Types 4 and 5 may
    // make the objects; the fixture starts out with 5.
    const std::pair<int32_t, int32_t> cases[] = { { 0, 3205 }, { 2, 3205 }, { 3, 3205 }, { 4, 0 }, { 5, 0 } };
    for (const auto& [sandbox, error] : cases) {
        // The type is changed on the security context in use, so the same three classes are tried
        // again under each type.
        toplevel->codeContext()->securityContext()->setSandboxType(sandbox);
        for (int32_t number : { classes::CameraRoll, classes::CameraRollBrowseOptions, classes::CameraUI })
            EXPECT_EQ(raised([&] { make(number); }), error) << sandbox << " " << number;
    }
}

// A worker's player has neither: the getters say so and nothing is made.
TEST_F(MediaLibraryNativesTest, AWorkersPlayerHasNoCameraRollOrCameraInterface)
{
    // Both permissions are granted first, so the "denied" answers below can come from the worker's
    // player alone and not from a missing grant.
    grantPhotos();
    grantCamera();
    // Made while this is still a main player, because making one later raises 3731. It shows that
    // an object from before is refused as well.
    CameraUIObject* before = cameraUI();
    CorePlayer mainPlayer(core()->gc());
    // Naming another player as the primordial one is what turns this player into a worker's.
    player()->setPrimordialPlayer(&mainPlayer);
    ClassClosure* roll = platformClass(classes::CameraRoll);
    ClassClosure* camera = platformClass(classes::CameraUI);
    EXPECT_EQ(read(roll, "supportsAddBitmapData"), kFalseAtom);
    EXPECT_EQ(read(roll, "supportsBrowseForImage"), kFalseAtom);
    EXPECT_EQ(text(read(roll, "permissionStatus")), "denied");
    EXPECT_EQ(read(camera, "isSupported"), kFalseAtom);
    EXPECT_EQ(text(read(camera, "permissionStatus")), "denied");
    std::string message;
    EXPECT_EQ(raised([&] { make(classes::CameraRoll); }, &message), 3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    EXPECT_EQ(raised([&] { make(classes::CameraUI); }), 3731);
    EXPECT_EQ(raised([&] { before->requestPermission(); }), 3731);
    // The pointer has to be taken back before `mainPlayer`, a local, is destroyed. The two reads
    // that follow show that the worker's answers were not kept.
    player()->setPrimordialPlayer(nullptr);
    EXPECT_EQ(read(roll, "supportsAddBitmapData"), kTrueAtom);
    EXPECT_EQ(text(read(roll, "permissionStatus")), "granted");
}

TEST_F(MediaLibraryNativesTest, LaunchTakesOnlyTheTwoMediaTypes)
{
    grantCamera();
    CameraUIObject* camera = cameraUI();
    // The types are matched with their case, so "IMAGE" is refused just as an unknown or empty
    // word is, and no camera is shown for them.
    for (const char* type : { "IMAGE", "picture", "" })
        EXPECT_EQ(raised([&] {
            callByDispatchId(toplevel, camera, platformlib::CameraUIDispatch::launch, str(type)->toAtom());
        }),
            2004)
            << type;
    EXPECT_EQ(library->camerasShown, 0);
    callByDispatchId(toplevel, camera, platformlib::CameraUIDispatch::launch, str("video")->toAtom());
    EXPECT_TRUE(library->cameraVideo);
    // An answer left at its defaults counts as a cancel. It ends the launch, since one still
    // running makes another fail as busy.
    library->answer(library->camera, PickerAnswer {});
}

TEST_F(MediaLibraryNativesTest, SavingAndBrowsingNeedThePermission)
{
    mediaauthorization::answerPhotoLibrary(false);
    CameraRollObject* roll = cameraRoll();
    std::string message;
    // The permission is checked ahead of the work: the save raises at the call instead of sending
    // an error event, and the browse shows no picker.
    EXPECT_EQ(raised([&] { roll->addBitmapData(bitmap(2, 2)); }, &message), 3800);
    EXPECT_NE(message.find("CameraRoll"), std::string::npos) << message;
    EXPECT_EQ(raised([&] { roll->browseForImage(nullptr); }), 3800);
    EXPECT_EQ(library->pickersShown, 0);
    EXPECT_EQ(text(read(platformClass(classes::CameraRoll), "permissionStatus")), "denied");
}

TEST_F(MediaLibraryNativesTest, AddBitmapDataRefusesAMissingOrDisposedBitmap)
{
    grantPhotos();
    CameraRollObject* roll = cameraRoll();
    std::string message;
    EXPECT_EQ(raised([&] { roll->addBitmapData(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("bitmapData"), std::string::npos) << message;
    BitmapDataObject* gone = bitmap(2, 2);
    // The script object outlives its pixels, so a disposed bitmap gets its own number, 2015, where
    // null gets 2007.
    callByDispatchId(toplevel, gone, platformlib::BitmapDataDispatch::dispose);
    EXPECT_EQ(raised([&] { roll->addBitmapData(gone); }), 2015);
    EXPECT_TRUE(library->album.empty());
}

TEST_F(MediaLibraryNativesTest, BrowseOptionsKeepOnlySizesAndRectanglesThatAreValid)
{
    // `this->` is needed because the local variable hides the fixture's method of the same name,
    // even in its own initializer.
    CameraRollBrowseOptionsObject* options = this->options();
    options->setWidth(300);
    // Not-a-number fails every ordinary comparison, so a plain test for less than 0 would let it
    // through. It must be refused like -1, with the earlier width of 300 and the unset height of 0
    // kept.
    for (double bad : { -1.0, std::nan("") }) {
        EXPECT_EQ(raised([&] { options->setWidth(bad); }), 2004);
        EXPECT_EQ(raised([&] { options->setHeight(bad); }), 2004);
    }
    EXPECT_EQ(options->getWidth(), 300);
    EXPECT_EQ(options->getHeight(), 0);
    // Infinity is a valid size and is stored as it is, neither refused nor cut down here.
    options->setHeight(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isinf(options->getHeight()));

    // An empty rectangle is accepted; the refusals below are for a negative width and for null.
    options->setOrigin(hold(atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 0, 0))));
    // Slot 0 holds the class being constructed and the four arguments follow it, so the count
    // passed to `construct` is 4 for an array of five.
    Atom argv[5] = { platformClass(classes::Rectangle)->toAtom(), core()->doubleToAtom(1.5),
        core()->doubleToAtom(2.5), intToAtom(10), intToAtom(10) };
    options->setOrigin(
        hold(atomPointer<ScriptObject>(platformClass(classes::Rectangle)->construct(4, argv))));
    // Halves go to the even number: 1.5 and 2.5 both become 2. The far edges, 11.5 and 12.5, both
    // become 12, which leaves the size at 10 by 10.
    EXPECT_EQ(options->origin().xmin, 2);
    EXPECT_EQ(options->origin().xmax, 12);
    EXPECT_EQ(options->origin().ymin, 2);
    EXPECT_EQ(options->origin().ymax, 12);
    // The getter gives back the rounded whole numbers, not the fractions that were set.
    ScriptObject* back = options->getOrigin();
    EXPECT_EQ(number(read(back, "x")) + " " + number(read(back, "y")) + " " + number(read(back, "width"))
            + " " + number(read(back, "height")),
        "2 2 10 10");
    Atom negative[5] = { argv[0], intToAtom(0), intToAtom(0), intToAtom(-1), intToAtom(5) };
    EXPECT_EQ(raised([&] {
        options->setOrigin(
            hold(atomPointer<ScriptObject>(platformClass(classes::Rectangle)->construct(4, negative))));
    }),
        2004);
    EXPECT_EQ(raised([&] { options->setOrigin(nullptr); }), 2007);
    // The rectangle stored before the two refused calls is still in place.
    EXPECT_EQ(options->origin().xmax, 12);
}

TEST_F(MediaLibraryNativesTest, ASaveEndsInExactlyOneEvent)
{
    grantPhotos();
    CameraRollObject* roll = cameraRoll();
    hear(roll, { "complete", "error" });
    roll->addBitmapData(bitmap(8, 4, false, 0xFF3366CC));
    pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "complete" }));
    ASSERT_EQ(library->album.size(), 1u);
    // The album's bytes are decoded by a separate JPEG reader. The size is compared and the
    // colours are not, as JPEG doesn't keep them exactly.
    const OracleJpeg saved = readJpegWithOracle(library->album[0], 1);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.width, 8u);
    EXPECT_EQ(saved.height, 4u);

    // A failed write, and then a memory warning that comes too late.
    heard.clear();
    // Holds the write in the queue, so that the test can choose its result: 2038 is passed to the
    // callback and nothing goes into the album.
    library->deferWrites = true;
    roll->addBitmapData(bitmap(8, 4));
    library->completeWrites(2038);
    // The save has already ended with its error, so the warning finds nothing to stop and must not
    // cause a second event.
    medialibrary::deliverMemoryWarning();
    for (int i = 0; i < 5; ++i)
        pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "error:2038:Error #2038: File I/O Error." }));
}

TEST_F(MediaLibraryNativesTest, TooLittleMemoryOrAMemoryWarningEndsTheSaveWith3004)
{
    grantPhotos();
    CameraRollObject* roll = cameraRoll();
    hear(roll, { "complete", "error" });
    // Three ways to the same error: 127 bytes free where 8 * 4 pixels of 4 bytes need 128, an
    // unknown amount of free memory, and a write still waiting when the warning comes.
    const std::function<void()> setups[] = {
        [&] { library->freeBytes = 8 * 4 * 4 - 1; },
        [&] { library->knowsMemory = false; },
        [&] { library->deferWrites = true; },
    };
    for (const auto& setup : setups) {
        heard.clear();
        // Undoes the setup of the round before, so that one cause is tested at a time.
        library->freeBytes = uint64_t(1) << 32;
        library->knowsMemory = true;
        library->deferWrites = false;
        setup();
        roll->addBitmapData(bitmap(8, 4));
        // In the first two rounds the save has already failed and this must add nothing. In the
        // third it is what ends the save.
        medialibrary::deliverMemoryWarning();
        // The write held back in the third round comes due after its save was given up. It must be
        // skipped, or the album would gain a picture and script a second event.
        library->completeWrites();
        for (int i = 0; i < 5; ++i)
            pump();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].rfind("error:3004", 0), 0u) << heard[0];
    }
    EXPECT_TRUE(library->album.empty());
}

TEST_F(MediaLibraryNativesTest, ASecondBrowseGets2041WhileTheFirstGoesOn)
{
    grantPhotos();
    CameraRollObject* first = cameraRoll();
    CameraRollObject* second = cameraRoll();
    hear(first, { "select", "cancel", "error" });
    first->browseForImage(nullptr);
    // Kept to show afterwards that the refused browse did not put its own client in place of the
    // first one.
    medialibrary::PickerClient* shown = library->picker;
    // Both objects write to the same list, so the second gets a listener that marks its entries.
    second->addEventListener(str("error"),
        hold(listener([this](EventObject* e) { heard.push_back("second:" + number(read(e, "errorID"))); })),
        false, 0, false);
    second->browseForImage(nullptr);
    pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "second:2041" }));
    EXPECT_EQ(library->picker, shown);
    // The first browse can still be answered after the second was refused, and its end clears the
    // state that the camera rolls share.
    library->answer(library->picker, PickerAnswer {});
    pump();
    EXPECT_EQ(heard, std::vector<std::string>({ "second:2041", "cancel" }));
    EXPECT_FALSE(cameraroll::browseInProgress());
}

TEST_F(MediaLibraryNativesTest, APopoverIsSizedOnlyWhenOptionsAskAndItsWidthIsClamped)
{
    grantPhotos();
    library->tablet = true;
    CameraRollObject* roll = cameraRoll();
    struct Case {
        double width;
        double height;
        int32_t x, y, w, h;
        bool customized;
        double shownWidth;
    };
    // The width is held between 320 and 600, so 1000 becomes 600 and 100 becomes 320. A rectangle
    // without an area asks for nothing, while one of 30 by 40 is enough by itself, and the unset
    // width of 0 then becomes 320.
    const Case cases[] = {
        { 1000, 400, 0, 0, 0, 0, true, 600 },
        { 100, 0, 0, 0, 0, 0, true, 320 },
        { 0, 0, 10, 10, 0, 0, false, 0 },
        { 0, 0, 10, 20, 30, 40, true, 320 },
    };
    for (const Case& c : cases) {
        CameraRollBrowseOptionsObject* options = this->options();
        options->setWidth(c.width);
        options->setHeight(c.height);
        options->setOrigin(hold(atomPointer<ScriptObject>(toplevel->newRectangle(c.x, c.y, c.w, c.h))));
        roll->browseForImage(options);
        EXPECT_EQ(library->placement.customized, c.customized) << c.width;
        EXPECT_EQ(library->placement.width, c.shownWidth) << c.width;
        // Unlike the width, the height is passed on unchanged, 0 included. Placement is compared
        // just for the cases that ask for it.
        if (c.customized) {
            EXPECT_EQ(library->placement.height, c.height);
            EXPECT_EQ(library->placement.rectWidth, c.w);
        }
        // A tap outside the popover cancels it.
        PickerAnswer outside;
        outside.kind = PickerAnswer::Kind::Outside;
        // Ends this browse so that the next case can start; a browse still in progress would
        // refuse it with 2041.
        library->answer(library->picker, outside);
        pump();
    }
}

TEST_F(MediaLibraryNativesTest, APickedPictureIsUprightOnlyForNewerContent)
{
    grantPhotos();
    CameraRollObject* roll = cameraRoll();
    hear(roll, { "select" });
    // The same sideways picture, stored 4 by 3, is picked at both levels. Above 55 it arrives
    // turned, 3 by 4; at 55 it keeps its stored shape.
    for (int32_t level : { 56, 55 }) {
        player()->lowerApiLevel(level);
        roll->browseForImage(nullptr);
        library->answer(library->picker, pictureAnswer(positionPicture(4, 3, medialibrary::kRight)));
        pump();
        auto* promise = atomPointer<MediaPromiseObject>(read(lastEvent(), "data"));
        InputMediaStreamObject* stream = promise->getMediaStreamObject();
        hear(stream, { "complete" });
        stream->open();
        // The list needs no clearing between rounds: the "select" just heard is its last entry, so
        // this waits for the stream of this round.
        pump([&] { return heardLast("complete"); });
        // Nothing has been read yet, so the bytes available after "complete" are the whole encoded
        // picture.
        std::vector<uint8_t> bytes(stream->getBytesAvailable());
        for (uint8_t& b : bytes)
            b = uint8_t(stream->readUnsignedByte());
        const OracleJpeg picture = readJpegWithOracle(bytes, 1);
        ASSERT_TRUE(picture.ok);
        EXPECT_EQ(picture.width, level > 55 ? 3u : 4u) << level;
        EXPECT_EQ(picture.height, level > 55 ? 4u : 3u) << level;
    }
}

// --- Camera interface -----------------------------------------------------------------------

TEST_F(MediaLibraryNativesTest, TheCameraInterfaceIsSupportedUnlessTheModelHasNone)
{
    for (const auto& [model, supported] : { std::pair { "iPad1,1", false }, { "iPad2,1", true } }) {
        // The model changes between two reads of the same class property, so the answer has to be
        // worked out when it is read and not kept from the first time.
        library->model = model;
        EXPECT_EQ(read(platformClass(classes::CameraUI), "isSupported"), supported ? kTrueAtom : kFalseAtom)
            << model;
    }
}

TEST_F(MediaLibraryNativesTest, LaunchesFailAtOnceWithoutACameraOrWhileOneRuns)
{
    grantCamera();
    CameraUIObject* first = cameraUI();
    CameraUIObject* second = cameraUI();
    hear(first, { "error", "complete", "cancel" });
    hear(second, { "error" });
    library->hasCamera = false;
    // A missing camera is told by an event and not by a raised error, and it is heard without a
    // pump.
    first->internalLaunch(str("image"));
    EXPECT_EQ(heard, std::vector<std::string>({ "error:2014:unavailable" }));
    library->hasCamera = true;
    heard.clear();
    first->internalLaunch(str("image"));
    second->internalLaunch(str("image"));
    // The object whose own launch is running is refused like the other one, so the busy state
    // belongs to the interface as a whole. That gives two entries and one camera shown.
    first->internalLaunch(str("video"));
    EXPECT_EQ(heard, std::vector<std::string>({ "error:2041:busy", "error:2041:busy" }));
    EXPECT_EQ(library->camerasShown, 1);
    // Cancelling allows a new launch at once.
    library->answer(library->camera, PickerAnswer {});
    EXPECT_EQ(heard.back(), "cancel");
    second->internalLaunch(str("image"));
    EXPECT_EQ(library->camerasShown, 2);
    // Ends the second launch too, so that none is left running when the test is over.
    library->answer(library->camera, PickerAnswer {});
}

TEST_F(MediaLibraryNativesTest, ASidewaysPictureArrivesUpright)
{
    grantCamera();
    CameraUIObject* camera = cameraUI();
    hear(camera, { "complete" });
    camera->internalLaunch(str("image"));
    EXPECT_FALSE(library->cameraVideo);
    // Held sideways: stored 4 x 3, to be shown turned right.
    library->answer(library->camera, pictureAnswer(positionPicture(4, 3, medialibrary::kRight)));
    ASSERT_EQ(heard, std::vector<std::string>({ "complete" }));
    auto* promise = atomPointer<MediaPromiseObject>(read(lastEvent(), "data"));
    EXPECT_EQ(text(read(promise, "mediaType")), "image");
    InputMediaStreamObject* stream = promise->getMediaStreamObject();
    hear(stream, { "complete" });
    // The camera's own event is also named "complete". Left in the list, it would satisfy the wait
    // below before the stream had delivered its bytes.
    heard.clear();
    stream->open();
    pump([&] { return heardLast("complete"); });
    std::vector<uint8_t> bytes(stream->getBytesAvailable());
    for (uint8_t& b : bytes)
        b = uint8_t(stream->readUnsignedByte());
    const OracleJpeg picture = readJpegWithOracle(bytes, 1);
    ASSERT_TRUE(picture.ok);
    // Turning the stored 4 by 3 picture by a quarter swaps its sides, so 3 by 4 shows that the
    // turn was applied to the pixels before encoding.
    EXPECT_EQ(picture.width, 3u);
    EXPECT_EQ(picture.height, 4u);
}

TEST_F(MediaLibraryNativesTest, LaunchingNeedsTheCameraPermission)
{
    // The video capture permission covers still pictures as well: the launch refused below asks
    // for an image.
    mediaauthorization::answerCapture(mediaauthorization::Media::Video, false);
    CameraUIObject* camera = cameraUI();
    std::string message;
    EXPECT_EQ(raised([&] { camera->internalLaunch(str("image")); }, &message), 3800);
    EXPECT_NE(message.find("CameraUI"), std::string::npos) << message;
    // The refusal comes before the back end is asked to show anything.
    EXPECT_EQ(library->camerasShown, 0);
}

} // namespace
} // namespace tvmplus::player_vm_test
