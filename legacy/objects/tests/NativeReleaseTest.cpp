// legacy/objects/tests/NativeReleaseTest.cpp: a legacy object's native
// data is released exactly once however the object dies, also when its
// auxiliary record dies with it.
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/tests/LegacyFixture.h"

namespace {

class NativeReleaseTest : public LegacyFixture { };

// The teardown ends the fixture's player and heap: it goes last.
constexpr LegacyDeath kDeaths[] = {
    LegacyDeath::ByCount,
    LegacyDeath::InOneSweepWithItsRecord,
    LegacyDeath::AtTeardown,
};

TEST_F(NativeReleaseTest, ADatesTimeIsReleasedOnceWhateverEndsIt)
{
    for (LegacyDeath death : kDeaths) {
        SCOPED_TRACE(int(death));
        LegacyScriptObject* date = newObject();
        ScriptAtom time = number(1.5e12);
        LegacyNativeCall call;
        call.player = player();
        call.methodId = kDateConstructor;
        call.constructor = 1;
        call.thisValue = ScriptAtom::object(date);
        call.argumentCount = 1;
        call.arguments = &time;
        dateNative(call);
        double read = 0;
        ASSERT_TRUE(legacyDateTime(date, read));
        ASSERT_EQ(read, 1.5e12);
        void* block = date->nativeData();
        CountedRelease::wrap(date);
        ASSERT_NE(CountedRelease::wrapped, nullptr);

        kill(date, death);
        EXPECT_EQ(CountedRelease::calls, 1);
        EXPECT_EQ(CountedRelease::data, block);
    }
}

} // namespace
