// platform/ios/app/tests/CTExtensionDiscoveryTest.cpp: which platform entry
// of each extension is chosen, and which extensions of a bundle reach the
// extension host.
#include "platform/ios/app/CTExtensionDiscovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::platformtest::extensiondiscovery {

// Each test writes real extension folders into a temporary bundle and runs discovery on them, so
// file system failures are met as they would occur in a bundle.
class CTExtensionDiscoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart. The root comes from extensionsRoot,
        // so the tests write where the code under test says extensions belong.
        m_bundle
            = std::filesystem::temp_directory_path().string() + "/vh-extensions-" + std::to_string(getpid());
        m_root = extensionsRoot(m_bundle);
    }
    // remove_all accepts a path that doesn't exist, so a test that packages nothing needs no
    // special case.
    void TearDown() override { std::filesystem::remove_all(m_bundle); }

    // An extension whose platforms are (name, library) pairs.
    void package(const std::string& id, const std::vector<std::pair<std::string, std::string>>& platforms)
    {
        const std::string folder = m_root + "/" + id + "/META-INF/ZNE";
        std::filesystem::create_directories(folder);
        // No finalizer is written, so the " fini" ending must not appear in any expected line. The
        // initializer is named after the extension, which shows that entries aren't mixed up
        // between extensions.
        std::ofstream out(folder + "/extension.xml");
        out << "<extension xmlns=\"urn:vexa:extension:3.0\"><id>" << id << "</id><platforms>";
        for (const auto& [name, library] : platforms)
            out << "<platform name=\"" << name << "\"><applicationDeployment><nativeLibrary>" << library
                << "</nativeLibrary><initializer>" << id
                << "Init</initializer></applicationDeployment></platform>";
        out << "</platforms></extension>";
    }

    // Runs both steps, reading the descriptors and then registering, and gives one line for each
    // extension handed over, in order.
    std::vector<std::string> loaded(const std::vector<std::string>& ids)
    {
        std::vector<std::string> lines;
        registerExtensions(m_root, extensionInfosFor(m_root, ids),
            [&](const ExtensionInfo& info, const std::string& directory, const std::string& url) {
                // Checked for every extension handed over: the directory is the root plus the id,
                // and the URL is that directory with a closing slash.
                EXPECT_EQ(directory, m_root + "/" + info.extensionId);
                EXPECT_EQ(url, "file://" + directory + "/");
                lines.push_back(info.extensionId + " " + info.platformName + " " + info.nativeLibName + " "
                    + info.initializerName + (info.finalizerName ? " fini" : ""));
            });
        return lines;
    }

    std::string m_bundle;
    std::string m_root;
};

TEST_F(CTExtensionDiscoveryTest, ThePlatformEntryChosen)
{
    package("armLast", { { "default", "libDefault.a" }, { "iPhone-ARM", "libArm.a" } });
    package("armFirst", { { "iPhone-ARM", "libArm.a" }, { "default", "libDefault.a" } });
    package("twoDefaults",
        { { "default", "libFirst.a" }, { "Android-ARM", "libOther.a" }, { "default", "libLast.a" } });
    package("noneOfOurs", { { "Android-ARM", "libOther.a" } });
    // The entry for iPhone-ARM wins over "default" whether it comes before or after it. Between
    // two defaults the last one wins, hence libLast.a. An extension with entries for other
    // platforms alone is left out without stopping the rest.
    EXPECT_EQ(loaded({ "armLast", "armFirst", "twoDefaults", "noneOfOurs" }),
        (std::vector<std::string> { "armLast iPhone-ARM libArm.a armLastInit",
            "armFirst iPhone-ARM libArm.a armFirstInit", "twoDefaults default libLast.a twoDefaultsInit" }));
}

// A missing directory, a missing or broken descriptor and a descriptor that
// is a directory skip that extension only; an id named twice is handed over
// with the descriptor read last.
TEST_F(CTExtensionDiscoveryTest, AMissingPackageSkipsThatExtensionOnly)
{
    package("good", { { "default", "libGood.a" } });
    std::filesystem::create_directories(m_root + "/noDescriptor/META-INF/ZNE");
    // Makes extension.xml itself a directory, so the path exists but can't be read as a file.
    std::filesystem::create_directories(m_root + "/descriptorIsFolder/META-INF/ZNE/extension.xml");
    package("broken", {});
    // Overwrites the well-formed descriptor written by package with one whose elements are never
    // closed.
    std::ofstream(m_root + "/broken/META-INF/ZNE/extension.xml") << "<extension><platforms>";
    // Four ids fail in different ways ahead of "good", which is still handed over, and twice
    // because it is named twice.
    EXPECT_EQ(loaded({ "missing", "noDescriptor", "descriptorIsFolder", "broken", "good", "good" }),
        (std::vector<std::string> { "good default libGood.a goodInit", "good default libGood.a goodInit" }));
    // The descriptor list drops the broken one too, instead of holding an empty place for it.
    EXPECT_EQ(extensionDescriptorsFor(m_root, std::vector<std::string> { "good", "broken" }).size(), 1u);
}

TEST_F(CTExtensionDiscoveryTest, NoIdsNoExtensions)
{
    // An absent list and an empty one give the same result, no value, and loaded({}) shows that
    // registering accepts it and calls nothing.
    EXPECT_EQ(extensionInfosFor(m_root, std::nullopt), std::nullopt);
    EXPECT_EQ(extensionInfosFor(m_root, std::vector<std::string> {}), std::nullopt);
    EXPECT_TRUE(extensionDescriptorsFor(m_root, std::nullopt).empty());
    EXPECT_TRUE(loaded({}).empty());
}

// An extension whose directory went between the two steps is not handed over.
TEST_F(CTExtensionDiscoveryTest, ADirectoryGoneBeforeRegistrationIsSkipped)
{
    package("stays", { { "default", "libStays.a" } });
    package("goes", { { "default", "libGoes.a" } });
    // Both descriptors are read while both folders exist, so the infos still name "goes" after its
    // folder is deleted. Registration has to look at the disk again to leave it out.
    const auto infos = extensionInfosFor(m_root, std::vector<std::string> { "goes", "stays" });
    std::filesystem::remove_all(m_root + "/goes");
    std::vector<std::string> ids;
    registerExtensions(m_root, infos, [&](const ExtensionInfo& info, const std::string&, const std::string&) {
        ids.push_back(info.extensionId);
    });
    EXPECT_EQ(ids, std::vector<std::string> { "stays" });
}

} // namespace tvmplus::platformtest::extensiondiscovery
