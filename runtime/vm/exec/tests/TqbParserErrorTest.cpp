// runtime/vm/exec/tests/TqbParserErrorTest.cpp: the parser's refusals, one
// generated block per fault.
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

struct RefusalCase {
    const char* block;
    int32_t errorId;
    const char* arg1; // null: not checked
};

const RefusalCase kRefusals[] = {
    { "version_46_15", kErrNotATqbFile, "46" },
    { "three_bytes", kErrCorruptBlock, nullptr },
    { "u30_2p30", kErrCorruptBlock, nullptr },
    { "count_beyond_block", kErrCorruptBlock, nullptr },
    { "string_to_end", kErrCorruptBlock, nullptr },
    { "code_to_end", kErrCorruptBlock, nullptr },
    { "namespace_kind_bad", kErrCpoolEntryWrongType, nullptr },
    { "nsset_member_zero", kErrIllegalNamespace, nullptr },
    { "nsset_member_out_of_range", kErrCpoolIndexRange, nullptr },
    { "multiname_kind_bad", kErrCpoolEntryWrongType, nullptr },
    { "multiname_ns_out_of_range", kErrCpoolIndexRange, nullptr },
    { "multiname_nsset_zero", kErrCpoolIndexRange, "0" },
    { "typename_cycle", kErrCorruptBlock, nullptr },
    { "typename_of_typename", kErrCorruptBlock, nullptr },
    { "typename_two_parameters", kErrCorruptBlock, nullptr },
    { "optional_count_zero", kErrCorruptBlock, nullptr },
    { "optional_count_above_params", kErrCorruptBlock, nullptr },
    { "trait_kind_5", kErrUnsupportedTraitsKind, "5" },
    { "duplicate_body", kErrDuplicateBody, "0" },
    { "body_method_out_of_range", kErrMethodInfoExceedsCount, nullptr },
    { "class_trait_out_of_range", kErrClassInfoExceedsCount, "3" },
    { "metadata_index_out_of_range", kErrCorruptBlock, nullptr },
    { "trait_name_zero", kErrCpoolIndexRange, "0" },
    { "trait_name_attribute", kErrCpoolEntryWrongType, nullptr },
    { "trait_name_nsset", kErrCpoolEntryWrongType, nullptr },
};

class TqbParserErrorTest : public ParserFixture { };

TEST_F(TqbParserErrorTest, EachFaultIsRefusedWithItsNumber)
{
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.block);
        const ParseOutcome out = tryParse(c.block);
        EXPECT_EQ(out.pool, nullptr);
        EXPECT_EQ(out.errorId, c.errorId);
        if (c.arg1) {
            EXPECT_EQ(out.arg1, c.arg1);
        }
    }
}

TEST_F(TqbParserErrorTest, VersionErrorNamesMajorAndMinor)
{
    const ParseOutcome out = tryParse("version_46_15");
    EXPECT_EQ(out.errorId, kErrNotATqbFile);
    EXPECT_EQ(out.arg1, "46");
    EXPECT_EQ(out.arg2, "15");
}

// The five-byte form of 2^30 is a valid s32 but not a valid u30.
TEST_F(TqbParserErrorTest, TwoToThirtyIsAnIntButNoU30)
{
    EXPECT_EQ(tryParse("u30_2p30").errorId, kErrCorruptBlock);
    const ParseOutcome out = tryParse("int_section_2p30");
    ASSERT_NE(out.pool, nullptr) << out.errorId;
    EXPECT_EQ(out.pool->intAt(out.pool->intCount() - 1), 1 << 30);
}

// Every prefix of a sound block is refused cleanly: truncation anywhere is
// a read past the end, never a read outside the bytes.
TEST_F(TqbParserErrorTest, EveryTruncationIsRefused)
{
    const BlockBytes b = testBlock("every_trait");
    for (size_t n = 0; n < b.size; ++n) {
        SCOPED_TRACE(n);
        // A copy of exactly n bytes, so that the sanitizer sees any read
        // beyond them.
        std::vector<uint8_t> prefix(b.bytes, b.bytes + n);
        const ParseOutcome out = tryParse(prefix.data(), prefix.size());
        EXPECT_EQ(out.pool, nullptr);
        EXPECT_EQ(out.errorId, kErrCorruptBlock);
    }
}

} // namespace
} // namespace tvmplus
