// render/3d/kgal/KGALErrors.h
//
// The script error ids of the KGAL checks, one list that makes both the
// named ids and the table of every id. Their texts are the player's message
// table's (with %1 to %4 as KGALValidationResult gives them).
#pragma once

#include <cstdint>

namespace kgal {

// Keeps the script error ids in one macro list and expands it twice, into the enumerators of
// KGALError and into the array that isKGALError searches. Both expansions read the same rows, so
// one new row gives a check its named constant and makes the search recognise it. The id is
// written out in the row and does not follow from the row's position, so gaps such as the one
// between 3662 and 3664 are fine. Each row but the last needs its trailing backslash, or the macro
// ends early.
#define VH_KGAL_ERRORS(X)                                                                                    \
    X(TooShort, 3615)                                                                                        \
    X(BadMagic, 3616)                                                                                        \
    X(BadVersion, 3617)                                                                                      \
    X(BadProgramType, 3618)                                                                                  \
    X(BadShaderType, 3619)                                                                                   \
    X(OpcodeOutOfRange, 3620)                                                                                \
    X(OpcodeNotImplemented, 3621)                                                                            \
    X(OpcodeFragmentOnly, 3622)                                                                              \
    X(NestingUnderflow, 3623)                                                                                \
    X(NestingOverflow, 3624)                                                                                 \
    X(BothSourcesConstant, 3625)                                                                             \
    X(BothIndirect, 3626)                                                                                    \
    X(DestinationNotZero, 3627)                                                                              \
    X(MustMaskW, 3628)                                                                                       \
    X(TooManyTokens, 3629)                                                                                   \
    X(FragmentTypeMismatch, 3630)                                                                            \
    X(VertexTypeMismatch, 3631)                                                                              \
    X(VaryingNotWritten, 3632)                                                                               \
    X(VaryingPartiallyWritten, 3633)                                                                         \
    X(FragmentOutputPartial, 3634)                                                                           \
    X(VertexOutputPartial, 3635)                                                                             \
    X(UnusedOperandNotZero, 3636)                                                                            \
    X(SamplerOnlyInFragment, 3637)                                                                           \
    X(SamplerNotSecondOperand, 3638)                                                                         \
    X(IndirectInFragment, 3639)                                                                              \
    X(IndirectNotConstant, 3640)                                                                             \
    X(IndirectNotAllowed, 3641)                                                                              \
    X(BadIndexType, 3642)                                                                                    \
    X(IndirectFieldsNotZero, 3643)                                                                           \
    X(VaryingInVertex, 3644)                                                                                 \
    X(AttributeInFragment, 3645)                                                                             \
    X(ReadOutput, 3646)                                                                                      \
    X(TemporaryNotWritten, 3647)                                                                             \
    X(TemporaryComponentNotWritten, 3648)                                                                    \
    X(WriteSampler, 3649)                                                                                    \
    X(WriteVaryingInFragment, 3650)                                                                          \
    X(WriteAttribute, 3651)                                                                                  \
    X(WriteConstant, 3652)                                                                                   \
    X(ZeroWriteMask, 3653)                                                                                   \
    X(ReservedBits, 3654)                                                                                    \
    X(UnknownRegisterType, 3655)                                                                             \
    X(SamplerOutOfBounds, 3656)                                                                              \
    X(VaryingOutOfBounds, 3657)                                                                              \
    X(AttributeOutOfBounds, 3658)                                                                            \
    X(ConstantOutOfBounds, 3659)                                                                             \
    X(OutputOutOfBounds, 3660)                                                                               \
    X(TemporaryOutOfBounds, 3661)                                                                            \
    X(CubeNeedsClamp, 3662)                                                                                  \
    X(UnknownDimension, 3664)                                                                                \
    X(UnknownFilter, 3665)                                                                                   \
    X(UnknownMipmap, 3666)                                                                                   \
    X(UnknownWrap, 3667)                                                                                     \
    X(UnknownSpecialFlag, 3668)                                                                              \
    X(MatrixSwizzle, 3689)                                                                                   \
    X(SamplerRequired, 3693)                                                                                 \
    X(SamplerMismatch, 3696)                                                                                 \
    X(OutputMask, 3701)                                                                                      \
    X(ScalarSwizzleRequired, 3703)                                                                           \
    X(VersionNeedsProfile, 3725)                                                                             \
    X(OpcodeNeedsVersion2, 3726)                                                                             \
    X(OpenBlockAtEnd, 3739)                                                                                  \
    X(ComputedTexInBlock, 3741)                                                                              \
    X(DerivativeInBlock, 3742)                                                                               \
    X(OutputWrittenTwice, 3744)                                                                              \
    X(EmptyBranch, 3748)                                                                                     \
    X(DepthOutputOutOfBounds, 3749)                                                                          \
    X(DepthOutputInVertex, 3750)                                                                             \
    X(OutputInBlock, 3751)                                                                                   \
    X(BrokenElse, 3752)                                                                                      \
    X(DepthMask, 3756)                                                                                       \
    X(VersionMismatch, 3757)                                                                                 \
    X(ConstantCondition, 3758)                                                                               \
    X(NonConsecutiveOutputs, 3775)                                                                           \
    X(WriteInstanceId, 3786)                                                                                 \
    X(InstanceIdInFragment, 3788)                                                                            \
    X(InstanceIdNeedsVersion3, 3789)                                                                         \
    X(OpcodeVertexOnly, 3803)                                                                                \
    X(AnisotropicInVertex, 3804)                                                                             \
    X(VertexFetchNeedsVersion4, 3805)

// The enum is unscoped, so its names are reached as kgal::kKGALBadVersion and convert to int32_t
// without a cast, which lets them be passed where a plain id is expected. The fixed underlying
// type keeps them as wide as the entries of the id table. Two rows with the same name would not
// compile, but two rows with the same id would, because enumerators may share a value; a new row's
// number therefore has to be compared with the existing ones by hand.
enum KGALError : int32_t {
// Pastes a row's name onto the common prefix, so X(BadMagic, 3616) becomes "kKGALBadMagic =
// 3616,". The comma belongs to the helper because the rows themselves have no separators, and the
// one left after the last row is legal in an enum.
#define VH_KGAL_ERROR_NAME(name, id) kKGAL##name = id,
    // Handing the helper's name to the list applies it to each row. The helper is undefined again
    // straight afterwards, so it does not reach the files that include this header, while the list
    // macro stays defined and can be expanded elsewhere with another helper.
    VH_KGAL_ERRORS(VH_KGAL_ERROR_NAME)
#undef VH_KGAL_ERROR_NAME
};

// The same rows reduced to their numbers, in list order from 3615 to 3805. The array takes its
// length from the initializer, so it grows with the list and there is no count to keep in step.
// Being inline, it is one object in the whole program however many files include the header.
inline constexpr int32_t kKGALErrorIds[] = {
#define VH_KGAL_ERROR_ID(name, id) id,
    VH_KGAL_ERRORS(VH_KGAL_ERROR_ID)
#undef VH_KGAL_ERROR_ID
};

// Tests exact membership, not a range, because the ids have holes. For example 3662 is found,
// while 3663 is not, although it lies between the first and the last id. A test for 3615 to 3805
// would also claim ids that belong to no row of the list.
inline bool isKGALError(int32_t id)
{
    // A linear scan that stops at the first match. It does not depend on the rows being sorted, so
    // a row may be put anywhere in the list. An unknown id costs a pass over the whole table,
    // which has fewer than a hundred entries.
    for (int32_t known : kKGALErrorIds)
        if (known == id)
            return true;
    // Reached by zero, by negative ids and by ids in the gaps; none of them is treated as an error
    // of its own.
    return false;
}

} // namespace kgal
