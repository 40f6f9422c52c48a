// The walkthrough's controls beyond the arrow keys: the letters, the mouse look, the speed,
// jumping and flying, walking to a clicked place, going back to the start, the viewpoints and
// the help.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/walkthrough.h"
#include "maker/walkthrough_scene.h"
#include "platform/core/file_open.h"
#include "platform/core/matrix.h"
#include "platform/scene/camera.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;

// The walking speeds a notch of the wheel or a press of + or - steps through.
constexpr float kSpeedSteps[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f};
constexpr std::int32_t kSpeedStepCount = static_cast<std::int32_t>(sizeof kSpeedSteps / sizeof kSpeedSteps[0]);
// The view looks up and down at most this far (degrees).
constexpr float kMostPitch = 85.0f;
// A route's corner is reached this near; a route that has not come nearer its next corner for
// this long is given up.
constexpr float kCornerReached = 0.2f;
constexpr float kRouteGiveUp = 1.5f;
// The walking speed along a route (the walk's own step rate).
constexpr float kRouteSpeed = 2.0f;

// "1,5" for 1.5: the decimal comma of Spanish.
std::string SpanishNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  std::string out = text;
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

bool Finite(const TAffineVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

nlohmann::json VectorJson(const TAffineVector& v) { return {v.x, v.y, v.z}; }

// A vector of three finite numbers read back from the viewpoints file; false otherwise.
bool ReadVector(const nlohmann::json& value, TAffineVector& out) {
  if (!value.is_array() || value.size() != 3) return false;
  for (const auto& n : value)
    if (!n.is_number()) return false;
  out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  return Finite(out);
}

}  // namespace

float Walkthrough::SpeedFactor() const { return kSpeedSteps[std::clamp(speed_step_, 0, kSpeedStepCount - 1)]; }

void Walkthrough::ModesChanged() {
  if (OnModesChanged) OnModesChanged();
}

// Made walkthroughs keep a notice for a few seconds of frames; the others' status line stays
// as their after-render handler leaves it (empty after each frame).
void Walkthrough::Notice(const std::string& text) {
  help_hint_ = false;
  SetStatusText(text);
  if (triangle_walk_ != nullptr) notice_renders_ = 180;
}

std::string Walkthrough::ModeText() const {
  std::string text;
  const auto add = [&](const std::string& mode) {
    if (!text.empty()) text += " \xb7 ";
    text += mode;
  };
  if (FirstPerson()) add("Primera persona");
  if (Flying()) add("Volando");
  if (!route_.empty()) add("Caminando al sitio elegido");
  if (speed_step_ != 3) add("Velocidad " + SpanishNumber(SpeedFactor()) + "\xd7");
  return text;
}

std::string Walkthrough::HelpText() {
  return "Flechas o W A S D: caminar y girar (Q y E tambi\xe9n giran)\n"
         "May\xfasculas: correr \xb7 Ctrl con las flechas: paso lateral\n"
         "Rueda del rat\xf3n o + y -: velocidad\n"
         "Bot\xf3n derecho pulsado: mirar con el rat\xf3n (en primera persona, un clic; Esc lo deja)\n"
         "Arrastrar con el bot\xf3n izquierdo: girar la c\xe1mara\n"
         "Espacio: saltar \xb7 F: volar y aterrizar (Espacio o Re P\xe1g sube, C o Av P\xe1g baja)\n"
         "Doble clic en el suelo: ir all\xed (Esc o una tecla de caminar para)\n"
         "Inicio: volver al comienzo \xb7 M: mapa (un clic en \xe9l lleva all\xed)\n"
         "Ctrl+1 a Ctrl+9: guardar una vista \xb7 1 a 9: volver a ella\n"
         "F3: vol\xfamenes de colisi\xf3n \xb7 F4: primera persona \xb7 F1: esta ayuda";
}

void Walkthrough::SetHelpShown(bool shown) {
  if (help_shown_ == shown) return;
  help_shown_ = shown;
  ModesChanged();
}

