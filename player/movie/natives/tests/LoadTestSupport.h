// player/movie/natives/tests/LoadTestSupport.h: what the tests of loads
// (Loader, URLStream) share: code run as content of a given site and
// sandbox, local files to load, the network pump's frame step, and the
// entry an event of a load leaves in the test's log.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {

class LoadTestFixture : public RaisingFixture {
protected:
    // Loads reach local files and servers on 127.0.0.1 only: a load of any
    // other host stays open with nothing arriving, and the test plays its
    // transport (the network is never asked).
    LoadTestFixture()
    {
        CorePlayer* p = player();
        p->setURLStreamSender([p](ResolvedURLStream& stream) {
            const UrlResolution url(stream.url.c_str());
            if (!url.isValid() || url.schemeKind() == UrlResolution::kFile || url.host() == "127.0.0.1")
                p->startURLTransport(stream);
        });
    }
    // The host's files say it publishes no policy (a master file's "none"),
    // so a check of another site is decided at once instead of waiting for
    // that site's policy file.
    void hostPublishesNoPolicy(const char* host)
    {
        PolicyHostRecord* record = player()->policyFiles().policyFileManager()->hostRecord(host);
        record->httpMeta = kMetaNone;
        record->httpSource = kMetaSourceSiteControl;
    }
    ~LoadTestFixture() override
    {
        for (const std::string& path : m_files)
            std::remove(path.c_str());
    }
    // Runs work as code of content at url in sandbox (0 remote, 1 local
    // with file access) of version; a script error it raises fails the test.
    // With fromTable, the context is the player's security table's for a
    // movie at url (local content in the sandbox given), as a loaded movie's
    // is, so that content it loads is judged by the same rules.
    void asCallerAt(const char* url, int32_t sandbox, const std::function<void()>& work, int version = 10,
        bool fromTable = false)
    {
        SecurityContext* context = fromTable ? player()->securityTable().getContextForMovie(
                                       UrlResolution(url), version, true, sandbox, nullptr)
                                             : SecurityContext::create(core()->gc(), this, version);
        ASSERT_NE(context, nullptr);
        if (!fromTable) {
            context->setUrl(url);
            context->setSandboxType(sandbox);
        }
        keep(context);
        PlayerToplevel* top = core()->newToplevel(context, 100);
        keep(top);
        CodeContextFrameGuard running(core(), top->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            ADD_FAILURE() << "the work raised " << messageOf(e);
        }
    }
    // A script URLRequest of url carrying headers as URLRequestHeader
    // elements, kept alive for the test.
    ScriptObject* scriptRequest(
        const std::string& url, const std::vector<std::pair<const char*, const char*>>& headers = {})
    {
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, argv));
        platformlib::URLRequestSlotsAccess<> slots(made);
        slots.setM_url(core()->newStringUTF8OrEmpty(url.c_str()));
        if (!headers.empty()) {
            ArrayObject* list = arrayClassOf(toplevel)->newArray(0);
            for (auto& [name, value] : headers) {
                Atom args[3] = { kUndefinedAtom, str(name)->toAtom(), str(value)->toAtom() };
                list->push(platformlib::URLRequestHeader_new(toplevel, 2, args));
            }
            slots.setM_requestHeaders(list);
        }
        return hold(made);
    }
    // The frame step of the player's network pump.
    // The network pump's frame step, then the player's message passes until
    // every transfer it started has told its news (a large file's reader,
    // an HTTP transfer), as the frames that follow would.
    void pump()
    {
        player()->dispatchURLStreams(false);
        for (int waited = 0; waited < 10000 && player()->hasNetworkWork(); ++waited) {
            player()->processMessageQueue(1000);
            if (player()->hasNetworkWork())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A file:// URL of a new local file holding bytes, removed with the test.
    // Named by the process and the suite as well: suites of one name's tests
    // run side by side under CTest, and one's removal took the other's file.
    std::string fileWith(const std::string& bytes)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = ::testing::TempDir() + "load-test-" + std::to_string(getpid()) + "-"
            + test->test_suite_name() + "-" + std::to_string(m_files.size()) + "-" + test->name();
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        m_files.push_back(path);
        return "file://" + path;
    }
    // The event's type, with the counts of a progress event, the status of
    // an httpStatus event (when asked) or the error id of an error event.
    std::string eventEntry(EventObject* e, bool withStatus)
    {
        // Plain events have no error id: reading one raises.
        auto number = [&](const char* name) -> std::string {
            try {
                const Atom value = toplevel->getPublicProperty(e->toAtom(), str(name));
                return std::to_string(int64_t(core()->atomToNumber(value)));
            } catch (const ScriptException&) {
                return std::string();
            }
        };
        std::string entry = textOf(e->getType());
        if (entry == "progress")
            entry += " " + number("bytesLoaded") + "/" + number("bytesTotal");
        else if (entry == "httpStatus" && withStatus)
            entry += " " + number("status");
        else if (const std::string id = number("errorID"); !id.empty())
            entry += " " + id;
        return entry;
    }

private:
    std::vector<std::string> m_files;
};

} // namespace tvmplus::player_vm_test
