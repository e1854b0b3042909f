// platform/api/globalization/tests/EngineMemoryTest.cpp: when memory runs
// out, the engine reports memoryAllocationError and makes nothing, which
// the script classes turn into "Constructor Failed".
#include "platform/api/globalization/CaseMapper.h"
#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/tests/LocaleFixture.h"
#include "runtime/gc/FixedMalloc.h"

#include <vector>

namespace globalization::test {
namespace {

class EngineMemoryTest : public LocaleFixture {
protected:
    // Holds every item of the records' size class the heap will give
    // without growing.
    void exhaust()
    {
        heap()->setHardLimit(heap()->committedBlocks());
        for (int i = 0; i < 1 << 20; ++i) {
            void* item
                = VHgc::FixedMalloc::instance()->alloc(sizeof(LocaleRecord), VHgc::FixedMalloc::kCanFail);
            if (!item)
                return;
            m_held.push_back(item);
        }
        FAIL() << "the heap never refused";
    }
    void TearDown() override
    {
        for (void* item : m_held)
            VHgc::fixedMallocFree(item);
        heap()->setHardLimit(~size_t(0));
        LocaleFixture::TearDown();
    }

    std::vector<void*> m_held;
};

TEST_F(EngineMemoryTest, NothingIsMadeWithoutMemory)
{
    const Record request = parsed("en-US");
    AvailableLocaleList::load();
    exhaust();
    LocaleStatus status = kNoError;
    EXPECT_EQ(LocaleRecord::create("en", &status), nullptr);
    EXPECT_EQ(status, kMemoryAllocationError);
    status = kNoError;
    EXPECT_EQ(CollatorEngine::open(request.get(), &status), nullptr);
    EXPECT_EQ(status, kMemoryAllocationError);
    status = kNoError;
    EXPECT_EQ(openCaseMapper(request.get(), &status), nullptr);
    EXPECT_EQ(status, kMemoryAllocationError);
}

} // namespace
} // namespace globalization::test
