// net/p2p/overlay/tests/P2PGroupPeerProcessTest.cpp: four p2p-peer
// processes in group mode on 127.0.0.1 beside an overlay in this process,
// linked in a ring. One process posts "hello" and publishes a stream of 200
// messages; the next offers ten objects that the one after it fetches. Every member's
// log shows the posting once and the 200 messages in order.
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/tests/P2PPeerProcess.h"
#include "runtime/gc/FixedMalloc.h"
#include "tools/p2p-peer/P2PPeerHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace p2p {
namespace {

// Runs a small group across real processes and judges it by what each one prints. Each child
// writes its id to a file and is later told whom to contact through a neighbours file, so the ids
// are gathered before the links are made. The overlay in this process is driven by turning its
// host on the test's own thread, and its arrivals collect in the listener below. Children are
// judged by the prefixes of their log lines, which stay readable after they stop. The overlay is
// closed and released before the instance it runs on.
class GroupMember : public P2POverlayListener {
public:
    bool onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length) override
    {
        postings.emplace_back(bytes, bytes + length);
        return P2POverlayListener::onPosting(overlay, bytes, length);
    }
    void onStreamAnnounced(P2POverlay*, P2PGroupStream* stream) override
    {
        // Only in-order delivery lets the test compare the received list with the sent one element
        // by element.
        static_cast<P2PGroupStreamReceiver*>(stream)->open(nullptr, P2PGroupStreamReceiver::kInOrder);
    }
    void onStreamData(
        P2POverlay*, P2PGroupStream*, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t) override
    {
        messages.emplace_back(bytes, bytes + length);
    }
    std::vector<std::string> postings;
    std::vector<std::string> messages;
};

std::string readFirstWord(const std::string& path)
{
    // Tries for about 10 seconds (2000 times 5 ms), opening the file afresh each time because the
    // child may not have written it yet. An empty result means time ran out.
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in(path);
        std::string word;
        if (in >> word)
            return word;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string();
}

std::vector<uint8_t> bytesOfHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // Two digits make one byte, so "0f21" gives 0x0f and 0x21. An odd last digit is dropped, and a
    // pair that does not start as a number makes std::stoi throw.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::string> linesWith(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : log) {
        // Searching backwards from position 0 can match only at the start of the line. The prefix
        // is cut off, so "group posting 5 hello" yields "5 hello".
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}

