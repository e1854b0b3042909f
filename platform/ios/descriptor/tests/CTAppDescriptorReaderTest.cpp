// The descriptor file read into the element tree the player reads: the
// elements and their texts as the file has them, and each kind of file
// that is not a descriptor refused with a reason, the tree left as it was.
#include "platform/ios/descriptor/CTAppDescriptorReader.h"
#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Checks the descriptor reader from memory and from a file. Accepted text must give an element
// tree with names, attributes, children and decoded text; refused text must give a reason and
// leave the earlier tree alone. The in-memory tests go through this helper, which passes the
// length explicitly so that NUL bytes reach the parser. The file test goes through readFile, whose
// errors also carry the path.
bool parseText(const std::string& text, CTAppDescriptor& out, std::string& error)
{
    return descriptorreader::parse(text.data(), text.size(), out, error);
}

TEST(CTAppDescriptorReaderTest, ElementsAndTextsAsTheFileHasThem)
{
    // One text gathers what has to be skipped or decoded: a byte order mark, the declaration, a
    // comment, a default namespace, a CDATA section, an entity and an empty element.
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<!-- made by hand -->\n"
                             "<application xmlns=\"urn:example:application\">\n"
                             "  <id>parlour</id>\n"
                             "  <name><![CDATA[Ice & cream]]></name>\n"
                             "  <initialWindow>\n"
                             "    <content>parlour.qmv</content>\n"
                             "    <renderMode>direct</renderMode>\n"
                             "    <depthAndStencil>true</depthAndStencil>\n"
                             "    <visible/>\n"
                             "  </initialWindow>\n"
                             "  <copyright>a &amp; b</copyright>\n"
                             "</application>\n";
    CTAppDescriptor descriptor;
    std::string error;
    ASSERT_TRUE(parseText(text, descriptor, error)) << error;
    const CTAppDescriptor::Element* root = descriptor.root();
    // Fatal check, because the lines after it dereference root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "application");
    ASSERT_NE(root->attribute("xmlns"), nullptr);
    EXPECT_EQ(*root->attribute("xmlns"), "urn:example:application");
    ASSERT_EQ(root->children.size(), 4u);
    EXPECT_EQ(root->child("id")->text, "parlour");
    EXPECT_EQ(root->child("name")->text, "Ice & cream");
    EXPECT_EQ(root->child("copyright")->text, "a & b");
    const CTAppDescriptor::Element* window = root->child("initialWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text, "") << "whitespace between elements is no text";
    ASSERT_EQ(window->children.size(), 4u);
    EXPECT_EQ(window->child("content")->text, "parlour.qmv");
    EXPECT_EQ(window->child("renderMode")->text, "direct");
    EXPECT_EQ(window->child("depthAndStencil")->text, "true");
    // An empty element is still present in the tree, so a reader can tell <visible/> from no such
    // element.
    ASSERT_NE(window->child("visible"), nullptr);
    EXPECT_TRUE(window->child("visible")->children.empty());
}

TEST(CTAppDescriptorReaderTest, WhatIsNoDescriptorIsRefusedAndChangesNothing)
{
    // One character for each level, one level more than allowed: with a limit of 64 this gives 65
    // opening tags.
    const std::string deep = std::string(size_t(descriptorreader::kMaxDepth) + 1, 'x');
    std::string nested;
    for (char c : deep)
        nested += std::string("<") + c + ">";
    // The reason is the start of the expected message, not all of it, so a message may go on with
    // details. The NUL case gives its length, 8, to keep the bytes after the NUL.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        { "empty", "", "no root element" },
        { "only a declaration", "<?xml version=\"1.0\"?>", "no root element" },
        { "plain text", "renderMode=gpu", "text outside the root element" },
        { "an element left open", "<application><initialWindow>", "<initialWindow> is not closed" },
        { "a stray end tag", "<application></initialWindow></application>",
            "</initialWindow> closes no open element" },
        { "two roots", "<a/><b/>", "a second root element <b>" },
        { "text after the root", "<a/>tail", "text outside the root element" },
        { "an open comment", "<a><!-- no end", "a comment is not closed" },
        { "an open CDATA section", "<a><![CDATA[ no end", "a CDATA section is not closed" },
        { "a NUL byte", std::string("<a>\0</a>", 8), "a NUL byte" },
        { "too deep", nested, "elements nested more than 64 deep" },
        { "too large", std::string(descriptorreader::kMaxBytes + 1, ' '), "larger than" },
    };
    // Every case starts with a fresh descriptor whose root is "kept"; finding that root afterwards
    // shows that the failed parse did not replace the tree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTAppDescriptor descriptor;
        descriptor.makeRoot("kept");
        std::string error;
        EXPECT_FALSE(parseText(c.text, descriptor, error));
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix. The oversized text is all spaces and has no root either, so its expected
        // reason also fixes that size is reported first.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        ASSERT_NE(descriptor.root(), nullptr);
        EXPECT_EQ(descriptor.root()->name, "kept");
    }
}

TEST(CTAppDescriptorReaderTest, AFileIsReadWholeAndAMissingOneSaysSo)
{
    // The process id keeps two runs at the same time from writing the same file.
    const std::string path = "/tmp/vh-descriptor-" + std::to_string(getpid()) + ".xml";
    std::ofstream(path) << "<application><initialWindow><renderMode>gpu</renderMode></initialWindow>"
                           "</application>";
    CTAppDescriptor descriptor;
    std::string error;
    ASSERT_TRUE(descriptorreader::readFile(path, descriptor, error)) << error;
    EXPECT_EQ(descriptor.root()->child("initialWindow")->child("renderMode")->text, "gpu");

    // Opening the stream again truncates the file, so the earlier XML is gone and only these bytes
    // are read.
    std::ofstream(path) << "\x89PNG\r\n";
    EXPECT_FALSE(descriptorreader::readFile(path, descriptor, error));
    EXPECT_EQ(error, path + " is not XML: text outside the root element");
    std::remove(path.c_str());
    EXPECT_FALSE(descriptorreader::readFile(path, descriptor, error));
    EXPECT_EQ(error.rfind("cannot read " + path, 0), 0u) << error;
    // A directory exists but has no content to read as a file, so it must fail as well, with a
    // message that stays on one line.
    EXPECT_FALSE(descriptorreader::readFile("/tmp", descriptor, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The same descriptor went through three failed reads since the first one, and still holds
    // that first tree.
    EXPECT_EQ(descriptor.root()->child("initialWindow")->child("renderMode")->text, "gpu");
}

} // namespace
