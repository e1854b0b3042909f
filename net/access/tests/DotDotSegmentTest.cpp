// net/access/tests/DotDotSegmentTest.cpp: ".." segments written literally
// and escaped, with every separator, the strict form's stop at "?", and
// the loose form's depth count.
#include "net/access/DotDotTraversal.h"

#include <gtest/gtest.h>

namespace {

TEST(DotDotSegment, LiteralAndEscapedSegmentsBeforeTheQuery)
{
    struct Case {
        const char* url;
        bool strict;
        bool expected;
    };
    const Case cases[] = {
        { "http://a.test/x/../y", true, true },
        { "http://a.test/x/..", true, true },
        { "http://a.test/x/%2e%2E/y", true, true },
        { "http://a.test/x/.%2e/y", true, true },
        { "http://a.test/x/%u002e%u002E/y", true, true },
        { "http://a.test/x/%c0%ae%C0%AE/y", true, true },
        { "http://a.test/x%2f..%2fy", true, true },
        { "http://a.test/x%5C..\\y", true, true },
        { "http://a.test/x/...y/z", true, false },
        { "http://a.test/x/..y/z", true, false },
        { "http://a.test/x/y..", true, false },
        { "http://a.test/x/y?p=../z", true, false },
        { "http://a.test/x/y?p=/../z", false, false },
        { "http://a.test/x/%c0%ae%c0%ae/y", true, true },
        { "http://a.test/x/%2E./y", true, true },
        { "http://a.test/x/..?q", true, true },
        { "http://a.test/x/%2e/y", true, false },
        { "", true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasDotDotTraversal(c.url, c.strict), c.expected) << c.url << (c.strict ? " strict" : "");
}

TEST(DotDotSegment, LooseFormCountsDepth)
{
    struct Case {
        const char* url;
        bool expected;
    };
    // Each segment with a non-dot character (or of three dots and more)
    // goes down one; ".." goes up, and is reported only from the top two.
    const Case cases[] = {
        { "a/../b", true },
        { "..", true },
        { "a/b/../c", false },
        { "a/b/../../c", true },
        { "a/.../../c", false },
        { "a/b/./../c", false },
        { "a/b/%2e%2e/%2E%2E", true },
        { "a/b/c?x/../..", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasDotDotTraversal(c.url, false), c.expected) << c.url;
}

} // namespace
