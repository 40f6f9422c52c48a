#include "platform/scene/scene.h"

#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/core/streams.h"
#include "platform/scene/scene_file.h"

#include <vector>

namespace paseo {

namespace {

// The object root: built only by its scene.
class TSceneRoot : public TBaseSceneObject {
public:
  explicit TSceneRoot(TScene& scene) : TBaseSceneObject(scene) {}
  const char* ClassName() const override { return "TSceneRoot"; }
};

}  // namespace

TScene::TScene() : root_(std::make_unique<TSceneRoot>(*this)) {}

TScene::~TScene() {
  // The objects go while the scene they may still notify is whole.
  root_.reset();
}

namespace {

// FindChild answers, below a parent, the first match within its children's subtrees (child by
// child) before a match among the children themselves. Listing each child's subtree in turn and
// then the children, the first object listed under a name is the one the search finds.
void IndexNames(const TBaseSceneObject& parent, std::unordered_map<std::string, TBaseSceneObject*>& objects) {
  for (int i = 0; i < parent.Count(); ++i) IndexNames(parent.Children(i), objects);
  for (int i = 0; i < parent.Count(); ++i)
    objects.try_emplace(LowerCase(parent.Children(i).Name()), &parent.Children(i));
}

}  // namespace

TBaseSceneObject* TScene::FindSceneObject(std::string_view name) const {
  const std::uint64_t tree = TBaseSceneObject::TreeRevision();
  if (names_.treeRevision != tree) {
    names_.treeRevision = tree;
    names_.lookups = 0;
    names_.built = false;
    names_.objects.clear();
  }
  if (!names_.built) {
    if (++names_.lookups < 2) return root_->FindChild(name);
    IndexNames(*root_, names_.objects);
    names_.built = true;
  }
  const auto found = names_.objects.find(LowerCase(name));
  return found == names_.objects.end() ? nullptr : found->second;
}

void TScene::Progress(double deltaTime, double newTime) { root_->DoProgress({deltaTime, newTime}); }

void TScene::LoadSceneFile(const std::string& fileName) { LoadSceneText(ReadWholeFile(fileName), fileName); }

void TScene::LoadSceneText(std::string_view text, const std::string& sourceName) {
  std::unique_ptr<TBaseSceneObject> loaded = ReadSceneTree(text, sourceName, components_);
  TSceneUpdateHold hold(this);
  root_->DeleteChildren();
  // Taken from the back (each extraction then costs nothing) and added in the file's order.
  std::vector<std::unique_ptr<TBaseSceneObject>> objects;
  objects.reserve(static_cast<std::size_t>(loaded->Count()));
  while (loaded->Count() > 0) objects.push_back(loaded->ExtractChild(loaded->Children(loaded->Count() - 1)));
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) root_->AddChild(std::move(*it));
}

void TScene::SaveSceneFile(const std::string& fileName) const {
  const std::string text = SaveSceneText();
  const auto file = CreateFileForWriting(fileName);
  file->WriteBuffer(text.data(), text.size());
  file->Close();
}

std::string TScene::SaveSceneText() const { return WriteSceneTree(*root_); }

void TScene::EndUpdate() {
  PASEO_ASSERT(update_count_ > 0);
  if (--update_count_ == 0 && change_pending_) {
    change_pending_ = false;
    if (OnChange) OnChange();
  }
}

void TScene::NotifyChange() {
  ++change_count_;
  if (update_count_ > 0) {
    change_pending_ = true;
    return;
  }
  if (OnChange) OnChange();
}

}  // namespace paseo
