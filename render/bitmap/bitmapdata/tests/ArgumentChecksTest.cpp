// render/bitmap/bitmapdata/tests/ArgumentChecksTest.cpp: every member's
// checks in their order: the receiver's validity, each null object
// argument (naming its parameter), then a source's validity.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "runtime/builtins/classes/ArrayObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Runs a table of bitmap members with null or disposed arguments and compares the error number,
// and for nulls the message, that comes back. members() gives one row per member, and a row's
// lambda swaps its argument i for null where nulls[i] is set. arguments() builds one valid set,
// which the rows of a test share and may write into. Expected results are 0 for no error, 2007 for
// a null and 2015 for a disposed bitmap. The tests loop over the whole table, so a member is
// covered by adding its row.
class ArgumentChecksTest : public BitmapDataFixture {
protected:
    // The object arguments of one call: present unless nulled.
    struct Arguments {
        BitmapDataObject* source;
        ScriptObject* rect;
        ScriptObject* point;
        ScriptObject* colorTransform;
        ByteArrayObject* bytes;
        UIntVectorObject* vector;
        String* operation;
    };
    struct Member {
        const char* name;
        // The checked object parameters, in order.
        std::vector<const char*> parameters;
        // Runs the member on self; parameter i is null when nulls[i].
        std::function<void(BitmapDataObject* self, const Arguments& a, const std::vector<bool>& nulls)> call;
        // Whether the member takes a source bitmap (checked after the nulls).
        bool takesSource = false;
    };

    // An index past the end of nulls counts as present, so the empty vector {} means a call with
    // valid arguments. With { false, true }, index 0 gives value and index 1 gives null.
    template <class T> static T* orNull(T* value, const std::vector<bool>& nulls, size_t i)
    {
        return i < nulls.size() && nulls[i] ? nullptr : value;
    }

    std::vector<Member> members()
    {
        using A = const Arguments&;
        using N = const std::vector<bool>&;
        // A row's parameter names must stand in the order the member checks them, and at the same
        // index its lambda hands to orNull, because the tests use one i for both. Rows without
        // names skip the null loop and take part in the valid and the disposed-receiver calls.
        return {
            { "clone", {}, [](BitmapDataObject* s, A, N) { s->clone(); } },
            { "width", {}, [](BitmapDataObject* s, A, N) { s->getWidth(); } },
            { "height", {}, [](BitmapDataObject* s, A, N) { s->getHeight(); } },
            { "transparent", {}, [](BitmapDataObject* s, A, N) { s->getTransparent(); } },
            { "rect", {}, [](BitmapDataObject* s, A, N) { BitmapData_get_rect(s, nullptr); } },
            { "getPixel", {}, [](BitmapDataObject* s, A, N) { s->getPixel(0, 0); } },
            { "getPixel32", {}, [](BitmapDataObject* s, A, N) { s->getPixel32(0, 0); } },
            { "setPixel", {}, [](BitmapDataObject* s, A, N) { s->setPixel(0, 0, 0); } },
            { "setPixel32", {}, [](BitmapDataObject* s, A, N) { s->setPixel32(0, 0, 0); } },
            { "lock", {}, [](BitmapDataObject* s, A, N) { s->lock(); } },
            { "unlock", {}, [](BitmapDataObject* s, A, N) { s->unlock(nullptr); } },
            { "histogram", {}, [](BitmapDataObject* s, A, N) { s->histogram(nullptr); } },
            { "colorTransform", { "rect", "colorTransform" },
                [](BitmapDataObject* s, A a, N n) {
                    s->colorTransform(orNull(a.rect, n, 0), orNull(a.colorTransform, n, 1));
                } },
            { "compare", { "otherBitmapData" },
                [](BitmapDataObject* s, A a, N n) { s->compare(orNull(a.source, n, 0)); }, true },
            { "copyChannel", { "sourceBitmapData", "sourceRect", "destPoint" },
                [](BitmapDataObject* s, A a, N n) {
                    s->copyChannel(orNull(a.source, n, 0), orNull(a.rect, n, 1), orNull(a.point, n, 2), 1, 2);
                },
                true },
            { "getPixels", { "rect" },
                [](BitmapDataObject* s, A a, N n) { s->getPixels(orNull(a.rect, n, 0)); } },
            { "copyPixelsToByteArray", { "rect", "data" },
                [](BitmapDataObject* s, A a, N n) {
                    s->copyPixelsToByteArray(orNull(a.rect, n, 0), orNull(a.bytes, n, 1));
                } },
            { "getVector", { "rect" },
                [](BitmapDataObject* s, A a, N n) { s->getVector(orNull(a.rect, n, 0)); } },
            { "merge", { "sourceBitmapData", "sourceRect", "destPoint" },
                [](BitmapDataObject* s, A a, N n) {
                    s->merge(orNull(a.source, n, 0), orNull(a.rect, n, 1), orNull(a.point, n, 2), 1, 1, 1, 1);
                },
                true },
            { "paletteMap", { "sourceBitmapData", "sourceRect", "destPoint" },
                [](BitmapDataObject* s, A a, N n) {
                    // The four null arrays are not among the row's parameters: the call with valid
                    // arguments expects no error although they are null.
                    s->paletteMap(orNull(a.source, n, 0), orNull(a.rect, n, 1), orNull(a.point, n, 2),
                        nullptr, nullptr, nullptr, nullptr);
                },
                true },
            { "setPixels", { "rect", "inputByteArray" },
                [](BitmapDataObject* s, A a, N n) {
                    // The rows share one byte array, so it is rewound for the 1x1 rectangle to
                    // find its four bytes wherever earlier calls left the position. It goes
                    // through a.bytes directly, which is present even when the argument is nulled.
                    a.bytes->setPosition(0);
                    s->setPixels(orNull(a.rect, n, 0), orNull(a.bytes, n, 1));
                } },
            { "setVector", { "rect", "imputVector" },
                [](BitmapDataObject* s, A a, N n) {
                    // The row's "imputVector" is compared letter for letter with the raised
                    // message, so its spelling can change only together with the name the member
                    // reports.
                    s->setVector(orNull(a.rect, n, 0), orNull<ScriptObject>(a.vector, n, 1));
                } },
            { "threshold", { "sourceBitmapData", "sourceRect", "destPoint", "operationStr" },
                [](BitmapDataObject* s, A a, N n) {
                    s->threshold(orNull(a.source, n, 0), orNull(a.rect, n, 1), orNull(a.point, n, 2),
                        orNull(a.operation, n, 3), 0, 0, 0xFFFFFFFF, false);
                },
                true },
        };
    }

