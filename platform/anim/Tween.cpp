#include "platform/anim/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>

#include "platform/anim/TweenManager.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/World.h"

namespace platform {
namespace tweencore {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// A frame never plays more loops than this; the rest are skipped without their callbacks.
constexpr int kMaxLoopsPerStep = 64;

// User callbacks never take the frame down; accessors (get, set, onStep) are not guarded here,
// so a failing one ends its tween in the manager.
void Fire(const std::function<void()>& fn) {
  if (fn) RunGuarded(fn);
}

void FireOnUpdate(const Core& c) {
  if (c.hasCallbacks && c.extra) Fire(c.extra->onUpdate);
}
void FireOnStepComplete(const Core& c) {
  if (c.hasCallbacks && c.extra) Fire(c.extra->onStepComplete);
}

// Exact at both ends, so a tween lands on its target and a rewind on its start.
float Mix(float a, float b, float e) { return e == 1.0f ? b : (e == 0.0f ? a : a + (b - a) * e); }
Vec3 Mix(Vec3 a, Vec3 b, float e) { return e == 1.0f ? b : (e == 0.0f ? a : a + (b - a) * e); }
Vec4 Mix(Vec4 a, Vec4 b, float e) { return e == 1.0f ? b : (e == 0.0f ? a : a + (b - a) * e); }

// Shorter arc, not clamped: a Back ease carries the turn past its target and back.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
  if (t == 0.0f) return a;
  if (t == 1.0f) return b;
  float d = glm::dot(a, b);
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  Quat q;
  if (d > 0.9995f) {
    q = Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  } else {
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
    q = Quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
  }
  const float len = glm::length(q);
  return len > 0.0f ? q / len : a;
}

// Swings that shrink linearly to nothing; the swings away from the punch are scaled by the
// elasticity. Zero at both ends.
float PunchOffset(float e, float halfSwings, float elasticity) {
  if (!(e > 0.0f && e < 1.0f)) return 0.0f;
  const float s = std::sin(kPi * halfSwings * e);
  return s * (1.0f - e) * (s < 0.0f ? elasticity : 1.0f);
}

Vec3 RandomDirection(Random& rng) {
  const float z = rng.Range(-1.0f, 1.0f);
  const float a = rng.Range(0.0f, 2.0f * kPi);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vec3(r * std::cos(a), r * std::sin(a), z);
}

// One offset per segment end: the first random, each next one turned at most `randomness`
// degrees off the reverse of the one before; the last is zero so the shake ends on its start.
void MakeShakeKeys(Core& c) {
  const int segments = std::max(2, static_cast<int>(c.param0));
  auto& keys = c.X().shakeKeys;
  keys.assign(static_cast<std::size_t>(segments) + 1, Vec3(0.0f));
  Random rng(c.seed);
  const Vec3 strength(c.to);
  Vec3 dir = RandomDirection(rng);
  for (int k = 1; k < segments; ++k) {
    if (k > 1) {
      const Vec3 back = -dir;
      Vec3 axis = glm::cross(back, RandomDirection(rng));
      const float len = glm::length(axis);
      axis = len > 1e-4f ? axis / len : glm::cross(back, std::abs(back.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
      axis = NormalizeSafe(axis);
      const float angle = glm::radians(rng.Range(-c.param1, c.param1));
      dir = glm::angleAxis(angle, axis) * back;
    }
    const float amp = c.fadeOut ? static_cast<float>(segments - k) / static_cast<float>(segments) : 1.0f;
    keys[static_cast<std::size_t>(k)] = dir * strength * amp;
  }
}

Vec3 ShakeOffset(const Core& c, float e) {
  if (!(e > 0.0f && e < 1.0f) || !c.extra || c.extra->shakeKeys.size() < 2) return Vec3(0.0f);
  const auto& keys = c.extra->shakeKeys;
  const float u = e * static_cast<float>(keys.size() - 1);
  const std::size_t k = std::min(static_cast<std::size_t>(u), keys.size() - 2);
  return Mix(keys[k], keys[k + 1], u - static_cast<float>(k));
}

// False when the owner has died: the tween is then killed without a write.
bool OwnerGone(Core& c, SceneObject*& o) {
  o = c.owner.Get();
  if (c.hasOwner && !o) {
    KillSilently(c);
    return true;
  }
  return false;
}

// Captures the start values: the first update after the delay.
bool Start(Core& c) {
  SceneObject* o = nullptr;
  if (OwnerGone(c, o)) return false;
  c.started = true;
  switch (c.kind) {
    case Kind::Position: c.from = Vec4(o->GetTransform().Position(), 0.0f); break;
    case Kind::PositionY: c.from.x = o->GetTransform().Position().y; break;
    case Kind::LocalPosition: c.from = Vec4(o->GetTransform().LocalPosition(), 0.0f); break;
    case Kind::LocalPositionY: c.from.x = o->GetTransform().LocalPosition().y; break;
    case Kind::Rotation: c.qfrom = o->GetTransform().Rotation(); break;
    case Kind::LocalRotation: c.qfrom = o->GetTransform().LocalRotation(); break;
    case Kind::LocalScale:
    case Kind::PunchScale: c.from = Vec4(o->GetTransform().LocalScale(), 0.0f); break;
    case Kind::ShakeScale:
      c.from = Vec4(o->GetTransform().LocalScale(), 0.0f);
      MakeShakeKeys(c);
      break;
    case Kind::Vec4Property: c.from = c.extra->get4(); break;
    case Kind::QuatProperty: c.qfrom = c.extra->getQ(); break;
    case Kind::Sequence:
      // Members play in time order; a member and its join keep the order they were added in.
      std::stable_sort(c.extra->children.begin(), c.extra->children.end(),
                       [](const Child& a, const Child& b) { return a.start < b.start; });
      break;
    case Kind::Value:
    case Kind::Call: break;
  }
  return c.active;
}

// Writes the value for eased progress e. False when the tween has ended meanwhile.
bool Apply(Core& c, float e) {
  SceneObject* o = nullptr;
  if (OwnerGone(c, o)) return false;
  switch (c.kind) {
    case Kind::Position: o->GetTransform().SetPosition(Mix(Vec3(c.from), Vec3(c.to), e)); break;
    case Kind::PositionY: {
      Transform& t = o->GetTransform();
      Vec3 p = t.Position();
      p.y = Mix(c.from.x, c.to.x, e);
      t.SetPosition(p);
      break;
    }
    case Kind::LocalPosition: o->GetTransform().SetLocalPosition(Mix(Vec3(c.from), Vec3(c.to), e)); break;
    case Kind::LocalPositionY: {
      Transform& t = o->GetTransform();
      Vec3 p = t.LocalPosition();
      p.y = Mix(c.from.x, c.to.x, e);
      t.SetLocalPosition(p);
      break;
    }
    case Kind::Rotation: o->GetTransform().SetRotation(SlerpUnclamped(c.qfrom, c.qto, e)); break;
    case Kind::LocalRotation: o->GetTransform().SetLocalRotation(SlerpUnclamped(c.qfrom, c.qto, e)); break;
    case Kind::LocalScale: o->GetTransform().SetLocalScale(Mix(Vec3(c.from), Vec3(c.to), e)); break;
    case Kind::PunchScale:
      o->GetTransform().SetLocalScale(e <= 0.0f || e >= 1.0f
                                          ? Vec3(c.from)
                                          : Vec3(c.from) + Vec3(c.to) * PunchOffset(e, c.param0, c.param1));
      break;
    case Kind::ShakeScale:
      o->GetTransform().SetLocalScale(e <= 0.0f || e >= 1.0f ? Vec3(c.from) : Vec3(c.from) + ShakeOffset(c, e));
      break;
    case Kind::Vec4Property: c.extra->set4(Mix(c.from, c.to, e)); break;
    case Kind::QuatProperty: c.extra->setQ(SlerpUnclamped(c.qfrom, c.qto, e)); break;
    case Kind::Value: c.extra->onStep(Mix(c.from.x, c.to.x, e)); break;
    case Kind::Call:
    case Kind::Sequence: break;
  }
  return c.active;
}

bool Sweep(Core& seq, double newPos);
void Goto(Core& c, double time, bool topLevel);

// Draws position pos of the given loop (pos in 0..duration).
bool DrawLoop(Core& c, int loop, double pos) {
  const double len = c.duration;
  const bool backwards = c.loopType == LoopType::Yoyo && (loop & 1);
  if (c.kind == Kind::Sequence) {
    // Linear sequences keep the placement times exact, so a member starts on the very frame.
    double p = std::clamp(pos, 0.0, len);
    if (backwards) p = len - p;
    if (c.ease != Ease::Linear && len > 0)
      p = std::clamp(len * EvaluateEase(c.ease, static_cast<float>(p / len)), 0.0, len);
    return Sweep(c, p);
  }
  double t = len > 0 ? std::clamp(pos / len, 0.0, 1.0) : 1.0;
  if (backwards) t = 1.0 - t;
  return Apply(c, EvaluateEase(c.ease, static_cast<float>(t)));
}

// Back to the start of the first loop, latest members first, so the earliest start wins.
bool Rewind(Core& c) {
  if (!c.active) return false;
  c.atEnd = false;
  c.time = 0;
  c.loop = 0;
  if (!c.started) return true;
  if (c.kind == Kind::Sequence) {
    auto& kids = c.extra->children;
    for (std::size_t i = kids.size(); i-- > 0;) {
      Child& ch = kids[i];
      if (ch.last >= 0 && !Rewind(*ch.core) && !c.active) return false;
      ch.last = -1;
    }
    c.extra->sequencePos = 0;
    return c.active;
  }
  if (c.kind == Kind::Call) return true;
  return Apply(c, 0.0f);
}

void DrawMember(Child& ch, double target) {
  Core& m = *ch.core;
  double t = target - m.delay;
  if (t < 0) {
    if (!m.started) return;
    t = 0;
  }
  Goto(m, t, false);
}

// Moves a sequence's playhead within its loop and draws the members it passes.
bool Sweep(Core& seq, double newPos) {
  Extra& x = *seq.extra;
  auto& kids = x.children;  // never changes once the sequence runs
  const bool backwards = newPos < x.sequencePos;
  x.sequencePos = newPos;
  if (backwards) {
    // Members the playhead left go back to their starts, latest first.
    for (std::size_t i = kids.size(); i-- > 0;) {
      Child& ch = kids[i];
      if (!ch.core->active || newPos >= ch.start || ch.last <= 0) continue;
      ch.last = 0;
      DrawMember(ch, 0);
      if (!seq.active) return false;
    }
  }
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Child& ch = kids[i];
    if (!ch.core->active || newPos < ch.start) continue;
    const double target = std::min(newPos - ch.start, ch.span);
    if (target == ch.last) continue;
    ch.last = target;
    DrawMember(ch, target);
    if (!seq.active) return false;
  }
  return seq.active;
}

// Entering a new loop: a restart draws every member back at its start; a yoyo turning forwards
// again lets its callbacks fire once more.
bool EnterLoop(Core& c) {
  c.atEnd = false;
  if (c.kind != Kind::Sequence) return true;
  auto& kids = c.extra->children;
  if (c.loopType == LoopType::Restart) {
    for (std::size_t i = kids.size(); i-- > 0;) {
      Child& ch = kids[i];
      if (ch.last >= 0 && !Rewind(*ch.core) && !c.active) return false;
      ch.last = -1;
    }
    c.extra->sequencePos = 0;
  } else if ((c.loop & 1) == 0) {
    for (Child& ch : kids)
      if (ch.span <= 0) {
        ch.last = -1;
        ch.core->atEnd = false;
      }
  }
  return c.active;
}

void ReachEnd(Core& c, bool topLevel) {
  if (c.atEnd) return;
  c.atEnd = true;
  FireOnStepComplete(c);
  if (!c.active) return;
  if (topLevel) {
    // Inactive before its callbacks run, so they may start a new tween on the same property.
    KillSilently(c);
  }
  if (c.extra) {
    Fire(c.extra->call);
    Fire(c.extra->onComplete);
  }
}

// Moves the playhead to time (delay excluded), firing loop and end callbacks on the way.
void Goto(Core& c, double time, bool topLevel) {
  if (!c.started && !Start(c)) return;
  const double total = TotalTime(c);
  time = std::clamp(time, 0.0, total);
  if (!(c.duration > 0.0f)) {
    // Zero length: the end at once, whatever the loops.
    if (c.atEnd) return;
    if (!DrawLoop(c, 0, 0)) return;
    c.time = 0;
    FireOnUpdate(c);
    if (c.active) ReachEnd(c, topLevel);
    return;
  }
  const double len = c.duration;
  const int lastLoop = c.loops < 0 ? INT_MAX : std::max(c.loops, 1) - 1;
  int loop = lastLoop;
  if (time < total) loop = static_cast<int>(std::min(std::floor(time / len), static_cast<double>(lastLoop)));
  if (loop > c.loop) {
    if (loop - c.loop > kMaxLoopsPerStep) c.loop = loop - kMaxLoopsPerStep;
    while (c.loop < loop) {
      if (!DrawLoop(c, c.loop, len)) return;
      FireOnStepComplete(c);
      if (!c.active) return;
      ++c.loop;
      if (!EnterLoop(c)) return;
    }
  } else if (loop < c.loop) {
    c.loop = loop;  // only a member of a sequence playing backwards goes back
  }
  const double pos = time >= total ? len : std::clamp(time - static_cast<double>(loop) * len, 0.0, len);
  if (!DrawLoop(c, loop, pos)) return;
  c.time = time;
  FireOnUpdate(c);
  if (!c.active) return;
  if (time >= total) ReachEnd(c, topLevel);
  else c.atEnd = false;
}

}  // namespace

double ClockNow(bool unscaled) { return unscaled ? Time::UnscaledTime() : Time::GameTime(); }

double TotalTime(const Core& c) {
  if (c.loops < 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(c.duration) * std::max(c.loops, 1);
}

std::shared_ptr<Core> Create(Kind kind, Ref<SceneObject> owner, float duration) {
  SceneObject* o = owner.Get();
  const bool hasOwner = owner.Identity() != nullptr;
  if (hasOwner && !o) return nullptr;  // dies with its owner, which is already gone
  if (o && o->IsTemplate()) {
    Log::Warning("Tween: '{}' is a template and does not run tweens", o->Name());
    return nullptr;
  }
  World* world = o ? o->GetWorld() : World::Current();
  if (!world) {
    Log::Warning("Tween: no world to run it");
    return nullptr;
  }
  auto c = std::make_shared<Core>();
  c->kind = kind;
  c->owner = owner;
  c->hasOwner = hasOwner;
  c->duration = duration > 0.0f ? duration : 0.0f;  // NaN and negatives read as 0
  c->lastClock = ClockNow(false);
  world->Service<TweenManager>().Add(c);
  return c;
}

void Advance(Core& c, double dt) {
  if (!c.started) {
    if (c.delayLeft > dt) {
      c.delayLeft -= dt;
      return;
    }
    dt -= c.delayLeft;
    c.delayLeft = 0;
  }
  Goto(c, c.time + dt, true);
}

void KillSilently(Core& c) {
  c.active = false;
  if (c.kind == Kind::Sequence && c.extra)
    for (Child& ch : c.extra->children)
      if (ch.core->active) KillSilently(*ch.core);
}

void Complete(Core& c) {
  if (!c.active) return;
  if (c.inSequence) {
    // A member on its own: its end value and callbacks, then it is done.
    Goto(c, TotalTime(c), false);
    KillSilently(c);
    return;
  }
  if (c.loops < 0 && c.duration > 0.0f) {
    // Endless: the end of the loop it is in.
    if (!c.started && !Start(c)) return;
    if (!DrawLoop(c, c.loop, c.duration)) return;
    c.atEnd = false;
    ReachEnd(c, true);
    return;
  }
  Goto(c, TotalTime(c), true);
}

}  // namespace tweencore

using tweencore::Core;

bool Tween::IsPlaying() const {
  if (!core_ || !core_->active || !core_->playing) return false;
  if (!core_->inSequence) return true;
  auto parent = core_->parent.lock();
  return parent && Tween(parent).IsPlaying();
}

void Tween::Kill(bool complete) {
  if (!core_ || !core_->active) return;
  if (!complete) {
    tweencore::KillSilently(*core_);
    return;
  }
  auto keep = core_;  // a callback may drop the last other handle
  if (!RunGuarded([&] { tweencore::Complete(*keep); })) tweencore::KillSilently(*keep);
}

void Tween::Pause() {
  if (core_) core_->playing = false;
}

void Tween::Play() {
  if (!core_ || core_->playing) return;
  core_->playing = true;
  core_->lastClock = tweencore::ClockNow(core_->unscaled);  // paused time does not count
}

Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (core_ && !core_->started) {
    core_->delay = seconds > 0.0f ? seconds : 0.0f;
    core_->delayLeft = core_->delay;
  }
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    core_->loops = loops < 0 ? -1 : std::max(loops, 1);
    core_->loopType = type;
  }
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (core_ && core_->unscaled != unscaled) {
    core_->unscaled = unscaled;
    core_->lastClock = tweencore::ClockNow(unscaled);
  }
  return *this;
}

Tween& Tween::SetOwner(SceneObject& owner) {
  if (core_) {
    core_->owner = Ref<SceneObject>(&owner);
    core_->hasOwner = true;
  }
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (core_) core_->target = target;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (core_) {
    core_->X().onComplete = std::move(fn);
    core_->hasCallbacks = true;
  }
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (core_) {
    core_->X().onUpdate = std::move(fn);
    core_->hasCallbacks = true;
  }
  return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (core_) {
    core_->X().onStepComplete = std::move(fn);
    core_->hasCallbacks = true;
  }
  return *this;
}

float Tween::Duration() const { return core_ ? core_->duration : 0.0f; }

float Tween::Elapsed() const { return core_ ? static_cast<float>(core_->time) : 0.0f; }

int Tween::CompletedLoops() const {
  if (!core_) return 0;
  return core_->loop + (core_->atEnd ? 1 : 0);
}

}  // namespace platform
