// runtime/builtins/fuzz/DateParseFuzz.cpp
//
// libFuzzer target of the date parser. The first byte of an input chooses
// the width: odd reads the rest as UTF-16 code units (little-endian pairs),
// even as 8-bit units. Whatever the parser accepts is clipped and written in
// all seven text forms. NaN is the parser's refusal; anything else (a crash,
// a sanitizer report, a hang) is a fault.
//
// The zone has summer time, so the local-time paths around its changes run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateParse.h"
#include "runtime/builtins/classes/DateValue.h"

namespace {

using namespace tvmplus;

void useFixedZone()
{
    static const bool done = [] {
        setenv("TZ", "PST8PDT,M3.2.0,M11.1.0", 1);
        tzset();
        return true;
    }();
    (void)done;
}

double parseInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return parseDateString(TextView::latin1(data, 0));
    const uint8_t* units = data + 1;
    const size_t rest = size - 1;
    if ((data[0] & 1) == 0)
        return parseDateString(TextView::latin1(units, int32_t(rest)));
    std::vector<char16_t> wide(rest / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = char16_t(units[2 * i] | (units[2 * i + 1] << 8));
    return parseDateString(TextView::utf16(wide.data(), int32_t(wide.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0; // longer inputs only repeat what shorter ones reach
    useFixedZone();
    const double parsed = parseInput(data, size);
    DateValue date(calendar::TimeClip(parsed));
    std::array<char16_t, kDateTextCapacity> buffer;
    for (int32_t kind = 0; kind < 7; ++kind)
        date.format(kind, buffer);
    return 0;
}
