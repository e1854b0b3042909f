// media/stream/tests/URLLoadBrokerTest.cpp
#include "media/stream/script/URLLoadBroker.h"

#include "net/access/UrlStreamSecurity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps every answer in order, so a test can tell a consumer that was never answered (empty) from
// one that was refused (a single false).
struct Consumer final : LoadConsumer {
    void checkDone(bool allowed) override { answers.push_back(allowed); }
    std::vector<bool> answers;
};

struct Delivered {
    std::string url;
    bool success;
    std::string headers;
};

class URLLoadBrokerTest : public ::testing::Test {
protected:
    // Both callbacks capture the fixture. Each test's broker is a local of the test body, so it is
    // gone before the fixture and its task list are.
    URLLoadBroker::Player player()
    {
        URLLoadBroker::Player p;
        p.decide = [this](std::unique_ptr<UrlStreamSecurity> check) {
            // An immediate answer arrives inside the broker's own call, and the check is destroyed
            // on return. Otherwise held takes ownership and the test answers later.
            if (answerAtOnce)
                check->answer(1);
            else
                held.push_back(std::move(check));
        };
        p.deliver = [this](const std::string& url, SecurityContext*, bool success, const char*,
                        const std::string& headers) {
            delivered.push_back({ url, success, headers });
        };
        return p;
    }
    PolicyResponse response(const char* url, int status, bool success = true)
    {
        PolicyResponse r;
        r.ready = true;
        r.success = success;
        r.requestUrl = url;
        r.httpStatus = status;
        r.body = { '<', 'x', '/', '>', '?' };
        r.contentType = "text/x-policy";
        r.hasContentType = true;
        return r;
    }

    NetworkTaskList tasks;
    bool answerAtOnce = true;
    std::vector<std::unique_ptr<UrlStreamSecurity>> held;
    std::vector<Delivered> delivered;
    SecurityContext* const context = reinterpret_cast<SecurityContext*>(0x10);
};

TEST_F(URLLoadBrokerTest, ResponsesGoOnePerStepOldestFirstAndOnlyStatusesUpTo399Succeed)
{
    URLLoadBroker broker(player(), &tasks);
    // The three cases separate flag from status: 404 fails despite a true flag, 399 is the highest
    // status that passes, and 200 fails because its flag is false.
    broker.addResponse(response("http://a/crossdomain", 404));
    broker.addResponse(response("http://b/crossdomain", 399));
    broker.addResponse(response("http://c/crossdomain", 200, false));
    // All three responses are waiting by now, yet one step may deliver only the first.
    tasks.runAll();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].url, "http://a/crossdomain");
    EXPECT_FALSE(delivered[0].success) << "a 404 is no success whatever its flag";
    EXPECT_EQ(delivered[0].headers, "Content-Type: text/x-policy\r\n\r\n");
    tasks.runAll();
    tasks.runAll();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1].url, "http://b/crossdomain");
    EXPECT_TRUE(delivered[1].success);
    EXPECT_FALSE(delivered[2].success);
}

TEST_F(URLLoadBrokerTest, AChecksAnswerReachesItsConsumerAtOnceOrAtALaterStep)
{
    URLLoadBroker broker(player(), &tasks);
    auto refused = std::make_shared<Consumer>();
    // No step runs before the expectation: without a security source the refusal has to come from
    // within open itself.
    broker.open("http://a/movie.vqv", refused);
    EXPECT_EQ(refused->answers, std::vector<bool> { false }) << "no security source";

    broker.setSecuritySource(context, "http://host/movie.qmv");
    auto now = std::make_shared<Consumer>();
    broker.open("http://a/movie.vqv", now);
    tasks.runAll();
    EXPECT_EQ(now->answers, std::vector<bool> { true });
    EXPECT_EQ(broker.waitingChecks(), 0u) << "decided during the step";
    EXPECT_EQ(broker.activeChecks(), 0u);

    answerAtOnce = false;
    auto later = std::make_shared<Consumer>();
    broker.open("http://b/movie.vqv", later);
    tasks.runAll();
    EXPECT_TRUE(later->answers.empty());
    EXPECT_EQ(broker.waitingChecks(), 1u);
    ASSERT_EQ(held.size(), 1u);
    // An answer of 2 refuses where 1 allows, and it must reach the consumer without another
    // runAll.
    held[0]->answer(2);
    EXPECT_EQ(later->answers, std::vector<bool> { false });
    EXPECT_EQ(broker.waitingChecks(), 0u);
    // A cancelled consumer hears nothing of its check.
    auto cancelled = std::make_shared<Consumer>();
    broker.open("http://c/movie.vqv", cancelled);
    // The step comes before the cancel so that the check is already in held, and its answer
    // arrives for a consumer that has gone.
    tasks.runAll();
    broker.cancel(cancelled.get());
    // The newest check is at the back; the one answered earlier still sits at held[0].
    held.back()->answer(1);
    EXPECT_TRUE(cancelled->answers.empty());
}

TEST_F(URLLoadBrokerTest, ATaskLeavingTheListFromItsOwnRunDoesNotWait)
{
    struct SelfRemoving final : NetworkTask {
        NetworkTaskList* list = nullptr;
        int runs = 0;
        bool run() override
        {
            ++runs;
            // The task is still running when it unregisters. A list that waited here for the run
            // to finish would block its own thread for good.
            list->unregister(this);
            return true;
        }
    } task;
    task.list = &tasks;
    URLLoadBroker broker(player(), &tasks);
    tasks.registerTask(&task);
    EXPECT_TRUE(tasks.runAll());
    EXPECT_EQ(task.runs, 1);
    // The broker's own task is the one that remains.
    EXPECT_EQ(tasks.count(), 1u);
    tasks.runAll();
    EXPECT_EQ(task.runs, 1);
}

} // namespace
