#pragma once

#include <functional>

#include "archive/persistent_object_list.h"

namespace paseo {

// Reads the object-list archive of a list whose items must all be of one kind. adopt is given
// each new object before it reads itself; it answers false for an object of another kind,
// which ends the read with EReadError "Class <name> found where a <what> is expected". Empty
// entries are refused the same way. Items read before an error stay in the list.
void ReadOwnedItems(TPersistentObjectList& list, TVirtualReader* reader, const char* what,
                    const std::function<bool(TPersistentObject&)>& adopt);

}  // namespace paseo
