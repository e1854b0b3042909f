// platform/ios/descriptor/tests/BundleInfoTest.cpp: a bundle's settings: a
// property list's values by kind, each kind of list that is none refused
// with the settings left as they were, and a bundle folder's Info.plist
// over its XML descriptor over that descriptor's InfoAdditions.
#include "platform/ios/descriptor/BundleInfo.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/descriptor/CTAppDescriptorReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tvmplus::platformtest::bundleinfo {

using Value = CTAppDescriptor::Value;

// Checks how a bundle's settings are put together from property-list text and from files on disk.
// The first two tests hand text straight to the parser through small helpers. The others use a
// fixture that builds a bundle folder, find and parse the XML descriptor, then let readBundle lay
// the folder's Info.plist and the descriptor's InfoAdditions into the same CTAppDescriptor.
// Refusal tests put a known value into the descriptor first, so that a half-applied read would
// show as a changed value.
bool parseText(const std::string& text, CTAppDescriptor& out, std::string& error)
{
    return ::bundleinfo::parsePlist(text.data(), text.size(), out, error);
}

// Wraps key and value entries in a complete document, so a case built with it can only fail on its
// entries and not on the surrounding markup.
std::string plist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\"><dict>"
        + entries + "</dict></plist>\n";
}

TEST(BundleInfo, PropertyListValuesByKind)
{
    // One entry of each kind goes in: text, integer, both booleans, an array and a dictionary. The
    // dictionary has no check of its own; it shows that a nested dict does not make the parse
    // fail.
    CTAppDescriptor descriptor;
    std::string error;
    ASSERT_TRUE(parseText(
        plist("<key>CFBundleIdentifier</key><string>test.parlour</string>"
              "<key>CTMaxQMVMajorVersion</key><integer>44</integer>"
              "<key>DebugMode</key><true/>"
              "<key>UIStatusBarHidden</key><false/>"
              "<key>Extensions</key><array><string>test.x</string></array>"
              "<key>UISupportedInterfaceOrientations</key><dict><key>a</key><string>b</string></dict>"
              "<key>UIInterfaceOrientation</key><string>UIInterfaceOrientationPortrait</string>"),
        descriptor, error))
        << error;
    EXPECT_EQ(descriptor.appID(), "test.parlour");
    EXPECT_EQ(descriptor.maxQMVMajorVersion(), 44);
    EXPECT_TRUE(descriptor.debugMode());
    EXPECT_FALSE(descriptor.wantsFullScreen());
    EXPECT_EQ(descriptor.extensions(), std::vector<std::string> { "test.x" });
    EXPECT_TRUE(descriptor.hasDefaultOrientation());
}

