/*
 * Reads an archived list through a per-object check and ensures that no empty entry is left
 * behind, whether the read succeeds or throws.
 */
#include "models/owned_list_reading.h"

#include <string>

namespace paseo {

namespace {

// Runs from the last index down, so a deletion shifts only entries already visited.
bool RemoveEmptyEntries(TPersistentObjectList& list) {
  bool found = false;
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list.Items(i) == nullptr) {
      list.Delete(i);
      found = true;
    }
  return found;
}

}  // namespace

void ReadOwnedItems(TPersistentObjectList& list, TVirtualReader* reader, const char* what,
                    const std::function<bool(TPersistentObject&)>& adopt) {
  try {
    list.ReadArchiveWithHandler(reader, [&](TPersistentObjectList&, TPersistentObject& object) {
      if (!adopt(object))
        throw EReadError(std::string("Class ") + object.ClassName() + " found where a " + what + " is expected");
    });
  } catch (...) {
    // Drops empty entries before passing the original error on, so the items kept are real
    // objects.
    RemoveEmptyEntries(list);
    throw;
  }
  // Empty entries never reach adopt, so they are looked for once the read is over.
  if (RemoveEmptyEntries(list)) throw EReadError(std::string("Empty entry found where a ") + what + " is expected");
}

}  // namespace paseo
