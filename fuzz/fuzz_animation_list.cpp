#include <cstddef>
#include <cstdint>
#include <string>

#include "models/actor.h"
#include "models/morphable_mesh_object.h"

// Reads an animation list into an actor of ten frames, then plays every animation read. The
// reader's errors for bad data are EReadError (a counted line missing), EConvertError (a number
// that is not one) and its own assertion errors (a header other than "AAF", fewer than three
// fields, an unknown reference); playing what it read must raise nothing, whatever the frame
// numbers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  paseo::TActor actor;
  paseo::TMorphableMeshObject& mesh = paseo::TMorphableMeshObject::CreateAttached(actor.MeshObjects);
  for (int f = 0; f < 10; ++f)
    paseo::TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.Add({static_cast<float>(f), 0, 0});
  actor.SetEndFrame(9);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    actor.Animations().ReadAnimationsStream(stream);
  } catch (const paseo::EReadError&) {
  } catch (const paseo::EConvertError&) {
  } catch (const paseo::EAssertionFailed&) {
    // The list's own checks, which its format defines.
  }
  actor.SetAnimationMode(paseo::aamBounceForward);
  for (int i = 0; i < actor.Animations().Count(); ++i) {
    paseo::TActorAnimation& animation = actor.Animations().ItemAt(i);
    actor.PlayAnimationItem(&animation, i % 2 == 0);
    actor.ProgressAnimation(0.25);
    actor.DrawStep();
    (void)actor.CurrentAnimationName();
    (void)animation.DisplayName();
  }
  return 0;
}
