// The device's network changes end to end: the network movie
// (HostNetwork, tests/script/HostScript.decl) played by the session as the
// main program plays it, in a network namespace of its own (unshare -rn)
// with a virtual link pair the test makes and brings up and down. The
// route-netlink watch that the application's first "networkChange"
// listener starts tells the player of each change, and the script hears
// one "networkChange" for the link coming up and one for it going down.
// The same movie's Loader of "app:/../x.png" is refused, with one error
// event, and its Loader of "app:/dir/a.png" shows the picture.
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kInNamespace = "VH_IN_NETWORK_NAMESPACE";

// How often text occurs in trace.
int occurrences(const std::string& trace, const std::string& text)
{
    int count = 0;
    for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + text.size()))
        ++count;
    return count;
}

class NetworkChangeTest : public ::testing::Test {
protected:
    // Runs frames until text has been traced count times in all (or limit
    // frames), a little wall time between them for the watch's thread; the
    // frame that did, or 0.
    int runUntil(HostSession& session, const std::string& text, int count, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            testing::internal::CaptureStderr();
            session.runFrame();
            m_trace += testing::internal::GetCapturedStderr();
            if (occurrences(m_trace, text) >= count)
                return frame;
            usleep(2000);
        }
        return 0;
    }
    std::string m_trace;
};

// Runs the named test of this program again inside a new user and network
// namespace; its exit status and output, or status -1 when the system
// refuses such a namespace.
ProgramRun runInNamespace(const std::string& filter)
{
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
        return ProgramRun {};
    // The program by its own path: its /proc link is not the new
    // namespace's to follow.
    std::error_code failure;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", failure).string();
    const std::string wrapper = std::string(kInNamespace) + "=1 unshare -rn";
    return runProgramAt(wrapper.c_str(), "'" + self + "' --gtest_filter=" + filter);
}

TEST_F(NetworkChangeTest, TheApplicationHearsALinkComeAndGoAndItsBundleLoadsStayInside)
{
    if (!std::getenv(kInNamespace)) {
        // Never on this machine's own network: the body runs in a
        // namespace of its own, where only the test's links exist.
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        const ProgramRun run = runInNamespace(std::string(info->test_suite_name()) + "." + info->name());
        if (run.status == -1)
            GTEST_SKIP() << "this system refuses user and network namespaces (unshare -rn)";
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    // The machine's kernel may lack the dummy link type; a pair of
    // virtual links serves as well, and comes up without a carrier, so no
    // address arrives of itself.
    ASSERT_EQ(std::system("ip link add d0 type veth peer name d1"), 0);
    // 16 x 8 pixels of #20C040 in the bundle's "dir" folder.
    const std::filesystem::path bundle = std::filesystem::path(VH_NETWORK_MOVIE).parent_path();
    const std::filesystem::path picture = bundle / "dir" / "a.png";
    std::filesystem::create_directories(picture.parent_path());
    ASSERT_TRUE(writeImagePng(std::vector<uint32_t>(16 * 8, 0xFF20C040), 16, 8, picture.string()));
    // The same picture just outside the bundle, where "app:/../x.png"
    // would lead if a bundle path could climb out.
    const std::filesystem::path outside = bundle.parent_path() / "x.png";
    ASSERT_TRUE(writeImagePng(std::vector<uint32_t>(16 * 8, 0xFF20C040), 16, 8, outside.string()));

    HostSession session;
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_NETWORK_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << session.error();
    ASSERT_NE(m_trace.find("HostNetwork listening\n"), std::string::npos) << m_trace;

    // The picture loads and shows on the stage at the Loader's place; the
    // path out of the bundle names no file (though one lies there): one
    // error event, no content.
    EXPECT_GT(runUntil(session, "complete Bitmap 16 8 ff20c040 rooted\n", 1, 200), 0) << m_trace;
    EXPECT_GT(runUntil(session, "HostNetwork ioError", 1, 50), 0) << m_trace;
    EXPECT_EQ(occurrences(m_trace, "HostNetwork ioError 2035\n"), 1) << m_trace;
    EXPECT_EQ(occurrences(m_trace, "complete"), 1) << m_trace;
    runUntil(session, "never traced", 1, 2);
    const EAGLLayer& layer = session.layer();
    const std::vector<uint32_t> painted = layer.presentedImage();
    std::vector<uint32_t> whole;
    ASSERT_TRUE(session.paintWholeBeside(whole)) << session.error();
    EXPECT_TRUE(whole == painted) << "the frame equals the same frame painted whole";
    int32_t x = 4, y = 3;
    session.stageToView(x, y);
    ASSERT_LT(size_t(y) * size_t(layer.presentedWidth()) + size_t(x), painted.size());
    EXPECT_EQ(painted[size_t(y) * size_t(layer.presentedWidth()) + size_t(x)] & 0xFFFFFFu, 0x20C040u);
    int32_t bx = 60, by = 60;
    session.stageToView(bx, by);
    EXPECT_EQ(painted[size_t(by) * size_t(layer.presentedWidth()) + size_t(bx)] & 0xFFFFFFu, 0x336699u)
        << "the background beside the picture";
    EXPECT_EQ(occurrences(m_trace, "networkChange"), 0) << m_trace;

    // Each change is heard once its burst of notices is over.
    ASSERT_EQ(std::system("ip link set d0 up"), 0);
    EXPECT_GT(runUntil(session, "HostNetwork networkChange\n", 1, 400), 0) << m_trace;
    runUntil(session, "never traced", 1, 40);
    EXPECT_EQ(occurrences(m_trace, "HostNetwork networkChange\n"), 1) << m_trace;
    ASSERT_EQ(std::system("ip link set d0 down"), 0);
    EXPECT_GT(runUntil(session, "HostNetwork networkChange\n", 2, 400), 0) << m_trace;
    runUntil(session, "never traced", 1, 40);
    EXPECT_EQ(occurrences(m_trace, "HostNetwork networkChange\n"), 2) << m_trace;
    std::filesystem::remove_all(picture.parent_path());
    std::filesystem::remove(outside);
}

} // namespace
