/*
 * Keeps an ordered list that owns its objects, and archives them together with their class names.
 * The writer gives a class by name the first time and afterwards by its position among the names
 * already written; the reader builds the same table as it goes, so both must add names in the same
 * order. Each object is created through PersistentClasses and reads its own body, which recurses
 * when that object is itself a list.
 */
#include "archive/persistent_object_list.h"

#include <algorithm>
#include <typeindex>

namespace paseo {

namespace {

// Shared by the nested lists being read on one thread; reads on other threads count separately.
thread_local int g_read_depth = 0;

struct ReadDepthGuard {
  ReadDepthGuard() {
    if (++g_read_depth > TPersistentObjectList::kMaxReadDepth) {
      // A constructor that throws gets no destructor call, so the count is restored here. Depth 64
      // is accepted and 65 throws.
      --g_read_depth;
      throw EReadError("Object list archive nested too deeply");
    }
  }
  ~ReadDepthGuard() { --g_read_depth; }
  ReadDepthGuard(const ReadDepthGuard&) = delete;
  ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
};

}  // namespace

// Frees the items explicitly to fix the order, last to first, before the vector goes.
TPersistentObjectList::~TPersistentObjectList() { FreeAll(); }

TPersistentObject* TPersistentObjectList::Items(int index) const {
  PASEO_ASSERT(index >= 0 && index < Count());
  return items_[static_cast<std::size_t>(index)].get();
}

void TPersistentObjectList::SetItem(int index, std::unique_ptr<TPersistentObject> item) {
  PASEO_ASSERT(index >= 0 && index < Count());
  items_[static_cast<std::size_t>(index)] = std::move(item);
}

void TPersistentObjectList::Grow() {
  // The delta is at least 1, so a full list always gains room: with 16, the first item takes the
  // capacity from 0 to 16 and the seventeenth to 32.
  if (Count() == capacity_) SetCapacity(capacity_ + growth_delta_);
}

int TPersistentObjectList::Add(std::unique_ptr<TPersistentObject> item) {
  Grow();
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TPersistentObjectList::Insert(int index, std::unique_ptr<TPersistentObject> item) {
  PASEO_ASSERT(index >= 0 && index <= Count());
  Grow();
  items_.insert(items_.begin() + index, std::move(item));
}

std::unique_ptr<TPersistentObject> TPersistentObjectList::Extract(int index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  // Moved out before the erase, which would otherwise destroy the object. Delete relies on this
  // too: it drops the returned pointer, and that frees the item.
  std::unique_ptr<TPersistentObject> item = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  return item;
}

int TPersistentObjectList::Remove(const TPersistentObject* item) {
  // The search compares addresses, so null matches the first empty slot and removes it.
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

int TPersistentObjectList::IndexOf(const TPersistentObject* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].get() == item) return i;
  return -1;
}

std::unique_ptr<TPersistentObject> TPersistentObjectList::Pop() {
  if (items_.empty()) return nullptr;
  return Extract(Count() - 1);
}

void TPersistentObjectList::SetCount(int count) {
  PASEO_ASSERT(count >= 0);
  if (count > capacity_) SetCapacity(count);
  // Growing adds empty slots; shrinking frees the items past the end but leaves the capacity
  // alone.
  items_.resize(static_cast<std::size_t>(count));
}

void TPersistentObjectList::SetCapacity(int capacity) {
  PASEO_ASSERT(capacity >= 0);
  // Items beyond the new capacity are freed, which keeps the count from exceeding it.
  if (capacity < Count()) items_.resize(static_cast<std::size_t>(capacity));
  capacity_ = capacity;
  // The reported capacity grows by GrowthDelta; the storage at least doubles, so that n
  // appends cost O(n).
  const auto wanted = static_cast<std::size_t>(capacity);
  if (wanted > items_.capacity()) items_.reserve(std::max(wanted, items_.capacity() * 2));
}

void TPersistentObjectList::Clear() {
  FreeAll();
  items_.clear();
  items_.shrink_to_fit();
  capacity_ = 0;
}

void TPersistentObjectList::FreeAll() {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) it->reset();
}

void TPersistentObjectList::Clean() { Clear(); }

void TPersistentObjectList::ObjectCreatedByReader(TPersistentObject&) {}

// Writes version 0, then the entries between list marks. Objects of classes A, B and A followed by
// an empty slot give "A" and a body, "B" and a body, 0 and a body, then false and 0. The table of
// classes is local to the call, so a nested list starts its own.
void TPersistentObjectList::WriteArchive(TVirtualWriter* writer) {
  TPersistentObject::WriteArchive(writer);
  writer->WriteInt(0);
  writer->WriteListOpen();
  std::vector<std::type_index> classes;
  for (const auto& item : items_) {
    if (!item) {
      writer->WriteBool(false);
      writer->WriteInt(0);
      continue;
    }
    const TPersistentObject& object = *item;
    const std::type_index type(typeid(object));
    std::size_t k = 0;
    while (k < classes.size() && classes[k] != type) ++k;
    if (k == classes.size()) {
      classes.push_back(type);
      writer->WriteText(item->ClassName());
    } else {
      writer->WriteInt(static_cast<std::int32_t>(k));
    }
    item->WriteArchive(writer);
  }
  writer->WriteListClose();
}

void TPersistentObjectList::ReadArchive(TVirtualReader* reader) {
  ReadArchiveWithHandler(reader, [](TPersistentObjectList& list, TPersistentObject& object) {
    list.ObjectCreatedByReader(object);
  });
}

void TPersistentObjectList::ReadArchiveWithHandler(TVirtualReader* reader, const TObjectCreatedHandler& handler) {
  TPersistentObject::ReadArchive(reader);
  // Taken before Clean, so a list nested too deeply is refused with its contents intact. A wrong
  // version is found only after the list has been emptied.
  const ReadDepthGuard depth;
  Clean();
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  reader->ReadListOpen();
  std::vector<std::string> classes;
  while (!reader->AtListEnd()) {
    std::string className;
    // The tag tells the entry forms apart: an integer is an index into the names read so far, text
    // is a new class name, and a boolean marks an empty slot.
    switch (reader->PeekTag()) {
      case atInt8:
      case atInt16:
      case atInt32: {
        const std::int32_t index = reader->ReadInt();
        if (index < 0 || static_cast<std::size_t>(index) >= classes.size())
          throw Exception("Broken ObjectList archive");
        className = classes[static_cast<std::size_t>(index)];
        break;
      }
      case atString:
      case atLongString:
        className = reader->ReadText();
        classes.push_back(className);
        break;
      case atFalse:
      case atTrue:
        reader->ReadBool();
        // Only "none" has a meaning here; any other integer is not an entry of this form.
        if (reader->ReadInt() != 0) throw Exception("Broken ObjectList archive");
        Add(nullptr);
        continue;
      default:
        throw Exception("Broken ObjectList archive");
    }
    std::unique_ptr<TPersistentObject> object = PersistentClasses().Create(className);
    if (handler) handler(*this, *object);
    // The object joins the list only after it has read itself. If that throws, the object is
    // freed, and the entries before it stay in the list.
    object->ReadArchive(reader);
    Add(std::move(object));
  }
  reader->ReadListClose();
}

}  // namespace paseo
