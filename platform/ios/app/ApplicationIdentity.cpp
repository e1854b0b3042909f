// platform/ios/app/ApplicationIdentity.cpp
#include "platform/ios/app/ApplicationIdentity.h"

#include <cctype>
#include <cstring>

namespace appidentity {

namespace {

// Checks the two identifiers an application key would be derived from and answers every key
// request with a negative code. Both key functions run the same checks in the same order, so when
// both ids are bad the application id's code is the one returned.
constexpr size_t kPublisherDigits = 40;
constexpr char kPublisherSuffix[] = ".1";

bool isIdCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '-';
}

} // namespace

bool isValidApplicationId(const char* id)
{
    if (!id || !*id)
        return false;
    size_t length = 0;
    // The length test runs before each character is accepted: 212 characters pass, and a 213th
    // ends the scan at once, however long the text is.
    for (const char* c = id; *c; ++c, ++length)
        if (length >= kMaxApplicationIdLength || !isIdCharacter(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

bool isValidPublisherId(const char* id)
{
    if (!id || !*id)
        return true;
    // Requiring exactly 42 characters first keeps the digit loop and the suffix comparison inside
    // the text.
    if (std::strlen(id) != kPublisherDigits + 2)
        return false;
    for (size_t i = 0; i < kPublisherDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(id[i])))
            return false;
    return std::strcmp(id + kPublisherDigits, kPublisherSuffix) == 0;
}

int32_t applicationKeyLength(const char* applicationId, const char* publisherId)
{
    if (!isValidApplicationId(applicationId))
        return kKeyInvalidApplicationId;
    if (!isValidPublisherId(publisherId))
        return kKeyInvalidPublisherId;
    return kKeyNotSupported;
}

int32_t computeApplicationKey(const char* applicationId, const char* publisherId, char*, size_t length)
{
    if (!isValidApplicationId(applicationId))
        return kKeyInvalidApplicationId;
    if (!isValidPublisherId(publisherId))
        return kKeyInvalidPublisherId;
    return length == 0 ? kKeyEmptyBuffer : kKeyNotSupported;
}

} // namespace appidentity