    Arguments arguments(BitmapDataObject* source)
    {
        ClassClosure* ct = platformClass(33);
        // The count passed to construct is 0 although argv has one entry: that entry is the class
        // itself, not an argument.
        Atom argv[1] = { ct->toAtom() };
        // The rectangle covers one pixel, and the data matches it: four bytes for setPixels and
        // one word for setVector.
        return { source, rect(0, 0, 1, 1), point(0, 0),
            hold(atomPointer<ScriptObject>(ct->construct(0, argv))), bytes({ 0, 0, 0, 0 }), uints({ 0 }),
            str("==") };
    }
};

TEST_F(ArgumentChecksTest, EachNullArgumentIsNamedInOrder)
{
    BitmapDataObject* receiver = bitmap(1, 1);
    const Arguments a = arguments(bitmap(1, 1));
    for (const Member& m : members()) {
        // The valid call comes first: it shows that the shared arguments raise nothing by
        // themselves, so a later 2007 is due to the nulls.
        EXPECT_EQ(raised([&] { m.call(receiver, a, {}); }), 0) << m.name;
        // Nulling parameter i and every later one names parameter i.
        for (size_t i = 0; i < m.parameters.size(); ++i) {
            std::vector<bool> nulls(m.parameters.size(), false);
            // With three parameters and i = 1 the vector is { false, true, true } and the message
            // must name parameters[1]. A member that checked the third one earlier would name that
            // instead and fail.
            for (size_t k = i; k < nulls.size(); ++k)
                nulls[k] = true;
            std::string message;
            EXPECT_EQ(raised([&] { m.call(receiver, a, nulls); }, &message), 2007) << m.name;
            EXPECT_EQ(
                message, std::string("Error #2007: Parameter ") + m.parameters[i] + " must be non-null.")
                << m.name;
        }
    }
}

TEST_F(ArgumentChecksTest, DisposedReceiverIsCheckedFirst)
{
    const Arguments a = arguments(bitmap(1, 1));
    for (const Member& m : members()) {
        BitmapDataObject* receiver = bitmap(1, 1);
        receiver->dispose();
        // With the nulls present as well, 2015 must still win over 2007, which shows that the
        // receiver is checked before them.
        std::vector<bool> allNull(m.parameters.size(), true);
        EXPECT_EQ(raised([&] { m.call(receiver, a, allNull); }), 2015) << m.name;
        EXPECT_EQ(raised([&] { m.call(receiver, a, {}); }), 2015) << m.name;
    }
}

TEST_F(ArgumentChecksTest, DisposedSourceIsCheckedAfterTheNulls)
{
    BitmapDataObject* source = bitmap(1, 1);
    source->dispose();
    const Arguments a = arguments(source);
    for (const Member& m : members()) {
        if (!m.takesSource)
            continue;
        // The receiver is live here, so a 2015 can come only from the disposed source.
        BitmapDataObject* receiver = bitmap(1, 1);
        EXPECT_EQ(raised([&] { m.call(receiver, a, {}); }), 2015) << m.name;
        std::vector<bool> lastNull(m.parameters.size(), false);
        // Nulling just the last parameter leaves the disposed source in place, so 2007 shows that
        // the null checks run before the source's validity. For compare the last parameter is the
        // source itself, so that row repeats the plain null check. back() needs a nonempty vector,
        // hence a row that takes a source must name at least one parameter.
        lastNull.back() = true;
        EXPECT_EQ(raised([&] { m.call(receiver, a, lastNull); }), 2007) << m.name;
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
