#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "archive/persistent_object.h"

namespace paseo {

class TPersistentObjectList;

// Called for each object the object-list reader creates, before the object reads itself.
using TObjectCreatedHandler = std::function<void(TPersistentObjectList& list, TPersistentObject& object)>;

// An ordered list of archivable objects, each slot an object or none.
//
// The list owns its items: dropping an item from the list (Delete, Remove, Clear, a smaller
// capacity or count, destruction) frees it, and Extract/Pop hand it over to the caller. A list
// that silently let go of objects it had created while reading would leak them.
class TPersistentObjectList : public TPersistentObject {
  PASEO_PERSISTENT_CLASS(TPersistentObjectList)

public:
  static constexpr int kDefaultGrowthDelta = 16;
  // Deepest nesting of object lists inside object lists that a reader accepts; hostile data
  // cannot exhaust the stack.
  static constexpr int kMaxReadDepth = 64;

  TPersistentObjectList() = default;
  ~TPersistentObjectList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  int GrowthDelta() const { return growth_delta_; }
  void SetGrowthDelta(int delta) { growth_delta_ = delta > 0 ? delta : 1; }

  TPersistentObject* Items(int index) const;
  TPersistentObject* operator[](int index) const { return Items(index); }
  // Replaces the item at index, freeing the one it held.
  void SetItem(int index, std::unique_ptr<TPersistentObject> item);

  int Add(std::unique_ptr<TPersistentObject> item);
  void Insert(int index, std::unique_ptr<TPersistentObject> item);
  std::unique_ptr<TPersistentObject> Extract(int index);
  void Delete(int index) { Extract(index); }
  // Frees the first occurrence; answers its former index, or -1.
  int Remove(const TPersistentObject* item);
  int IndexOf(const TPersistentObject* item) const;
  // Removes the last item and hands it over; none when the list is empty.
  std::unique_ptr<TPersistentObject> Pop();
  void SetCount(int count);
  void SetCapacity(int capacity);
  // Count and capacity to 0.
  void Clear();
  // Frees every item, last to first, leaving empty slots.
  void FreeAll();
  // FreeAll, then Clear.
  void Clean();

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;
  // The same archive, calling handler (when given) instead of ObjectCreatedByReader.
  void ReadArchiveWithHandler(TVirtualReader* reader, const TObjectCreatedHandler& handler);
  virtual void ObjectCreatedByReader(TPersistentObject& object);

private:
  void Grow();

  std::vector<std::unique_ptr<TPersistentObject>> items_;
  int capacity_ = 0;
  int growth_delta_ = kDefaultGrowthDelta;
};

}  // namespace paseo
