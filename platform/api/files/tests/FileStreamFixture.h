// platform/api/files/tests/FileStreamFixture.h: FileStreams of the test's
// player, byte arrays to read into and write from, and a wait for the
// asynchronous streams' events.
#pragma once

#include "gen/builtin/ByteArray.h"
#include "gen/platform/FileStream.h"
#include "platform/api/files/AsyncFileStream.h"
#include "platform/api/files/FileStreamObject.h"
#include "platform/api/files/tests/FileFixture.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"

#include <chrono>
#include <deque>
#include <thread>

namespace tvmplus::player_vm_test {

class FileStreamTest : public FileTest {
protected:
    // The streams' threads end before the test's files go.
    ~FileStreamTest() override
    {
        settleUntil([&] { return !player()->networkObjects()->hasWorkingObjectOf(player()); });
    }
    FileStreamObject* newStream(bool held = true)
    {
        ClassClosure* type = platformClass(platformlib::classes::FileStream);
        Atom argv[1] = { type->toAtom() };
        auto* stream = static_cast<FileStreamObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        return held ? hold(stream) : stream;
    }
    // A stream of the file under the test's root, opened in mode (null:
    // the default), or the id of the error the open raised.
    FileStreamObject* opened(
        const std::string& relative, const char* mode, bool async = false, int32_t* error = nullptr)
    {
        FileStreamObject* stream = newStream();
        FileObject* file = at(relative);
        const int32_t id = raised([&] {
            String* m = mode ? core()->newStringLatin1(mode) : nullptr;
            async ? stream->openAsync(file, m) : stream->open(file, m);
        });
        if (error)
            *error = id;
        else
            EXPECT_EQ(id, 0) << relative << " " << (mode ? mode : "null");
        return stream;
    }
    ByteArrayObject* bytes(const std::string& content = "")
    {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        auto* array = hold(atomPointer<ByteArrayObject>(type->construct(0, argv)));
        array->store().write(content.data(), uint32_t(content.size()));
        array->store().setPosition(0);
        return array;
    }
    static std::string contentOf(ByteArrayObject* array)
    {
        const ByteArray& store = array->store();
        return std::string(reinterpret_cast<const char*>(store.readableBuffer()), store.getLength());
    }
    // Runs the player's message pass until done() holds (at most 10 s).
    template <class Done> bool settleUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            player()->processMessageQueue(1000);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A record of events that lives as long as the test's listeners.
    std::vector<std::string>& newLog() { return m_logs.emplace_back(); }
    // Records the stream's events in order, with their numbers.
    void listen(FileStreamObject* stream, std::vector<std::string>& heard)
    {
        for (const char* type : { "ioError", "progress", "outputProgress", "complete", "close" })
            stream->addEventListener(str(type), hold(listener([this, &heard](EventObject* e) {
                const std::string type = textOf(atomPointer<String>(RaisingFixture::read(e, "type")));
                std::string line = type;
                auto number = [&](const char* name) {
                    return " " + std::to_string(int64_t(core()->atomToNumber(RaisingFixture::read(e, name))));
                };
                if (type == "ioError")
                    line += number("errorID");
                if (type == "progress")
                    line += number("bytesLoaded") + number("bytesTotal");
                if (type == "outputProgress")
                    line += number("bytesPending") + number("bytesTotal");
                heard.push_back(line);
            })),
                false, 0, false);
    }

    std::deque<std::vector<std::string>> m_logs;
};

} // namespace tvmplus::player_vm_test
