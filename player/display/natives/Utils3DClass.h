// player/display/natives/Utils3DClass.h
//
// Utils3DClass: the class object of vexa.geom.Utils3D, whose static natives
// project points through a Matrix3D and turn a matrix toward a target.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class Matrix3DObject;

class Utils3DClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* projectVector(Matrix3DObject* m, ScriptObject* v);
    // Projects x, y, z triples into x, y pairs and each 1 / w into the t of
    // uvts; nothing is projected unless every output is long enough.
    void projectVectors(
        Matrix3DObject* m, ScriptObject* verts, ScriptObject* projectedVerts, ScriptObject* uvts);
    Matrix3DObject* pointTowards(
        double percent, Matrix3DObject* mat, ScriptObject* pos, ScriptObject* at, ScriptObject* up);
};

} // namespace tvmplus