// The payloads of a member's stream lines ("stream-message FIRST TEXT").
std::vector<std::string> streamTexts(const std::vector<std::string>& log)
{
    std::vector<std::string> texts;
    for (const std::string& line : linesWith(log, "group stream-message ")) {
        // Only the first space splits, so "12 live-12" gives "live-12" and later spaces stay in
        // the text. A line without a space still counts, as an empty text.
        const size_t space = line.find(' ');
        texts.push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return texts;
}

class P2PGroupPeerProcessTest : public P2PFixture { };

TEST_F(P2PGroupPeerProcessTest, FourPeersAndAnOverlayHereShareAPostingAStreamAndObjects)
{
    // The process id keeps the files of test runs going on at the same time apart.
    const std::string base = testing::TempDir() + "p2p-group-" + std::to_string(getpid()) + "-";
    // The position in this list is the child's index in peers and ids, and the checks below rely
    // on it: 0 publishes, 2 fetches.
    const std::vector<std::vector<std::string>> roles = {
        { "--post", "hello", "--publish", "live:200" },
        { "--have", "0-9" },
        { "--want", "0-9" },
        {},
    };
    std::vector<std::unique_ptr<PeerProcess>> peers;
    std::vector<std::string> ids;
    for (size_t i = 0; i < roles.size(); ++i) {
        const std::string stem = base + std::to_string(i);
        // A leftover id file would be read as the new child's id, and a leftover neighbours file
        // could link it too early.
        std::remove((stem + ".id").c_str());
        std::remove((stem + ".neighbours").c_str());
        std::vector<std::string> args = { "--group", "parlour-live", "--id-file", stem + ".id",
            "--neighbours-file", stem + ".neighbours" };
        args.insert(args.end(), roles[i].begin(), roles[i].end());
        peers.push_back(std::make_unique<PeerProcess>(args));
        ASSERT_GT(peers.back()->port(), 0);
        ids.push_back(readFirstWord(stem + ".id"));
        ASSERT_FALSE(ids.back().empty());
    }

    P2PPeerHost host(0, nullptr);
    ASSERT_TRUE(host.bind(0));
    GroupMember here;
    // Spelled out as characters so that sizeof gives 12; a string literal would add its closing
    // zero and name a different group.
    const uint8_t group[] = { 'p', 'a', 'r', 'l', 'o', 'u', 'r', '-', 'l', 'i', 'v', 'e' };
    P2POverlay* overlay = P2POverlay::create(&host.instance(), group, sizeof group, nullptr, 0, &here);
    ASSERT_NE(overlay, nullptr);

    // The members but the publisher link first (1 to 2, 2 to 3, 3 to 1,
    // this process to 3); the publisher (to 1, and this process to it) once
    // they are linked, so that each hears of the stream as it starts.
    auto listNeighbour = [&](size_t i, size_t to) {
        const std::string stem = base + std::to_string(i);
        // Written under another name and closed before the rename, so a child never reads a
        // half-written line.
        std::ofstream out(stem + ".neighbours.part");
        out << ids[to] << " " << peers[to]->port() << "\n";
        out.close();
        std::rename((stem + ".neighbours.part").c_str(), (stem + ".neighbours").c_str());
    };
    auto linkHere = [&](size_t i) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(peers[i]->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        P2PAddress* candidate = new P2PAddress();
        candidate->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&address));
        const std::vector<uint8_t> id = bytesOfHex(ids[i]);
        EXPECT_TRUE(
            overlay->addKnownPeer(id.data(), uint32_t(id.size()), { candidate }, P2POverlay::kNeighbourPeer));
        // Gives up the reference held since the new above.
        candidate->release();
    };
    auto turnFor = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The minimum is taken while the value is still unsigned, as a very large one could turn
        // negative as an int. The cap of 10 also keeps the clock checked often.
        while (std::chrono::steady_clock::now() < until)
            host.turn(int(std::min<uint32_t>(host.instance().setTimerNotifications(false), 10)));
    };
    listNeighbour(1, 2);
    listNeighbour(2, 3);
    listNeighbour(3, 1);
    linkHere(3);
    // Waits at most about 10 seconds and then goes on regardless; a missing link shows up in the
    // checks at the end.
    for (int i = 0; i < 100; ++i) {
        turnFor(100);
        bool linked = overlay->neighbourCount() > 0;
        // Starts at 1 because the publisher has not been given a neighbour yet.
        for (size_t p = 1; p < peers.size(); ++p)
            linked = linked && !linesWith(peers[p]->log(), "group neighbour-connected").empty();
        if (linked)
            break;
    }
    listNeighbour(0, 1);
    linkHere(0);

    // Until every member has the whole stream, has heard it end, and has
    // the objects, or a minute: on a busy machine the end's notice can
    // come some turns after the last message.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto complete = [&] {
        if (here.messages.size() < 200)
            return false;
        for (size_t i = 1; i < peers.size(); ++i) {
            const std::vector<std::string> log = peers[i]->log();
            // Counts are enough to stop waiting; content and order are compared after the loop.
            if (streamTexts(log).size() < 200 || linesWith(log, "group stream-ended").empty())
                return false;
        }
        return linesWith(peers[2]->log(), "group object ").size() >= 10;
    };
    int turns = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        host.turn(int(std::min<uint32_t>(host.instance().setTimerNotifications(false), 10)));
        // Scanning every child's log is costly, so it happens once in 100 turns.
        if (++turns % 100 == 0 && complete())
            break;
    }
    // Read while the overlay is still open and held.
    const double members = overlay->estimatedMemberCount();
    overlay->close();
    overlay->release();
    host.instance().close();
    // Closing needs further turns to finish, so the host gets up to 200 of them.
    for (int i = 0; i < 200 && !host.closed(); ++i)
        host.turn(10);
    for (auto& peer : peers)
        EXPECT_EQ(peer->stop(), 0);

    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i)
        sent.push_back("live-" + std::to_string(i));
    EXPECT_EQ(here.postings, std::vector<std::string> { "hello" });
    EXPECT_TRUE(here.messages == sent) << here.messages.size() << " stream messages here";
    EXPECT_GE(members, 3.0) << "at least its two neighbours and itself";
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::vector<std::string> log = peers[i]->log();
        EXPECT_EQ(linesWith(log, "group posting "), std::vector<std::string> { "5 hello" }) << i;
        const std::vector<std::string> texts = streamTexts(log);
        // Only explains a failure: if it stays empty while the comparison fails, the cause is
        // order or repetition, not loss.
        std::string missing;
        for (const std::string& text : sent) {
            if (std::find(texts.begin(), texts.end(), text) == texts.end())
                missing += " " + text;
        }
        EXPECT_TRUE(texts == sent) << i << ": " << texts.size() << " stream messages, missing" << missing;
        EXPECT_EQ(linesWith(log, "group stream-ended").size(), 1u) << i;
        EXPECT_FALSE(linesWith(log, "group neighbour-connected").empty()) << i;
        EXPECT_FALSE(linesWith(log, "group members ").empty()) << i;
    }
    std::vector<std::string> objects = linesWith(peers[2]->log(), "group object ");
    // Objects may arrive in any order. Sorting as text matches number order here because the
    // indexes 0 to 9 have one digit.
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects.size(), 10u);
    // The size check above does not end the test, and front() on an empty vector is undefined.
    if (!objects.empty()) {
        EXPECT_EQ(objects.front(), "0 object-0");
    }
}

} // namespace
} // namespace p2p
