// bench/builtins/JSONCorpus.h: the JSON text the parse and stringify
// benchmarks share.
#pragma once

#include <cstdio>
#include <string>

namespace tvmplus {

// Records of names, numbers (integral, fractional, exponent), escapes,
// non-ASCII text, nested arrays and literals.
inline std::string mixedJSON(long records)
{
    std::string text = "[";
    char buffer[320];
    for (long i = 0; i < records; ++i) {
        std::snprintf(buffer, sizeof buffer,
            "%s{\"id\": %ld, \"name\": \"item %ld\", \"price\": %ld.%02ld, \"ratio\": %ld.5e-3, "
            "\"tags\": [\"a\", \"b\\n\\u00e9\", \"caf\xC3\xA9\"], \"ok\": %s, \"none\": null, "
            "\"nested\": {\"depth\": [[1, 2], [3, {\"x\": -0}]]}}",
            i ? ", " : "", i, i, i % 1000, i % 100, i, (i & 1) ? "true" : "false");
        text += buffer;
    }
    text += "]";
    return text;
}

} // namespace tvmplus
