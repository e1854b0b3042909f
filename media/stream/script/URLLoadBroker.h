// media/stream/script/URLLoadBroker.h
//
// NetworkTaskList: the player's network tasks, each run once at every
// network step of its frame loop and told about two player events (a view
// torn down, a view changed). runAll calls each task without holding the
// list's lock, so a task may register or unregister others; unregister
// therefore waits while the task runs on another thread (never on its own).
//
// URLLoadBroker: one such task. It starts the security check every URL load
// through it needs, keeps the checks that could not be decided at once and
// decides them again at the next network step, and hands each completed
// policy-file response to the policy-file manager, one per step, oldest
// first. A response's status decides its success together with its own
// flag: only 200 to 399 succeed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SecurityContext;
class UrlStreamSecurity;

class NetworkTask {
public:
    virtual ~NetworkTask() = default;
    // Whether it did network work.
    virtual bool run() = 0;
    virtual void viewTornDown() { }
    virtual void viewChanged() { }
};

class NetworkTaskList {
public:
    void registerTask(NetworkTask* task);
    void unregister(NetworkTask* task);
    bool runAll();
    void broadcastFirst();
    void broadcastSecond();
    size_t count();

private:
    std::vector<NetworkTask*> m_tasks;
    NetworkTask* m_running = nullptr;
    std::thread::id m_runningThread;
    std::recursive_mutex m_lock;
};

// What a load through the broker waits on: the outcome of its check.
class LoadConsumer {
public:
    virtual ~LoadConsumer() = default;
    virtual void checkDone(bool allowed) = 0;
};

struct PolicyResponse {
    bool ready = false;
    bool success = false;
    bool active = true;
    bool skipCheck = false;
    std::vector<uint8_t> body;
    std::string contentType;
    bool hasContentType = false;
    std::string requestUrl;
    SecurityContext* context = nullptr;
    int32_t httpStatus = 0;
};

class URLLoadBroker final : public NetworkTask {
public:
    // What the broker uses of its player. decide makes the request-policy
    // decision of a check (answering it through its completion, at once or
    // later); deliver hands a response to the policy-file manager.
    struct Player {
        std::function<bool()> gone = [] { return false; };
        std::function<bool()> skipAllChecks = [] { return false; };
        std::function<void(std::unique_ptr<UrlStreamSecurity>)> decide;
        std::function<void(const std::string& url, SecurityContext* context, bool success, const char* body,
            const std::string& headers)>
            deliver;
    };
    // list: the player's tasks, which the broker joins (and leaves when
    // destroyed).
    URLLoadBroker(Player player, NetworkTaskList* list);
    ~URLLoadBroker() override;

    void setSecuritySource(SecurityContext* context, std::string identityUrl);
    void open(const std::string& url, std::shared_ptr<LoadConsumer> consumer);
    void cancel(const LoadConsumer* consumer);
    void addResponse(PolicyResponse response) { m_responses.push_back(std::move(response)); }
    // Every network step.
    bool run() override { return process() != 0; }
    int process();

    size_t waitingChecks() const { return m_waiting.size(); }
    size_t activeChecks() const { return m_active.size(); }
    size_t pendingResponses() const { return m_responses.size(); }

private:
    struct Check;
    void onCheckDone(const std::shared_ptr<Check>& check, int32_t verdict);
    void deliverResponse(PolicyResponse& response);

    Player m_player;
    NetworkTaskList* m_list;
    SecurityContext* m_sourceContext = nullptr;
    std::string m_sourceUrl;
    std::vector<PolicyResponse> m_responses;
    std::vector<std::shared_ptr<Check>> m_waiting;
    std::vector<std::shared_ptr<Check>> m_active;
    std::vector<std::shared_ptr<Check>> m_pending;
    bool m_resolvedNow = false;
};