bool Walkthrough::KeyDown(std::int32_t virtualKey, TShiftState shift) {
  // Not while a load runs: its pumps let keys through while the scene is half made.
  if (!SceneLoaded || loading_) return false;
  if (help_hint_) {
    help_hint_ = false;
    SetStatusText("");
  }
  switch (virtualKey) {
    case VK_F1:
      SetHelpShown(!help_shown_);
      return true;
    case VK_M:
      if (triangle_walk_ == nullptr) return false;
      if (space_ == nullptr) {
        Notice("Este paseo no tiene mapa");
        return false;
      }
      SetMapShown(!map_shown_);
      return true;
    case VK_ESCAPE:
      if (route_.empty()) return false;
      StopGoing();
      return true;
    case VK_HOME:
      GoHome();
      return true;
    case VK_ADD:
    case VK_OEM_PLUS:
      MouseWheel(1);
      return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      MouseWheel(-1);
      return true;
    case VK_F:
      if (triangle_walk_ == nullptr) return false;
      triangle_walk_->SetFlying(!triangle_walk_->Flying());
      StopGoing();
      ModesChanged();
      return true;
    case VK_SPACE:
      return triangle_walk_ != nullptr && triangle_walk_->Jump();
    default:
      break;
  }
  if (virtualKey >= VK_1 && virtualKey <= VK_9) {
    const std::int32_t number = virtualKey - VK_0;
    if ((shift & ssCtrl) != 0)
      StoreViewpoint(number);
    else
      RecallViewpoint(number);
    return true;
  }
  return false;
}

void Walkthrough::MouseWheel(std::int32_t notches) {
  const std::int32_t step = std::clamp(speed_step_ + std::clamp(notches, -kSpeedStepCount, kSpeedStepCount), 0, kSpeedStepCount - 1);
  if (step == speed_step_) return;
  speed_step_ = step;
  Notice("Velocidad: " + SpanishNumber(SpeedFactor()) + "\xd7");
  ModesChanged();
}

void Walkthrough::MouseLook(float dx, float dy) {
  if (!SceneLoaded || loading_ || !std::isfinite(dx) || !std::isfinite(dy)) return;
  const float sensitivity = std::isfinite(LookSensitivity) ? std::clamp(LookSensitivity, 0.01f, 5.0f) : 0.25f;
  // Moving the mouse right turns the character right (a negative turn).
  if (dx != 0) Navigator1.Turn(-dx * sensitivity);
  const float pitch = std::clamp(look_pitch_ + (InvertLook ? dy : -dy) * sensitivity, -kMostPitch, kMostPitch);
  if (pitch == look_pitch_) return;
  if (!FirstPerson()) {
    // Behind the character the view looks up by lowering the camera round its target (a
    // larger angle from the vertical), down by raising it.
    if (TCamera* camera = SceneViewer1.Camera()) camera->OrbitTarget(pitch - look_pitch_, 0);
  }
  look_pitch_ = pitch;
  ApplyLookPitch();
}

// In first person the target ahead of the eyes rises or sinks with the pitch.
void Walkthrough::ApplyLookPitch() {
  if (FirstPerson()) triangle_walk_->SetFirstPersonPitch(look_pitch_);
}

void Walkthrough::GoHome() {
  StopGoing();
  TBaseSceneObject* actor = Navigator1.MovingObject();
  if (actor == nullptr) return;
  if (triangle_walk_ != nullptr) {
    triangle_walk_->GoHome();
  } else {
    actor->SetPosition(home_feet_);
    actor->SetDirection(home_direction_);
  }
  ModesChanged();
}

const WalkableSpace* Walkthrough::Space() const { return space_.get(); }

void Walkthrough::SetMapShown(bool shown) {
  if (map_shown_ == shown) return;
  map_shown_ = shown;
  ModesChanged();
}

std::optional<MapPicture> Walkthrough::Map(std::int32_t viewWidth, std::int32_t viewHeight) {
  const TBaseSceneObject* actor = Navigator1.MovingObject();
  if (!MapShown() || actor == nullptr || viewWidth <= 0 || viewHeight <= 0) return std::nullopt;
  map_.Follow(triangle_walk_->State().feet);
  return map_.Picture(viewWidth, viewHeight, triangle_walk_->State().feet, actor->Direction());
}

MapFrame Walkthrough::MapFrameOf(std::int32_t viewWidth, std::int32_t viewHeight) {
  if (triangle_walk_ != nullptr) map_.Follow(triangle_walk_->State().feet);
  return map_.Frame(viewWidth, viewHeight);
}

