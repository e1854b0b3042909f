// platform/api/tests/CTExtensionDescriptorTest.cpp: an extension descriptor's
// id and platform entries as the launch reads them, and the files that are
// no descriptor.
#include "platform/api/CTExtensionDescriptor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tvmplus::platformtest::extensiondescriptor {

// Passing the size along with the pointer lets a text with a NUL byte reach the parser whole,
// which one of the refused texts below depends on.
std::optional<CTExtensionDescriptor> parseText(const std::string& text)
{
    return CTExtensionDescriptor::parse(text.data(), text.size());
}

TEST(CTExtensionDescriptor, PlatformEntriesInDocumentOrder)
{
    // The root and the id carry the z prefix and the other elements do not, yet both kinds are
    // read, so the prefix is no part of how an element is matched. The entity in the finalizer
    // checks that character data is decoded.
    const auto descriptor = parseText("<?xml version=\"1.0\"?>\n"
                                      "<z:extension xmlns:z=\"urn:vexa:extension:3.0\">\n"
                                      "  <z:id>parlour.letterbox</z:id>\n"
                                      "  <versionNumber>1.2</versionNumber>\n"
                                      "  <platforms>\n"
                                      "    <platform name=\"default\"><deviceDeployment/></platform>\n"
                                      "    <platform name=\"iPhone-ARM\"><applicationDeployment>\n"
                                      "      <nativeLibrary>libBars.a</nativeLibrary>\n"
                                      "      <initializer> BarsInit</initializer>\n"
                                      "      <finalizer>Bars&amp;Fini</finalizer>\n"
                                      "    </applicationDeployment></platform>\n"
                                      "  </platforms>\n"
                                      "</z:extension>\n");
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->namespaceURI(), "urn:vexa:extension:3.0");
    EXPECT_EQ(descriptor->extensionId(), "parlour.letterbox");
    EXPECT_EQ(descriptor->versionNumber(), "1.2");
    const auto& platforms = descriptor->platformInfoArray();
    // Asserted rather than expected, because the lines below index entries 0 and 1.
    ASSERT_EQ(platforms.size(), 2u);
    EXPECT_EQ(platforms[0].platformName, "default");
    // The element inside the platform decides this flag: deviceDeployment leaves it false and
    // applicationDeployment sets it.
    EXPECT_FALSE(platforms[0].extIsAppDeployed);
    // An element that was not written gives nullopt, so it stays distinct from one written with
    // empty text.
    EXPECT_EQ(platforms[0].nativeLibrary, std::nullopt);
    EXPECT_EQ(platforms[0].finalizerName, std::nullopt);
    EXPECT_EQ(platforms[1].platformName, "iPhone-ARM");
    EXPECT_TRUE(platforms[1].extIsAppDeployed);
    EXPECT_EQ(platforms[1].nativeLibrary, "libBars.a");
    // Text stands as written, untrimmed.
    EXPECT_EQ(platforms[1].initializerName, " BarsInit");
    EXPECT_EQ(platforms[1].finalizerName, "Bars&Fini");
}

// A second "platforms" starts the list again; a platform outside one is not
// listed.
TEST(CTExtensionDescriptor, OnlyTheLastPlatformListCounts)
{
    // The three places give stray, then a, then b and c. The list is expected to hold just b and
    // c, so the second platforms element drops a instead of adding to it.
    const auto descriptor = parseText("<extension><platform name=\"stray\"/>"
                                      "<platforms><platform name=\"a\"/></platforms>"
                                      "<platforms><platform name=\"b\"/><platform name=\"c\"/></platforms>"
                                      "</extension>");
    ASSERT_TRUE(descriptor);
    ASSERT_EQ(descriptor->platformInfoArray().size(), 2u);
    EXPECT_EQ(descriptor->platformInfoArray()[0].platformName, "b");
    EXPECT_EQ(descriptor->platformInfoArray()[1].platformName, "c");
}

TEST(CTExtensionDescriptor, TextThatIsNoDocumentIsRefused)
{
    // In order: empty text, plain text, an unclosed root, an id closed by the wrong tag, two
    // roots, a NUL byte inside the id, and an attribute whose quote is not closed. The explicit
    // length 35 counts the NUL and everything after it; without it the string would end at "a" and
    // test a different fault.
    for (const std::string& text : { std::string(""), std::string("not xml"), std::string("<extension>"),
             std::string("<extension><id>x</extension>"), std::string("<a/><b/>"),
             std::string("<extension><id>a\0b</id></extension>", 35),
             std::string("<extension attr=\"open>") }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseText(text));
    }
    // A path that cannot be opened gives the same empty result as bad text, so a caller has one
    // failure to check for.
    EXPECT_FALSE(CTExtensionDescriptor::initWithContentsOfFile("/nonexistent/extension.xml"));
}

} // namespace tvmplus::platformtest::extensiondescriptor
