#include "walk/triangle_walk.h"

#include <cmath>

#include "models/base_mesh.h"
#include "platform/scene/camera.h"

namespace paseo {

TriangleWalk::TriangleWalk(const std::vector<TBaseMesh*>& level, TBaseSceneObject& character, TCamera* camera)
    : character_(character) {
  level_.AddMeshes(level);
  level_.Build();
  walker_ = std::make_unique<Walker>(level_);
  state_.feet = character.Position();
  walker_->Settle(state_);
  walker_->Free(state_);
  character.SetPosition(state_.feet);
  start_ = state_;
  start_direction_ = character.Direction();
  start_up_ = character.Up();
  if (camera != nullptr && camera->Parent() == &character) {
    camera_ = std::make_unique<CameraKeeper>(level_, *camera);
    camera_->Update(0);
  }
}

void TriangleWalk::BeginStep() { before_ = character_.Position(); }

StepRule::StepEnd TriangleWalk::EndStep(double dt, float rise) {
  StepEnd end;
  const bool timed = std::isfinite(dt) && dt > 0;
  if (flying_) {
    TAffineVector p = character_.Position();
    if (timed) p.y += rise * static_cast<float>(dt);
    character_.SetPosition(p);
    state_.feet = p;
    state_.fallSpeed = 0;
    state_.onGround = false;
    end.rose = rise != 0;
    return end;
  }
  const TAffineVector wish = character_.Position() - before_;
  state_.feet = before_;
  const std::int32_t mesh = walker_->Move(state_, wish, static_cast<float>(timed ? dt : 0));
  if (walker_->InVoid(state_)) {
    // Fallen far below every floor: nothing will stop the fall, so the walk begins again.
    state_ = start_;
    character_.SetDirection(start_direction_);
    character_.SetUp(start_up_);
    ++void_returns_;
    end.backToStart = true;
  }
  character_.SetPosition(state_.feet);
  if (mesh >= 0) end.met = level_.Mesh(mesh);
  return end;
}

void TriangleWalk::EndTick(float elapsed) {
  if (camera_ != nullptr) camera_->Update(elapsed);
}

void TriangleWalk::KeepCamera() {
  if (camera_ != nullptr) camera_->Update(0);
}

void TriangleWalk::SetFirstPerson(bool on) {
  if (camera_ == nullptr) return;
  camera_->SetFirstPerson(on, kEyeHeight);
  camera_->Update(0);
}

void TriangleWalk::SetFirstPersonPitch(float degrees) {
  if (camera_ != nullptr) camera_->SetFirstPersonPitch(degrees);
}

bool TriangleWalk::Jump() {
  if (flying_ || !state_.onGround) return false;
  state_.fallSpeed = -std::sqrt(2 * Walker::kGravity * kJumpHeight);
  state_.onGround = false;
  return true;
}

void TriangleWalk::SetFlying(bool on) {
  flying_ = on;
  state_.fallSpeed = 0;
  state_.onGround = false;
  if (!on) {
    walker_->Free(state_);
    character_.SetPosition(state_.feet);
  }
}

void TriangleWalk::GoHome() {
  state_ = start_;
  flying_ = false;
  character_.SetPosition(start_.feet);
  character_.SetDirection(start_direction_);
  character_.SetUp(start_up_);
}

void TriangleWalk::PlaceAt(const TAffineVector& feet) {
  flying_ = false;
  state_.feet = feet;
  state_.fallSpeed = 0;
  state_.onGround = false;
  walker_->Settle(state_);
  character_.SetPosition(state_.feet);
}

}  // namespace paseo