TEST(BundleInfo, WhatIsNoPropertyListIsRefusedAndChangesNothing)
{
    // The first four cases break the document's shape, the next three the pairing of keys and
    // values. The NUL case passes its length, 41, because a string built from the bare literal
    // would end at the NUL and test a shorter text.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        { "not XML", "<plist><dict>" },
        { "another root", "<dict><key>a</key><string>b</string></dict>" },
        { "no dict", "<plist><array/></plist>" },
        { "two dicts", "<plist><dict/><dict/></plist>" },
        { "a key without a value", plist("<key>CFBundleIdentifier</key>") },
        { "a value without a key", plist("<string>x</string>") },
        { "an unknown value", plist("<key>CFBundleIdentifier</key><thing/>") },
        { "a NUL byte", std::string("<plist><dict><key>a\0</key></dict></plist>", 41) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTAppDescriptor descriptor;
        // This is the key that several of the broken texts also name, so a parser that stored
        // entries before it had accepted the whole text would replace or clear "kept".
        descriptor.setValue("CFBundleIdentifier", Value::ofText("kept"));
        std::string error;
        EXPECT_FALSE(parseText(c.text, descriptor, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(descriptor.appID(), "kept");
    }
}

// Gives each test its own bundle folder in the system's temporary directory, made before the test
// and deleted after it.
class BundleFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel runs and the tests of one run out of
        // each other's folders.
        m_folder = std::filesystem::temp_directory_path()
            / ("bundleinfo-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that was cut short could carry
        // this name; its files would otherwise count as part of the bundle.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "META-INF" / "ZARN");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk when
    // write returns. It creates no folders, which is why SetUp makes META-INF/ZARN.
    void write(const std::string& name, const std::string& text) { std::ofstream(m_folder / name) << text; }
    // Only a path: no test writes this file, so what is checked here depends on the folder around
    // the movie and not on its bytes.
    std::string movie() const { return (m_folder / "script-input.qmv").string(); }

    std::filesystem::path m_folder;
};

TEST_F(BundleFolder, PlistOverDescriptorOverItsAdditions)
{
    // The title stands in the plist and the descriptor, the identifier in the descriptor and the
    // additions, and the orientation in the additions alone. Each pair therefore settles one step
    // of the precedence.
    write("Info.plist", plist("<key>CTInitialWindowTitle</key><string>From the plist</string>"));
    write("META-INF/ZARN/application.xml",
        "<application xmlns=\"urn:test:9.0\"><id>test.bundle</id>"
        "<initialWindow><title>From the descriptor</title><content>script-input.qmv</content></initialWindow>"
        "<iPhone><InfoAdditions><![CDATA[<key>CFBundleIdentifier</key><string>from.additions</string>"
        "<key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeLeft</string>]]></"
        "InfoAdditions>"
        "</iPhone></application>");
    // A second descriptor next to the movie, with another id, shows which of the two places
    // descriptorPath prefers.
    write("application.xml", "<application><id>beside</id></application>");
    const std::string path = ::bundleinfo::descriptorPath(movie());
    EXPECT_EQ(path, (m_folder / "META-INF" / "ZARN" / "application.xml").string())
        << "the packaged one first";
    // The descriptor file is read first because readBundle works on a descriptor that already
    // holds the XML: it takes InfoAdditions from there and adds the plist.
    CTAppDescriptor descriptor;
    std::string error;
    ASSERT_TRUE(descriptorreader::readFile(path, descriptor, error)) << error;
    bool found = false;
    ASSERT_TRUE(::bundleinfo::readBundle(movie(), descriptor, found, error)) << error;
    EXPECT_TRUE(found);
    EXPECT_EQ(descriptor.initialWindowTitle(), "From the plist");
    // The additions say "from.additions" for the same setting, so this holds only if the
    // descriptor's own id outranks them.
    EXPECT_EQ(descriptor.appID(), "test.bundle");
    EXPECT_EQ(descriptor.namespaceURI(), "urn:test:9.0");
    EXPECT_EQ(descriptor.initialWindowContent(), "script-input.qmv");
    EXPECT_TRUE(descriptor.hasDefaultOrientation()) << "from the additions";
}

TEST_F(BundleFolder, BrokenFilesAreRefusedWithTheirPath)
{
    // A null plist means that no Info.plist is written, a null descriptor that no XML is parsed,
    // so each case has exactly one broken source. The last field is a piece of text the error must
    // contain.
    const struct {
        const char* name;
        const char* plist;
        const char* descriptor;
        const char* says;
    } cases[] = {
        { "broken plist", "<plist><dict><key>a</key></dict></plist>", nullptr,
            "Info.plist is not a property list" },
        { "broken additions", nullptr,
            "<application><iPhone><InfoAdditions><![CDATA[<key>a</key>]]></InfoAdditions></iPhone></"
            "application>",
            "InfoAdditions" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one folder. Without this the broken plist of the first would still be
        // there for the second and could be refused in place of the additions.
        std::filesystem::remove(m_folder / "Info.plist");
        CTAppDescriptor descriptor;
        std::string error;
        if (c.plist)
            write("Info.plist", c.plist);
        if (c.descriptor) {
            ASSERT_TRUE(descriptorreader::parse(c.descriptor, std::strlen(c.descriptor), descriptor, error))
                << error;
        }
        // Set after the parse, so that the value checked at the end is not touched by reading the
        // descriptor itself.
        descriptor.setValue("CTInitialWindowTitle", Value::ofText("kept"));
        bool found = false;
        EXPECT_FALSE(::bundleinfo::readBundle(movie(), descriptor, found, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(descriptor.initialWindowTitle(), "kept");
    }
}

TEST_F(BundleFolder, AMovieAloneIsABundleOfThatMovie)
{
    // Leaves a folder with neither a descriptor nor a plist, which counts as success with nothing
    // found, not as an error.
    std::filesystem::remove_all(m_folder / "META-INF");
    EXPECT_EQ(::bundleinfo::descriptorPath(movie()), "");
    CTAppDescriptor descriptor;
    std::string error;
    // Starts as true so that the check below proves readBundle cleared it.
    bool found = true;
    ASSERT_TRUE(::bundleinfo::readBundle(movie(), descriptor, found, error)) << error;
    EXPECT_FALSE(found);
    const CTAppDescriptor defaults
        = CTAppDescriptor::makeDefault(m_folder.string(), std::filesystem::path(movie()).stem().string());
    // With no file read, the answers below come from these defaults. The content is the folder's
    // own name followed by the movie, here "bundleinfo-", the process id, the test's name and then
    // "/script-input.qmv".
    descriptor.setDefaults(&defaults);
    EXPECT_EQ(descriptor.initialWindowContent(), m_folder.filename().string() + "/script-input.qmv");
    EXPECT_EQ(descriptor.initialWindowTitle(), "TestApp");
}

} // namespace tvmplus::platformtest::bundleinfo
