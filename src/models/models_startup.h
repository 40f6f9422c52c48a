#pragma once

namespace paseo {

// What the models module enters at program start, before any model is loaded: the native mesh
// format ("glsm", the first of the model formats), the archivable mesh classes its files name
// and the TFreeForm and TActor scene object classes. Static initialisers would not do: the linker drops
// unreferenced objects of a static library, registrations included.
void RegisterModelsModule();

}  // namespace paseo
