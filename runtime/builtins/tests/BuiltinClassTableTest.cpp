// runtime/builtins/tests/BuiltinClassTableTest.cpp: a toplevel's builtin
// classes resolved through the library's class manifest.
#include <gtest/gtest.h>

#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/core/ClassIndexTable.h"

namespace tvmplus::builtins_test {
namespace {

// Puts a single known class into an otherwise unfilled manifest and asks a BuiltinClassTable for
// classes and prototypes by number and by type.
class BuiltinClassTableTest : public BuiltinsFixture { };

TEST_F(BuiltinClassTableTest, NumbersResolveThroughTheManifest)
{
    ClassClosure* range = plainClass("Range");
    // Only the Date slot gets a class, and that class is named Range, so a right answer can come
    // from the number alone.
    ClassIndexTable* manifest = ClassIndexTable::create(gc(), nullptr, builtinlib::kClassCount, nullptr);
    manifest->setClassClosure(builtinlib::classes::Date, range);

    BuiltinClassTable table(manifest);
    top->setBuiltinClassSource(&table);
    // A filled slot answers; numbers beyond the manifest answer nothing.
    EXPECT_EQ(top->builtinClass(builtinlib::classes::Date), range);
    // kClassCount is the first number past the last slot.
    EXPECT_EQ(table.resolveClassClosureByIndex(top, builtinlib::kClassCount), nullptr);
    EXPECT_EQ(table.builtinPrototype(top, builtinlib::classes::Date), range->prototypePtr());
    EXPECT_EQ(table.prototypeOfType(range), range->prototypePtr());
    // A plain instance is not a class object and therefore has no prototype to give.
    EXPECT_EQ(table.prototypeOfType(objectClass->newPlainInstance()), nullptr);

    BuiltinClassTable empty;
    EXPECT_EQ(empty.resolveClassClosureByIndex(top, builtinlib::classes::Object), nullptr);
    // The table is a local, so the toplevel goes back to the fixture's source before the table is
    // destroyed.
    top->setBuiltinClassSource(&classSource);
}

} // namespace
} // namespace tvmplus::builtins_test
