// platform/ios/app/tests/ApplicationIdentityTest.cpp: the validity of the
// application's and the publisher's identifiers, and the key of both that
// this platform never makes.
#include "platform/ios/app/ApplicationIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace appidentity {
namespace {

// Tables of identifiers run through both checks. The two differ on missing input: an empty or null
// application identifier is refused, while an empty or null publisher identifier is accepted, so a
// publisher is optional.
TEST(ApplicationIdentity, IdentifiersOfTheAllowedCharactersAndLengths)
{
    // Both sides of the length limit are covered: 212 characters pass, and one more character,
    // itself an allowed one, fails.
    const std::string longest(kMaxApplicationIdLength, 'a');
    const struct {
        const char* name;
        std::string id;
        bool valid;
    } applications[] = {
        { "212 characters", longest, true },
        { "213 characters", longest + "b", false },
        { "letters, digits, dot and dash", "com.Example-9.app", true },
        { "an underscore", "com.example_app", false },
        { "a space", "com.example app", false },
        { "not ASCII", "com.\xc3\xa9t\xc3\xa9", false },
        { "empty", "", false },
    };
    for (const auto& c : applications)
        EXPECT_EQ(isValidApplicationId(c.id.c_str()), c.valid) << c.name;
    EXPECT_FALSE(isValidApplicationId(nullptr));

    // Exactly 40 hex digits in both letter cases. The rows alter one thing at a time: adding "0"
    // gives 41, substr(1) gives 39, and "g" plus substr(1) keeps 40 with one character outside the
    // hex range.
    const std::string digits = "0123456789abcdefABCDEF0123456789abcdef01";
    const struct {
        const char* name;
        std::string id;
        bool valid;
    } publishers[] = {
        { "40 hex digits and .1", digits + ".1", true },
        { "40 hex digits and .2", digits + ".2", false },
        { "41 digits and .1", digits + "0.1", false },
        { "39 digits and .1", digits.substr(1) + ".1", false },
        { "a letter past f", "g" + digits.substr(1) + ".1", false },
        { "empty", "", true },
    };
    for (const auto& c : publishers)
        EXPECT_EQ(isValidPublisherId(c.id.c_str()), c.valid) << c.name;
    EXPECT_TRUE(isValidPublisherId(nullptr));
}

TEST(ApplicationIdentity, TheKeyIsNeverMadeAndTheApplicationIsJudgedFirst)
{
    char buffer[8];
    // Both identifiers are bad here, so the result shows which check comes first.
    EXPECT_EQ(applicationKeyLength("bad_id", "also bad"), kKeyInvalidApplicationId);
    EXPECT_EQ(applicationKeyLength("good.id", "bad"), kKeyInvalidPublisherId);
    EXPECT_EQ(applicationKeyLength("good.id", ""), kKeyNotSupported);
    EXPECT_EQ(computeApplicationKey("bad_id", "bad", buffer, sizeof buffer), kKeyInvalidApplicationId);
    // The size is 0 as well, yet the publisher's error is returned: identifiers are judged before
    // the buffer.
    EXPECT_EQ(computeApplicationKey("good.id", "bad", buffer, 0), kKeyInvalidPublisherId);
    // With valid identifiers the zero size is what remains to be reported, ahead of the
    // unsupported result that the same call gives below with room in the buffer.
    EXPECT_EQ(computeApplicationKey("good.id", nullptr, buffer, 0), kKeyEmptyBuffer);
    EXPECT_EQ(computeApplicationKey("good.id", nullptr, buffer, sizeof buffer), kKeyNotSupported);
}

} // namespace
} // namespace appidentity