bool Walkthrough::MapClick(std::int32_t x, std::int32_t y, std::int32_t viewWidth, std::int32_t viewHeight) {
  if (!MapShown() || viewWidth <= 0 || viewHeight <= 0) return false;
  const MapFrame frame = MapFrameOf(viewWidth, viewHeight);
  const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
  if (!frame.Contains(px, py)) return false;
  const std::array<float, 2> at = frame.ToWorld(px, py);
  // The ground under the click on the map's storey: of the surfaces over that column, the one
  // nearest the storey's height.
  const WalkablePlace* best = nullptr;
  const std::vector<WalkablePlace> surfaces = space_->SurfacesAt(at[0], at[1], 0.3f);
  for (const WalkablePlace& s : surfaces)
    if (std::fabs(s.point.y - map_.StoreyHeight()) <= StoreyMap::kStoreyReach &&
        (best == nullptr || std::fabs(s.point.y - map_.StoreyHeight()) < std::fabs(best->point.y - map_.StoreyHeight())))
      best = &s;
  if (best == nullptr) {
    Notice("Ah\xed no se puede estar de pie");
    return true;
  }
  GoTo(best->point);
  return true;
}

bool Walkthrough::GoToPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (triangle_walk_ == nullptr || width <= 0 || height <= 0) return false;
  TCamera* camera = SceneViewer1.Camera();
  if (camera == nullptr) return false;
  // The ray from the eye through the pixel's middle.
  const TFrustum f = camera->PerspectiveFrustum(width, height);
  const float ex = f.left + (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * (f.right - f.left);
  const float ey = f.top - (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * (f.top - f.bottom);
  const TMatrix eyeToWorld = InvertMatrix(camera->ViewMatrix());
  const TAffineVector origin = TransformPoint({0, 0, 0}, eyeToWorld);
  const TAffineVector through = TransformPoint({ex, ey, -f.znear}, eyeToWorld);
  const TAffineVector direction = Normalized(through - origin);
  RayHit hit;
  if (!Finite(direction) || !triangle_walk_->Level().Raycast(origin, direction, 1000, hit)) {
    Notice("Ah\xed no hay suelo");
    return false;
  }
  return GoTo(origin + direction * hit.distance);
}

bool Walkthrough::GoTo(const TAffineVector& place) {
  if (triangle_walk_ == nullptr || !Finite(place)) return false;
  WalkablePlace to, from;
  if (space_ == nullptr || !space_->Nearest(place, 0.6f, 1.0f, to)) {
    Notice("Ah\xed no se puede estar de pie");
    return false;
  }
  if (!space_->Nearest(triangle_walk_->State().feet, 0.6f, 1.0f, from)) {
    Notice("El personaje no est\xe1 sobre el suelo transitable");
    return false;
  }
  std::vector<TAffineVector> path = space_->Path(from, to);
  if (path.empty()) {
    Notice("No se puede llegar all\xed");
    return false;
  }
  triangle_walk_->StopFlying();
  route_ = std::move(path);
  route_stuck_ = 0;
  route_nearest_ = 3.4e38f;
  ModesChanged();
  return true;
}

void Walkthrough::StopGoing() {
  if (route_.empty()) return;
  route_.clear();
  ModesChanged();
}

// Heads the character for the route's next corner and steps towards it; the walker decides
// where the step ends.
void Walkthrough::FollowRoute(double dt, bool& moved) {
  TBaseSceneObject* actor = Navigator1.MovingObject();
  if (actor == nullptr || triangle_walk_ == nullptr) {
    route_.clear();
    return;
  }
  const TAffineVector at = actor->Position();
  while (!route_.empty()) {
    const TAffineVector to = route_.front();
    if (std::hypot(to.x - at.x, to.z - at.z) > kCornerReached) break;
    route_.erase(route_.begin());
    route_nearest_ = 3.4e38f;
    route_stuck_ = 0;
  }
  if (route_.empty()) {
    ModesChanged();
    return;
  }
  const TAffineVector to = route_.front();
  const float distance = std::hypot(to.x - at.x, to.z - at.z);
  if (distance < route_nearest_ - 0.01f) {
    route_nearest_ = distance;
    route_stuck_ = 0;
  } else if ((route_stuck_ += static_cast<float>(dt)) > kRouteGiveUp) {
    route_.clear();
    Notice("El camino est\xe1 cortado");
    ModesChanged();
    return;
  }
  actor->SetDirection({(to.x - at.x) / distance, 0, (to.z - at.z) / distance});
  actor->SetUp({0, 1, 0});
  Navigator1.Advance(std::min(distance, static_cast<float>(kRouteSpeed * dt) * SpeedFactor()));
  moved = true;
}

const std::optional<Walkthrough::Viewpoint>& Walkthrough::StoredViewpoint(std::int32_t number) const {
  static const std::optional<Viewpoint> none;
  if (number < 1 || number > 9) return none;
  return viewpoints_[static_cast<std::size_t>(number - 1)];
}

void Walkthrough::StoreViewpoint(std::int32_t number) {
  const TBaseSceneObject* actor = Navigator1.MovingObject();
  if (actor == nullptr) return;
  Viewpoint view;
  view.feet = actor->Position();
  view.direction = actor->Direction();
  view.pitch = look_pitch_;
  view.firstPerson = FirstPerson();
  viewpoints_[static_cast<std::size_t>(number - 1)] = view;
  SaveViewpoints();
  ModesChanged();  // the help lists the stored viewpoints
}

void Walkthrough::RecallViewpoint(std::int32_t number) {
  const std::optional<Viewpoint>& view = viewpoints_[static_cast<std::size_t>(number - 1)];
  TBaseSceneObject* actor = Navigator1.MovingObject();
  if (!view || actor == nullptr) {
    Notice("La vista " + std::to_string(number) + " no est\xe1 guardada (Ctrl+" + std::to_string(number) + " la guarda)");
    return;
  }
  StopGoing();
  actor->SetPosition(view->feet);
  actor->SetDirection(view->direction);
  actor->SetUp({0, 1, 0});
  if (triangle_walk_ != nullptr) {
    triangle_walk_->PlaceAt(view->feet);
    if (view->firstPerson != FirstPerson()) SetFirstPerson(view->firstPerson);
  }
  if (!FirstPerson() && view->pitch != look_pitch_)
    if (TCamera* camera = SceneViewer1.Camera()) camera->OrbitTarget(view->pitch - look_pitch_, 0);
  look_pitch_ = view->pitch;
  ApplyLookPitch();
  Notice("Vista " + std::to_string(number));
  ModesChanged();
}

// The viewpoints file is ours but may have been edited or damaged: anything that is not a
// viewpoint of three finite numbers each is left out.
void Walkthrough::LoadViewpoints() {
  viewpoints_ = {};
  if (description_folder_.empty()) return;
  const fs::path file = fs::path(description_folder_) / kViewpointsFile;
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > (1u << 20)) return;
  try {
    const nlohmann::json views = nlohmann::json::parse(ReadWholeFile(file.string()));
    if (!views.is_object() || !views.contains("vistas") || !views["vistas"].is_array()) return;
    for (const auto& v : views["vistas"]) {
      if (!v.is_object() || !v.contains("numero") || !v["numero"].is_number_integer()) continue;
      const std::int64_t number = v["numero"].get<std::int64_t>();
      Viewpoint view;
      if (number < 1 || number > 9 || !v.contains("pies") || !ReadVector(v["pies"], view.feet) || !v.contains("direccion") ||
          !ReadVector(v["direccion"], view.direction) || Length(view.direction) < 1e-6f)
        continue;
      view.direction = Normalized(view.direction);
      if (v.contains("inclinacion") && v["inclinacion"].is_number()) view.pitch = std::clamp(v["inclinacion"].get<float>(), -kMostPitch, kMostPitch);
      if (!std::isfinite(view.pitch)) view.pitch = 0;
      view.firstPerson = v.contains("primeraPersona") && v["primeraPersona"].is_boolean() && v["primeraPersona"].get<bool>();
      viewpoints_[static_cast<std::size_t>(number - 1)] = view;
    }
  } catch (const std::exception&) {
    viewpoints_ = {};
  }
}

// Written whole to a file beside it and renamed over it, so that a failed write leaves the old
// viewpoints; a folder that cannot be written keeps them for this session and says so.
void Walkthrough::SaveViewpoints() {
  nlohmann::json views{{"vistas", nlohmann::json::array()}};
  for (std::size_t i = 0; i < viewpoints_.size(); ++i)
    if (const std::optional<Viewpoint>& v = viewpoints_[i])
      views["vistas"].push_back({{"numero", i + 1},
                                 {"pies", VectorJson(v->feet)},
                                 {"direccion", VectorJson(v->direction)},
                                 {"inclinacion", v->pitch},
                                 {"primeraPersona", v->firstPerson}});
  if (description_folder_.empty()) return;
  const fs::path file = fs::path(description_folder_) / kViewpointsFile;
  const fs::path temporary = fs::path(description_folder_) / (std::string(kViewpointsFile) + ".nuevo");
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << views.dump(2) << "\n";
    out.close();
    if (!out) error = std::make_error_code(std::errc::io_error);
  }
  if (!error) fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
    Notice("Vista guardada solo en esta sesi\xf3n: no se puede escribir " + file.string());
    return;
  }
  Notice("Vista guardada");
}

}  // namespace paseo
