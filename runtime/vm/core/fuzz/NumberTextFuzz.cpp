// runtime/vm/core/fuzz/NumberTextFuzz.cpp
//
// Fuzz target of number text both ways. Each fast path is held to its exact
// reference, bit for bit and character for character:
//  - the input as text (Latin-1 and the same units as UTF-16), read by
//    parseDecimal and parseDecimalExact, strict and lenient, under each
//    compatibility word;
//  - the input's first eight bytes as a double, written by numberToText and
//    numberToTextExact in the mode and precision the next two bytes choose;
//    its integral digits in a radix that is a power of two read back exactly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/vm/core/NumberCompatibility.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/NumberParse.h"

namespace {

using namespace tvmplus;

constexpr uint32_t kCompatibilityWords[] = { 0, kCompatStrictDecimalDigits | kCompatFixedBelowOne };

// A disagreement is a fault: stop where the fuzzer sees it.
void check(bool agreed)
{
    if (!agreed)
        std::abort();
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void readText(const uint8_t* data, size_t size)
{
    const std::string_view narrow(reinterpret_cast<const char*>(data), size);
    const std::u16string wide(narrow.begin(), narrow.end()); // Latin-1 units as they are
    for (uint32_t compatibility : kCompatibilityWords) {
        for (bool strict : { false, true }) {
            double fast = 0, exact = 0, fastWide = 0;
            const bool fastOk = parseDecimal(narrow, fast, strict, compatibility);
            const bool exactOk = parseDecimalExact(narrow, exact, strict, compatibility);
            const bool wideOk = parseDecimal(std::u16string_view(wide), fastWide, strict, compatibility);
            check(fastOk == exactOk && fastOk == wideOk);
            check(!fastOk || (sameBits(fast, exact) && sameBits(fast, fastWide)));
        }
        const double number = convertStringToNumber(narrow, compatibility);
        check(sameBits(number, convertStringToNumber(std::u16string_view(wide), compatibility))
            || (std::isnan(number)
                && std::isnan(convertStringToNumber(std::u16string_view(wide), compatibility))));
    }
}

void writeNumber(const uint8_t* data, size_t size)
{
    if (size < 10)
        return;
    double x;
    std::memcpy(&x, data, sizeof x);
    const auto mode = DtostrMode(data[8] % 4);
    const int32_t precision = int32_t(data[9] % 23);
    for (uint32_t compatibility : kCompatibilityWords) {
        NumberText fast, exact;
        const bool fastOk = numberToText(mode, precision, x, compatibility, fast);
        const bool exactOk = numberToTextExact(mode, precision, x, compatibility, exact);
        check(fastOk == exactOk);
        check(!fastOk || fast.view() == exact.view());
    }
    const int32_t radix = int32_t(2) << (data[9] % 5); // 2, 4, 8, 16, 32
    std::string digits;
    if (doubleToRadixText(radix, x, digits)) {
        const double back = parseRadixString(digits, radix, true);
        check(back == std::trunc(x));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readText(data, size);
    writeNumber(data, size);
    return 0;
}
