// render/bitmap/bitmapdata/tests/BitmapDataFixture.h
//
// A player whose main view makes memory surfaces, script BitmapData
// objects made through their class, and the geometry and container
// objects the natives take.
#pragma once

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BitmapData.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/DisplayList.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

#include <memory>
#include <vector>

namespace tvmplus::player_vm_test {

// Makes CPU surfaces only, as a context without GPU does.
class MemorySurfaceClient final : public ViewClient {
public:
    // Counts requests, refused ones included, so a test can tell from the difference whether a
    // step asked for a surface. Setting refuse makes requests fail with null, as a request without
    // CPU access does.
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override
    {
        ++made;
        if (!(flags & PixelSurface::kCpuAccessible) || refuse)
            return nullptr;
        // Recorded only for a surface that is really made, so a refused request leaves the flags
        // of the last success.
        lastFlags = flags;
        return new MemoryPixelSurface(this, nullptr, width, height, uint32_t(format), flags);
    }
    int32_t made = 0;
    uint32_t lastFlags = 0;
    bool refuse = false;
};

class BitmapDataFixture : public RaisingFixture {
protected:
    BitmapDataFixture()
    {
        // The raw pointer is taken before ownership moves to the view, so tests can go on reading
        // the counters there.
        auto client = std::make_unique<MemorySurfaceClient>();
        surfaces = client.get();
        player()->mainDisplayList()->view().setClient(std::move(client));
    }

    // Runs the script constructor, so a refused size raises out of here and nothing is returned.
    // The default fill is opaque white.
    BitmapDataObject* bitmap(
        int32_t width, int32_t height, bool transparent = true, uint32_t fill = 0xFFFFFFFF)
    {
        ClassClosure* type = platformClass(platformlib::classes::BitmapData);
        // Slot 0 is the class itself as receiver and is not counted, hence five atoms but an
        // argument count of 4.
        Atom argv[5] = { type->toAtom(), intToAtom(width), intToAtom(height),
            transparent ? kTrueAtom : kFalseAtom, core()->uintToAtom(fill) };
        return hold(static_cast<BitmapDataObject*>(atomPointer<ScriptObject>(type->construct(4, argv))));
    }
    ScriptObject* rect(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        return hold(atomPointer<ScriptObject>(toplevel->newRectangle(x, y, w, h)));
    }
    ScriptObject* point(double x, double y)
    {
        return hold(atomPointer<ScriptObject>(toplevel->newPoint(x, y)));
    }
    // The position goes back to 0 after the writes, so a native reading the array starts at the
    // first byte of content.
    ByteArrayObject* bytes(std::initializer_list<uint8_t> content = {}, bool littleEndian = false)
    {
        ClassClosure* type = toplevel->getBuiltinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        if (littleEndian)
            made->setEndian(str("littleEndian"));
        for (uint8_t b : content)
            made->writeByte(b);
        made->setPosition(0);
        return made;
    }
    UIntVectorObject* uints(std::initializer_list<uint32_t> values)
    {
        // The vector is made at its full length first, so each store fills an existing index.
        auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
        auto* made = static_cast<UIntVectorObject*>(vectors->newTypedVector(
            toplevel->getBuiltinClass(builtinlib::classes::uint), uint32_t(values.size())));
        uint32_t i = 0;
        for (uint32_t v : values)
            made->store(i++, v);
        return hold(made);
    }
    // The stored (premultiplied) word at (x, y).
    static uint32_t stored(BitmapDataObject* b, int32_t x, int32_t y)
    {
        // There is no range check here: (x, y) must lie inside a bitmap that has not been
        // disposed.
        return *b->bitmapCore()->pixelAt(x, y);
    }

    // A bitmap display node showing b, whose reference collects what is
    // marked changed (grown by a pixel).
    BitmapReference* watchChanges(BitmapDataObject* b)
    {
        // One definition serves all watch nodes, since they need nothing from it but its kind.
        m_showsBitmap.kind = CharacterDefinition::kBitmapShape;
        SObject* node = SObject::create(core()->gc(), &m_showsBitmap);
        keep(node);
        // The fixture owns the reference; the caller gets a plain pointer that must not be
        // deleted.
        m_watches.push_back(std::make_unique<BitmapReference>(b->bitmapCore(), node, nullptr));
        return m_watches.back().get();
    }
    // Walks the size of a only, so b must be at least as large; a larger b still compares equal if
    // the shared area matches.
    static bool sameStoredPixels(BitmapDataObject* a, BitmapDataObject* b)
    {
        for (int32_t y = 0; y < a->getHeight(); ++y)
            for (int32_t x = 0; x < a->getWidth(); ++x)
                if (stored(a, x, y) != stored(b, x, y))
                    return false;
        return true;
    }

    // Not owned: the client belongs to the main view.
    MemorySurfaceClient* surfaces = nullptr;

private:
    CharacterDefinition m_showsBitmap;
    // Held by pointer so that addresses already handed out stay valid when the vector grows.
    // Declared after the definition, so the references are destroyed before it.
    std::vector<std::unique_ptr<BitmapReference>> m_watches;
};

} // namespace tvmplus::player_vm_test
