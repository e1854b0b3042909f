// platform/ios/sensors/tests/PermissionTest.cpp: the permission manager's
// requests: one prompt a type, answers in asking order on the main queue,
// decided permissions answered at once, older content never asked, and
// answers that find no player dropped.
#include "platform/ios/sensors/MediaAuthorization.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "platform/ios/sensors/tests/SensorFixture.h"

#include <string>
#include <vector>

namespace {

// Adds the capture and photo state to what the base fixture resets. The device is reset after the
// base is set up and before it is torn down, so the base is in place both times.
class Permissions : public SensorFixture {
protected:
    void SetUp() override
    {
        SensorFixture::SetUp();
        mediaauthorization::resetDevice();
    }
    void TearDown() override
    {
        mediaauthorization::resetDevice();
        SensorFixture::TearDown();
    }
    // One instance serves all the tests, so what it remembers, such as the last answer for a type,
    // can come from an earlier test. Pending requests do not carry over, because each Requester
    // cancels itself.
    PermissionManager& manager = PermissionManager::getInstance();
};

// Records what it heard, into a log shared by several requesters.
class Requester : public PermissionRequester {
public:
    // The log is kept by reference and must outlive the requester; the tests declare it first for
    // that reason.
    Requester(std::string name, std::vector<std::string>& log, CorePlayer* player)
        : m_name(std::move(name))
        , m_log(log)
        , m_player(player)
    {
    }
    // The manager is handed a plain pointer, and some tests end with a request still pending.
    // Cancelling here keeps a later answer from reaching a destroyed requester.
    ~Requester() override { PermissionManager::getInstance().cancel(this); }
    // An entry is name, type number and status text: a camera grant to "first" is logged as "first
    // 4 granted".
    void permissionAnswered(int32_t type, int32_t status) override
    {
        m_log.push_back(m_name + " " + std::to_string(type) + " " + PermissionManager::statusText(status));
    }
    CorePlayer* corePlayer() const override { return m_player; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    CorePlayer* m_player;
};

TEST_F(Permissions, OlderContentSeesEveryPermissionGrantedWithoutAPrompt)
{
    std::vector<std::string> log;
    Requester asker("a", log, player);
    // The 20 passed with each call is the content's version, and it alone decides the answer: even
    // 7, which is no known type, is granted. The same type asked without it, below, is unknown.
    for (int32_t type : { 1, 2, 4, 8, 22, 50, 7 }) {
        EXPECT_EQ(manager.status(type, 20), PermissionManager::kGranted) << type;
        manager.request(type, &asker, 20);
    }
    // The queue has not been run, so all seven answers came from within request() itself.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(mediaauthorization::promptsShown(), 0);
    EXPECT_EQ(manager.pendingCount(), 0u);
    EXPECT_EQ(manager.status(8), PermissionManager::kGranted) << "files are always granted";
    EXPECT_EQ(manager.status(7), PermissionManager::kUnknown) << "a type nobody knows";
}

TEST_F(Permissions, OnePromptServesEveryRequesterOfATypeInTheOrderTheyAsked)
{
    std::vector<std::string> log;
    Requester first("first", log, player), second("second", log, player), other("other", log, player);
    manager.request(PermissionManager::Camera, &first);
    manager.request(PermissionManager::Camera, &second);
    manager.request(PermissionManager::Microphone, &other);
    EXPECT_EQ(mediaauthorization::promptsShown(), 2) << "one for the camera, one for the microphone";
    EXPECT_EQ(mediaauthorization::answerCapture(mediaauthorization::Media::Video, true), 1);
    EXPECT_TRUE(log.empty()) << "answers arrive on the main thread";
    runMainQueue();
    EXPECT_EQ(log, (std::vector<std::string> { "first 4 granted", "second 4 granted" }));
    EXPECT_EQ(manager.lastAnswer(PermissionManager::Camera), PermissionManager::kGranted);
    EXPECT_EQ(manager.status(PermissionManager::CameraUI), PermissionManager::kGranted) << "the same device";

    // Decided now: answered at once, nothing queued, no prompt.
    manager.request(PermissionManager::Camera, &first);
    EXPECT_EQ(log.back(), "first 4 granted");
    EXPECT_EQ(mediaauthorization::promptsShown(), 2);
    mediaauthorization::answerCapture(mediaauthorization::Media::Audio, false);
    runMainQueue();
    EXPECT_EQ(log.back(), "other 2 denied");
    EXPECT_EQ(manager.pendingCount(), 0u);
}

TEST_F(Permissions, EveryListedPhotoGroupPostsButOnlyTheFirstFindsRequesters)
{
    std::vector<std::string> log;
    Requester asker("roll", log, player);
    manager.request(PermissionManager::CameraRoll, &asker);
    // Three groups mean three posted answers. The first one takes the waiting requester off the
    // list, so the other two find nobody and the log holds a single entry.
    mediaauthorization::answerPhotoLibrary(true, 3);
    runMainQueue();
    EXPECT_EQ(log, (std::vector<std::string> { "roll 22 granted" }));

    // Makes the library undecided again, so that the second request waits for the refusal instead
    // of being met by the earlier grant.
    mediaauthorization::resetDevice();
    manager.request(PermissionManager::CameraRoll, &asker);
    mediaauthorization::answerPhotoLibrary(false);
    runMainQueue();
    EXPECT_EQ(log.back(), "roll 22 denied");
}

TEST_F(Permissions, RequestsTheDeviceCannotAskOrTheLocationSourceAsksStayPending)
{
    std::vector<std::string> log;
    Requester where("where", log, player), mic("mic", log, player);
    manager.request(PermissionManager::Location, &where);
    mediaauthorization::setCanRequestCaptureAccess(false);
    manager.request(PermissionManager::Microphone, &mic);
    EXPECT_EQ(mediaauthorization::promptsShown(), 0);
    runMainQueue();
    EXPECT_TRUE(log.empty());
    // Stands for the location source reporting its answer. notify() calls the requesters directly,
    // with no queue run needed, and serves just its own type, so the pending count drops from two
    // to one.
    manager.notify(PermissionManager::Location, PermissionManager::kOnlyWhenInUse);
    EXPECT_EQ(log, (std::vector<std::string> { "where 1 onlyWhenInUse" }));
    EXPECT_EQ(manager.pendingCount(), 1u) << "the microphone still waits";
}

TEST_F(Permissions, AnAnswerWithNoPlayerToEnterIsDroppedAndTheRequesterWaits)
{
    std::vector<std::string> log;
    Requester orphan("orphan", log, nullptr);
    // Read beforehand rather than assumed, since an earlier test may have left a camera answer in
    // the shared manager.
    const int32_t before = manager.lastAnswer(PermissionManager::Camera);
    manager.request(PermissionManager::Camera, &orphan);
    mediaauthorization::answerCapture(mediaauthorization::Media::Video, true);
    // The posted answer does run here, but with a null player it neither calls the requester, nor
    // takes it off the list, nor records itself as the last answer.
    runMainQueue();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.pendingCount(), 1u);
    EXPECT_EQ(manager.lastAnswer(PermissionManager::Camera), before);
}

} // namespace
