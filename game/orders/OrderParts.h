// game/orders/OrderParts.h: what the orders folder's bodies share.
#pragma once

#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <string_view>

namespace tvmplus {

class MovieClipObject;
class ScriptObject;
class String;
class Toplevel;

namespace game {

// new Vector.<C>() of the class of that qualified name.
Atom newVectorOf(Toplevel* toplevel, std::string_view elementClass);
// Length and element of a script Array or Vector, read as script reads them.
uint32_t lengthOf(Toplevel* toplevel, Atom list);
Atom elementAt(Toplevel* toplevel, Atom list, uint32_t index);
void setElement(Toplevel* toplevel, Atom list, uint32_t index, Atom value);

// The dining scenes' seated customer taken down through the scene's own
// destroyCustomerModel, out of its parent, and its field cleared (nothing
// when there is none).
void dropSittingModel(ScriptObject* scene);
// The dining scenes' listening to the API's "eventOutfit" (added or removed).
void listenForOutfits(ScriptObject* scene, bool on);
// The dining scenes' seated customer ("sittingModel"): the old one is taken
// down through the scene's own destroyCustomerModel, a new customerMC is
// dressed as the customer of that clip name.
void replaceSittingModel(ScriptObject* scene, String* clipName);
// What destroyCustomerModel does: the model stopped and its dressed parts
// taken out of their holders (hair only where the customer has it).
void undressSittingModel(Toplevel* toplevel, MovieClipObject* model);

// The order scenes' own steps on their fields, by name as script reaches
// them: the scene's field, a field of its game module ("gameObj"), a named
// child of its clip ("clip"), and numbers and flags read from atoms.
namespace scenefields {

Atom field(ScriptObject* self, std::string_view name);
void setField(ScriptObject* self, std::string_view name, Atom value);
Atom moduleField(ScriptObject* self, std::string_view name);
Atom child(ScriptObject* self, std::string_view name);
using game::numberOf;
// The customer's name in the container's "customername_txt", fitted to
// the field and kerned with the scene's "kernFormat".
void fitCustomerName(ScriptObject* self, Atom container, Atom customerType);
// x just beyond the stage on the left or the right.
double offStage(ScriptObject* self, bool left);
// The blurred strip ("blurClip") on the edge that meets the other station,
// and taking it away.
void putBlur(ScriptObject* self, bool leftEdge);
void dropBlur(ScriptObject* self);
inline bool isTrue(Atom value)
{
    return value == kTrueAtom;
}

} // namespace scenefields

} // namespace game
} // namespace tvmplus
