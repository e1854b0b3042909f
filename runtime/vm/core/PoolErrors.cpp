// runtime/vm/core/PoolErrors.cpp
#include "runtime/vm/core/PoolErrors.h"

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus {

namespace {

class TextCollector : public TextOutputStream {
public:
    // Appends instead of assigning, since a single name may reach the stream in several writes.
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

} // namespace

std::string multinameForError(const Multiname& name)
{
    TextCollector out;
    TextWriter writer(&out);
    name.format(writer);
    return out.text;
}

std::string traitsForError(const Traits* traits)
{
    TextCollector out;
    TextWriter writer(&out);
    // Null traits leave the collector empty, so the message gets an empty argument and callers
    // need no null test.
    if (traits)
        traits->printName(writer);
    return out.text;
}

} // namespace tvmplus
