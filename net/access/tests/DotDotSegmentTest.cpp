// net/access/tests/DotDotSegmentTest.cpp: ".." segments written literally
// and escaped, with every separator, and the strict form's stop at "?".
#include "net/access/DotDotSegment.h"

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
        { "http://a.test/x/y?p=/../z", false, true },
        { "http://a.test/x/%2e/y", true, false },
        { "", true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsDotDotSegment(c.url, c.strict), c.expected) << c.url << (c.strict ? " strict" : "");
}

} // namespace
