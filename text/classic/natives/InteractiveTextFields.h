// text/classic/natives/InteractiveTextFields.h
//
// Installs InteractiveObject's way to the classic text field behind a node
// (InteractiveTextHooks): run once at start-up with the platform library.
#pragma once

namespace tvmplus {

void installInteractiveTextHooks();

} // namespace tvmplus
