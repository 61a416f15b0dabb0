/*
 * Shows an equation, marks its open blanks and fills them with numbers. The plain string is the
 * truth; coloured or tilted versions go to the text mesh alone and are rebuilt from a plain copy
 * at each animation step. SetEquationText stores a text, and CheckForQuestionMark starts or ends
 * the effects when blanks appear or run out; filling a blank rewrites the plain string and runs
 * the same check. Swing, particle and hand share the list of blank positions and the active
 * ordinal, so that list has to follow the text. Pose and place are set on start and on
 * reactivation.
 */
#include "presentation/ui/UI_EquationPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderFields.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "presentation/ui/UI_SubmitButton.h"

using namespace platform;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Engine::Themes::SameTheme;
using Quorvel::Engine::Themes::WorldThemeAsset;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kBlanksSettleSeconds = 2.0f;  // highlight and hand wait this long after blanks appear
constexpr float kRepointSeconds = 0.5f;       // and this long after the active blank changes

// Byte offsets in rising order, so an index into the result is also the blank's ordinal from the
// left: "? + ? = 9" gives 0 and 4. They later serve as glyph indices too, which fits as long as
// the characters before a blank take one byte each.
std::vector<int> QuestionMarkPositions(const std::string& text) {
  std::vector<int> out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '?') out.push_back(static_cast<int>(i));
  return out;
}

// The cast matters: isdigit is undefined for a negative char, which a byte of a non-ASCII letter
// can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The text with its k-th "?" replaced by `tag`; unchanged when there is no such blank.
std::string TagBlank(const std::string& text, int k, const std::string& tag) {
  std::string out;
  out.reserve(text.size() + tag.size());
  // Counts blanks of the source text, not of the output, so the "?" inside the tag is not counted.
  // With k = 1 and the tag "<b>?</b>", "? + ? = 9" becomes "? + <b>?</b> = 9".
  int seen = 0;
  for (char c : text) {
    if (c == '?' && seen++ == k) {
      out += tag;
      continue;
    }
    out += c;
  }
  return out;
}

// Endless divisions by a speed of 0 would stall a tween; the slowest swing stands in.
float CycleSeconds(float perSecond) { return 1.0f / std::max(perSecond, 1e-3f); }

}  // namespace

// This codec and the next stand above Register because a template specialisation has to be
// declared before the first use that would instantiate it.
template <>
struct platform::FieldCodec<std::shared_ptr<Material>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<Material>& out, FieldReader&, std::string& error) {
    return ReadMaterial(v, out, error);
  }
};

template <>
struct platform::FieldCodec<UI_EquationPanel::ThemePositionData> {
  // {"themeAsset": "tubes", "position": [x, y, z]}; the theme by its asset name.
  static bool Read(const nlohmann::json& v, UI_EquationPanel::ThemePositionData& out, FieldReader& r,
                   std::string& error) {
    // The comma operator stores the message first and then yields false, the returned value. The
    // same form reports the other failures below.
    if (!v.is_object()) return error = "expected an object", false;
    // Just the keys present are written, so a missing one leaves its part of the entry as it was.
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() == "themeAsset") {
        // A null theme is accepted and clears the reference; ApplyThemePosition passes over such
        // an entry.
        if (it->is_null()) {
          out.themeAsset.reset();
          continue;
        }
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
          return error = "themeAsset: expected a theme name", false;
        // The new asset carries a name and nothing else. It is not the object the theme controller
        // holds, which is why the lookup compares with SameTheme and not by pointer.
        out.themeAsset = std::make_shared<const WorldThemeAsset>(it->get<std::string>());
      } else if (it.key() == "position") {
        if (!FieldCodec<Vec3>::Read(*it, out.position, r, error)) return error = "position: " + error, false;
      } else {
        return error = "unknown field '" + it.key() + "'", false;
      }
    }
    return true;
  }
};

void UI_EquationPanel::Register() {
  // The quoted names are the keys looked for in scene files. A renamed member must keep its
  // string, odd spelling included, or existing files stop matching.
  ComponentRegistry::Instance()
      .Register<UI_EquationPanel>("UI_EquationPanel")
      .Field("equationText", &UI_EquationPanel::equationText)
      .Field("equationString", &UI_EquationPanel::equationString)
      .Field("panelRenderer", &UI_EquationPanel::panelRenderer)
      .Field("blendShapeIndex", &UI_EquationPanel::blendShapeIndex)
      .Field("blendShapeValue", &UI_EquationPanel::blendShapeValue)
      .Field("defaultMaterial", &UI_EquationPanel::defaultMaterial)
      .Field("correctMaterial", &UI_EquationPanel::correctMaterial)
      .Field("answerProvidedMaterial", &UI_EquationPanel::answerProvidedMaterial)
      .Field("incorrectMaterial", &UI_EquationPanel::incorrectMaterial)
      .Field("useTextLengthScaling", &UI_EquationPanel::useTextLengthScaling)
      .Field("baseBlendShapeValue", &UI_EquationPanel::baseBlendShapeValue)
      .Field("scalePerDigit", &UI_EquationPanel::scalePerDigit)
      .Field("maxBlendShapeClamp", &UI_EquationPanel::maxBlendShapeClamp)
      .Field("enableQuestionMarkEffects", &UI_EquationPanel::enableQuestionMarkEffects)
      .Field("questionMarkColor1", &UI_EquationPanel::questionMarkColor1)
      .Field("questionMarkColor2", &UI_EquationPanel::questionMarkColor2)
      .Field("oscillationSpeed", &UI_EquationPanel::oscillationSpeed)
      .Field("enableRotationOscillation", &UI_EquationPanel::enableRotationOscillation)
      .Field("maxRotationAngle", &UI_EquationPanel::maxRotationAngle)
      .Field("rotationSpeed", &UI_EquationPanel::rotationSpeed)
      .Field("incorrectNumberColor", &UI_EquationPanel::incorrectNumberColor)
      .Field("temporaryNumber", &UI_EquationPanel::temporaryNumber)
      .Field("singleQuestionMarkParticle", &UI_EquationPanel::singleQuestionMarkParticle)
      .Field("multiQuestionMarkParticlesByPosition", &UI_EquationPanel::multiQuestionMarkParticlesByPosition)
      .Field("autoPlayParticlesOnQuestionMark", &UI_EquationPanel::autoPlayParticlesOnQuestionMark)
      .Field("helpingHandPrefab", &UI_EquationPanel::helpingHandPrefab)
      .Field("autoInstantiateHelpingHand", &UI_EquationPanel::autoInstantiateHelpingHand)
      .Field("helpingHandScale", &UI_EquationPanel::helpingHandScale)
      .Field("correctNumberVFX", &UI_EquationPanel::correctNumberVFX)
      .Field("correctVFXDuration", &UI_EquationPanel::correctVFXDuration)
      .Field("uiObjectStartScale", &UI_EquationPanel::uiObjectStartScale)
      .Field("uiObjectTargetScale", &UI_EquationPanel::uiObjectTargetScale)
      .Field("uiObjectStartRotation", &UI_EquationPanel::uiObjectStartRotation)
      .Field("uiObjectTargetRotation", &UI_EquationPanel::uiObjectTargetRotation)
      .Field("uiObjectTargetRotationType3", &UI_EquationPanel::uiObjectTargetRotationType3)
      .Field("uiObjectAnimationDuration", &UI_EquationPanel::uiObjectAnimationDuration)
      .Field("uiObjectScaleEase", &UI_EquationPanel::uiObjectScaleEase)
      .Field("themeController", &UI_EquationPanel::themeController)
      .Field("themePositions", &UI_EquationPanel::themePositions)
      .Field("type6FluencyOffset", &UI_EquationPanel::type6FluencyOffset)
      .Field("uiObjectRotationEase", &UI_EquationPanel::uiObjectRotationEase)
      .Field("hideUIShrinkDuration", &UI_EquationPanel::hideUIShrinkDuration)
      .Field("hideUIShrinkEase", &UI_EquationPanel::hideUIShrinkEase)
      .Field("UI_EquationCancelButton", &UI_EquationPanel::UI_EquationCancelButton)
      .Field("ui_eqationSubmitButton", &UI_EquationPanel::ui_eqationSubmitButton);
}

// ---------------------------------------------------------------- life

void UI_EquationPanel::OnCreate() { SetupButtonListeners(); }

// Passes the presses of the two child buttons on as the panel's own events. A button that is
// missing or lacks UI_SubmitButton is logged and skipped, and the other one is still wired.
void UI_EquationPanel::SetupButtonListeners() {
  struct Button {
    SceneObject* object;
    const char* name;
    Event<>* raise;
    Subscription* token;
  };
  const Button buttons[] = {
      {UI_EquationCancelButton.Get(), "UI_EquationCancelButton", &*OnCancelButtonClicked, &*cancelSubscription},
      {ui_eqationSubmitButton.Get(), "ui_eqationSubmitButton", &*OnSubmitButtonClicked, &*submitSubscription}};
  for (const Button& b : buttons) {
    if (!b.object) {
      Log::Warning(fmt::format("UI_EquationPanel: {} is not assigned.", b.name));
      continue;
    }
    auto* button = b.object->GetComponent<UI_SubmitButton>();
    if (!button) {
      Log::Warning(fmt::format("UI_EquationPanel: {} object {} has no UI_SubmitButton component.", b.name,
                               b.object->Name()));
      continue;
    }
    // Copies the event pointer out of the table, because the handler runs long after this local
    // array is gone. The event itself is a member of the panel.
    Event<>* raise = b.raise;
    *b.token = button->OnButtonClicked->Subscribe([raise] { raise->Raise(); }, Life());
  }
}

void UI_EquationPanel::OnStart() { InitializeShownPanel(); }

void UI_EquationPanel::OnReactivated() {
  Log::Info("UI_EquationPanel: Panel reactivated, triggering appearance animation");
  // The same reset runs again inside AnimateUIObjectAppearance. It sets fixed values, so doing it
  // twice adds nothing up.
  ResetForNewRound();
  InitializeShownPanel();
}

// Shared by the first start and by each reactivation. On reactivation the blank flag is still set
// if blanks were open, so CheckForQuestionMark refreshes the positions and leaves the effects
// already running alone.
void UI_EquationPanel::InitializeShownPanel() {
  if (SkinnedMeshRenderer* mesh = panelRenderer.Get()) {
    SetBlendShapeValue(blendShapeValue);
    // Remembers the mesh's own material when none was configured, so that there is a look to
    // return to. This has to come before CheckForQuestionMark, which calls
    // SetPanelToDefaultMaterial when it finds blanks.
    if (!defaultMaterial && mesh->MaterialCount() > 0) defaultMaterial = mesh->SharedMaterial();
  }
  if (equationText && !equationString.empty()) {
    ShowText(equationString);
    CheckForQuestionMark();
    // With text length scaling on, this replaces the configured weight that was applied above;
    // with it off, the configured weight stands.
    UpdateBlendShapeFromTextLength();
  }
  AnimateUIObjectAppearance();
  ApplyThemePosition();
}

void UI_EquationPanel::OnDestroy() {
  cancelSubscription->Release();
  submitSubscription->Release();
  StopOscillation();
  StopQuestionMarkHighlight();
  DestroyHelpingHand();
}

// ---------------------------------------------------------------- text and blanks

void UI_EquationPanel::ShowText(const std::string& text) {
  // Touches the mesh alone. Tagged text may be passed in without getting into equationString, on
  // which the blank positions are based.
  if (TextMesh* mesh = equationText.Get()) mesh->SetText(text);
}

void UI_EquationPanel::SetEquationText(const std::string& text) {
  // The string is stored even when there is no text mesh, so later fills and the length scaling
  // still work on the new text.
  equationString = text;
  if (!equationText) Log::Warning("UI_EquationPanel: equationText component is null!");
  ShowText(equationString);
  // A new text with blanks always restarts the effects.
  *hasQuestionMark = false;
  // A swing still running from the previous text draws nothing while this is empty, because
  // ShowActiveBlank returns early on it.
  originalEquationText->clear();
  questionMarkIndices->clear();
  *currentActiveQuestionMarkIndex = 0;
  CheckForQuestionMark();
  UpdateBlendShapeFromTextLength();
}

void UI_EquationPanel::RebuildQuestionMarkList() { *questionMarkIndices = QuestionMarkPositions(equationString); }

void UI_EquationPanel::CheckForQuestionMark() {
  // With effects off or no text mesh the position list is not rebuilt. After SetEquationText it
  // then stays empty, and ReplaceActiveQuestionMarkWithNumber takes its template path.
  if (!enableQuestionMarkEffects || !equationText) return;
  // Runs before the flag is compared, since positions shift even while blanks remain. Filling the
  // first blank of "? + ? = 12" with 10 gives "10 + ? = 12", and the list goes from 0 and 4 to
  // just 5. The active ordinal stays 0 and now names the remaining blank.
  RebuildQuestionMarkList();
  const bool open = !questionMarkIndices->empty();
  if (open == *hasQuestionMark) return;  // the running effects stay
  *hasQuestionMark = open;
  if (open) {
    *originalEquationText = equationString;
    *currentActiveQuestionMarkIndex = 0;
    SetPanelToDefaultMaterial();
    // The plain copy and the ordinal are set above, before the swing starts; with an empty copy
    // its steps would draw nothing.
    StartOscillation();
    if (autoPlayParticlesOnQuestionMark) Later(kBlanksSettleSeconds, &UI_EquationPanel::HighlightQuestionMark);
    if (autoInstantiateHelpingHand) Later(kBlanksSettleSeconds, &UI_EquationPanel::InstantiateHelpingHand);
    return;
  }
  // The last blank has been filled. The swing is stopped before the plain text is shown, so that
  // no later step can put tags back, and ShowText then wipes the colour and tilt of its last
  // frame.
  StopOscillation();
  StopQuestionMarkHighlight();
  DestroyHelpingHand();
  ShowText(equationString);
  questionMarkIndices->clear();
  *currentActiveQuestionMarkIndex = 0;
}

void UI_EquationPanel::Later(float seconds, void (UI_EquationPanel::*step)()) {
  // Not kept and never cancelled: it runs against the panel as it is when it fires, and not at
  // all once the panel is gone.
  LifeToken life = Life();
  UI_EquationPanel* self = this;
  // Several calls may be pending at once, for instance when the active blank changes within the
  // first two seconds. Both steps used here remove their earlier effect before they add a new one,
  // so a repeat replaces it and does not double it.
  Tweens::DelayedCall(Ref<SceneObject>(&Object()), seconds, [life, self, step] {
    if (platform::IsAlive(life)) (self->*step)();
  });
}

void UI_EquationPanel::UpdateBlendShapeFromTextLength() {
  if (!useTextLengthScaling || !panelRenderer) return;
  // The whole plain string counts, spaces and signs included, whatever the name scalePerDigit
  // suggests. With a base of 10 and 5 per character, "3 + ? = 7" has 9 characters and gives 55.
  const float length = static_cast<float>(equationString.size());
  // The configured maximum is applied last, so it wins over the lower bound of 0.
  // SetBlendShapeValue clamps once more to 0 to 100, so a maximum above 100 has no further effect.
  const float weight = std::min(std::max(baseBlendShapeValue + length * scalePerDigit, 0.0f), maxBlendShapeClamp);
  SetBlendShapeValue(weight);
}

void UI_EquationPanel::SetBlendShapeValue(float value) {
  SkinnedMeshRenderer* mesh = panelRenderer.Get();
  if (!mesh) return;
  // The clamped value is written back to the serialised field, so the next InitializeShownPanel
  // starts from the last weight set. Without a mesh the field keeps its old value.
  blendShapeValue = std::clamp(value, 0.0f, 100.0f);
  mesh->SetBlendShapeWeight(blendShapeIndex, blendShapeValue);
}

// ---------------------------------------------------------------- the active blank's look

void UI_EquationPanel::ShowActiveBlank(const std::string& taggedBlank) {
  // Tags are put into the plain copy afresh at each call. Working from the text on the mesh would
  // nest tags and make the stored positions wrong.
  const std::string& plain = *originalEquationText;
  const int k = *currentActiveQuestionMarkIndex;
  // An ordinal past the end of the list draws nothing and leaves the mesh as it is. That can
  // happen once the last of several blanks has been filled.
  if (plain.empty() || questionMarkIndices->empty() || k >= static_cast<int>(questionMarkIndices->size())) return;
  ShowText(TagBlank(plain, k, taggedBlank));
}

void UI_EquationPanel::StartOscillation() {
  if (!enableQuestionMarkEffects || !equationText) return;
  // The token is copied into the callbacks below and tested before self is used, since the raw
  // pointer alone cannot tell that the panel is gone.
  LifeToken life = Life();
  UI_EquationPanel* self = this;
  // One of two swings runs: tilt and colour together, or colour alone. Both write the whole text,
  // so running them side by side would make them overwrite each other. Calling this again kills
  // the earlier swing of the chosen kind first.
  if (enableRotationOscillation) {
    rotationOscillationSequence->Kill();
    Tween rock = Tweens::Value(Ref<SceneObject>(&Object()), 0.0f, kTwoPi, CycleSeconds(rotationSpeed),
                               [life, self](float v) {
                                 if (!platform::IsAlive(life)) return;
                                 const float angle = std::sin(v) * self->maxRotationAngle;
                                 // The colour follows the game clock and not v, so its pace is
                                 // independent of the tilt. The speed counts as radians per second
                                 // here: at 2 a full colour cycle takes about 3.14 seconds.
                                 const float s = static_cast<float>(std::sin(Time::GameTime() * self->oscillationSpeed));
                                 // Maps the sine from -1..1 to the 0..1 that the blend expects: -1
                                 // gives the first colour, 0 the even mix and 1 the second colour.
                                 const float t = std::clamp(s * 0.5f + 0.5f, 0.0f, 1.0f);
                                 const Color c = Lerp(self->questionMarkColor1, self->questionMarkColor2, t);
                                 self->ShowActiveBlank(fmt::format("<color=#{}><rotate={:.1f}>?</rotate></color>",
                                                                   ToHexRGB(c), angle));
                               });
    // v is an angle, and the sine already shapes the motion. Linear progress keeps the pace even,
    // and since the sine is 0 at both ends of the turn, the restart shows no jump.
    rock.SetEase(Ease::Linear);
    Sequence sequence = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
    sequence.Append(rock).SetLoops(-1, LoopType::Restart);
    *rotationOscillationSequence = sequence;
    return;
  }
  colorOscillationSequence->Kill();
  auto step = [life, self](float v) {
    if (!platform::IsAlive(life)) return;
    const Color c = Lerp(self->questionMarkColor1, self->questionMarkColor2, v);
    self->ShowActiveBlank("<color=#" + ToHexRGB(c) + ">?</color>");
  };
  // Length of one direction, so a speed of 2 gives 0.5 seconds up and 0.5 seconds down. A speed of
  // 0 or less gives 1000 seconds.
  const float half = CycleSeconds(oscillationSpeed);
  Tween up = Tweens::Value(Ref<SceneObject>(&Object()), 0.0f, 1.0f, half, step);
  Tween down = Tweens::Value(Ref<SceneObject>(&Object()), 1.0f, 0.0f, half, step);
  up.SetEase(Ease::InOutSine);
  down.SetEase(Ease::InOutSine);
  Sequence sequence = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  // The halves meet at 1 and the loop restarts at 0, where the way down ended, so the colour is
  // continuous throughout.
  sequence.Append(up).Append(down).SetLoops(-1, LoopType::Restart);
  *colorOscillationSequence = sequence;
}

// Leaves the last tagged frame on the mesh. A caller that wants the plain look shows the text
// again afterwards, as CheckForQuestionMark does.
void UI_EquationPanel::StopOscillation() {
  colorOscillationSequence->Kill();
  rotationOscillationSequence->Kill();
  *colorOscillationSequence = Sequence{};
  *rotationOscillationSequence = Sequence{};
}

// Tells of the text swing alone; the particle effect and the hand have handles of their own.
bool UI_EquationPanel::IsHighlightSwinging() const {
  return colorOscillationSequence->IsActive() || rotationOscillationSequence->IsActive();
}

// ---------------------------------------------------------------- filling

bool UI_EquationPanel::ReplaceActiveQuestionMarkWithNumber(int number, bool showCorrectVfx,
                                                           const std::optional<std::string>& equationTemplate) {
  // Two ways to place the number. With an active blank, the number takes its place. Without one, a
  // given template locates the number typed last and that number is overwritten; this way plays no
  // effect, even when showCorrectVfx is set.
  const std::string digits = std::to_string(number);
  const int k = *currentActiveQuestionMarkIndex;
  if (!questionMarkIndices->empty() && k >= 0 && k < static_cast<int>(questionMarkIndices->size())) {
    // Read before the text changes, while the blank's glyph is still in the layout; the effect
    // further down needs this spot.
    const Vec3 at = GetQuestionMarkWorldPosition();
    const std::size_t p = static_cast<std::size_t>((*questionMarkIndices)[static_cast<std::size_t>(k)]);
    std::string text = equationString;
    std::size_t end = p + 1;
    // The slot may already hold a number instead of "?", and then its whole run of digits goes.
    // With position 4 in "2 + 13 = 15", end moves from 4 to 6, and the number 8 gives "2 + 8 =
    // 15".
    if (p < text.size() && IsDigit(text[p]))
      for (end = p; end < text.size() && IsDigit(text[end]);) ++end;
    text.replace(p, std::min(end, text.size()) - p, digits);
    // The plain copy is updated along with the string. If it kept the old text, the next step of
    // the swing would draw the filled "?" again.
    equationString = text;
    *originalEquationText = text;
    ShowText(text);
    if (showCorrectVfx) PlayCorrectNumberVFX(at);
    // Order matters: this rebuilds the positions, and the highlight after it is placed by them.
    // When no blank is left, this call ends the effects and HighlightQuestionMark finds no source
    // and returns.
    CheckForQuestionMark();
    HighlightQuestionMark();
    UpdateBlendShapeFromTextLength();
    return true;
  }
  if (!equationTemplate) return false;
  // Example: the template "3 + ? = 7" has the tail " = 7". In "3 + 5 = 7" the tail starts at 5 and
  // the digit run before it at 4, so the number 4 gives "3 + 4 = 7". A template that ends in "?"
  // has an empty tail, and the run at the very end is taken.
  const std::size_t last = equationTemplate->rfind('?');
  if (last == std::string::npos) return false;
  // The number typed last stands just before the template's tail: overwrite that run of digits.
  const std::string tail = equationTemplate->substr(last + 1);
  std::string text = equationString;
  if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
    const std::size_t stop = text.size() - tail.size();
    std::size_t start = stop;
    while (start > 0 && IsDigit(text[start - 1])) --start;
    // With no digit in front of the tail the run is empty and the text stays unchanged.
    if (start < stop) text.replace(start, stop - start, digits);
  }
  equationString = text;
  ShowText(text);
  UpdateBlendShapeFromTextLength();
  return true;  // also when nothing matched: no caller reads the difference
}

// Puts "?" back where a trial number stands at the active blank. It relies on the stored position
// still pointing at that number's first digit, and on temporaryNumber being the number shown
// there.
void UI_EquationPanel::RevertActiveQuestionMark() {
  const int k = *currentActiveQuestionMarkIndex;
  if (questionMarkIndices->empty() || k < 0 || k >= static_cast<int>(questionMarkIndices->size())) return;
  const std::size_t p = static_cast<std::size_t>((*questionMarkIndices)[static_cast<std::size_t>(k)]);
  std::string text = equationString;
  if (p >= text.size()) return;
  // A longer number gives up as many characters as it has digits: 12 at position 4 of "4 + 12 =
  // 16" leaves "4 + ? = 16". For 9 and below, the -1 for no number included, a single character is
  // overwritten.
  if (temporaryNumber > 9)
    text.replace(p, std::min(std::to_string(temporaryNumber).size(), text.size() - p), "?");
  else
    text[p] = '?';
  equationString = text;
  *originalEquationText = text;
  ShowText(text);
  temporaryNumber = -1;
  // Rebuilds the list directly, without CheckForQuestionMark, so the active ordinal is kept and no
  // new delayed effects are queued.
  RebuildQuestionMarkList();
  if (enableQuestionMarkEffects && *hasQuestionMark) StartOscillation();
  UpdateBlendShapeFromTextLength();
}

std::string UI_EquationPanel::ApplyIncorrectNumberColor(const std::string& text, int position, int number) const {
  if (text.empty() || position < 0 || position >= static_cast<int>(text.size())) return text;
  // Builds and returns a tagged copy and changes no member. For number 12 at position 4 of "3 + 12
  // = 7" the copy resumes at 6, so the result is "3 + ", the coloured 12, then " = 7". A position
  // outside the text returns the text as given.
  const std::string digits = std::to_string(number);
  const std::size_t p = static_cast<std::size_t>(position);
  // A number longer than what is left of the text copies nothing after it.
  const std::size_t rest = std::min(text.size(), p + (number < 10 ? 1 : digits.size()));
  return text.substr(0, p) + "<color=#" + ToHexRGB(incorrectNumberColor) + ">" + digits + "</color>" + text.substr(rest);
}

bool UI_EquationPanel::SetActiveQuestionMark(int ordinal) {
  // A refused ordinal leaves the current blank active. The list has to be built already; before
  // that, even 0 is refused.
  if (ordinal < 0 || ordinal >= static_cast<int>(questionMarkIndices->size())) return false;
  *currentActiveQuestionMarkIndex = ordinal;
  // Moves just the particle and the hand. The swing reads the ordinal at each step and so goes
  // over to the new blank by itself.
  RefreshActiveQuestionMarkEffects();
  return true;
}

bool UI_EquationPanel::AdvanceToNextQuestionMark() {
  const int count = static_cast<int>(questionMarkIndices->size());
  // Stops at the last blank and does not wrap: with three blanks it goes from 0 to 1 to 2 and then
  // returns false.
  if (count < 2 || *currentActiveQuestionMarkIndex >= count - 1) return false;
  return SetActiveQuestionMark(*currentActiveQuestionMarkIndex + 1);
}

void UI_EquationPanel::RefreshActiveQuestionMarkEffects() {
  if (!*hasQuestionMark || questionMarkIndices->empty()) return;
  // The old effects go at once, and the new ones come after the short delay, placed by whichever
  // blank is active at that time.
  StopQuestionMarkHighlight();
  DestroyHelpingHand();
  if (autoPlayParticlesOnQuestionMark) Later(kRepointSeconds, &UI_EquationPanel::HighlightQuestionMark);
  if (autoInstantiateHelpingHand) Later(kRepointSeconds, &UI_EquationPanel::InstantiateHelpingHand);
}

// ---------------------------------------------------------------- effects on the text

void UI_EquationPanel::PlayCorrectNumberVFX(Vec3 worldPosition) {
  SceneObject* source = correctNumberVFX.Get();
  World* world = GetWorld();
  if (!source || !world) return;
  SceneObject& effect = world->Instantiate(*source, worldPosition, Quat(1, 0, 0, 0));
  // Switched on explicitly, because a copy of an inactive source would otherwise stay hidden.
  effect.SetActive(true);
  if (auto* particles = effect.GetComponent<ParticleSystem>()) particles->Play();
  // No handle is kept; the delayed destroy is what ends the effect. Several may therefore play
  // side by side, as PlayCorrectNumbersVFX needs.
  world->Destroy(&effect, correctVFXDuration);
}

void UI_EquationPanel::PlayCorrectNumbersVFX(std::span<const int> numbers) {
  if (numbers.empty() || !equationText) return;
  for (int number : numbers) {
    const std::string d = std::to_string(number);
    const std::size_t n = d.size();
    // Adding n on the left avoids an unsigned subtraction that would wrap around when the number
    // is longer than the text.
    for (std::size_t s = 0; s + n <= equationString.size();) {
      if (equationString.compare(s, n, d) == 0) {
        // Aims at the middle digit: 12 found at 4 uses character 5, and a single digit uses its
        // own. The search then jumps past the match, so finds do not overlap.
        PlayCorrectNumberVFX(GetTextPositionWorldPosition(static_cast<int>(s + n / 2)));
        s += n;
      } else {
        ++s;
      }
    }
  }
}

// The world origin stands for an index out of range or a glyph not laid out, and the caller cannot
// tell it from a real point. Unlike ActiveQuestionMarkPoint, this does not force a layout first.
Vec3 UI_EquationPanel::GetTextPositionWorldPosition(int characterIndex) {
  TextMesh* mesh = equationText.Get();
  if (!mesh || characterIndex < 0 || characterIndex >= static_cast<int>(equationString.size())) return Vec3(0, 0, 0);
  const TextInfo& info = mesh->TextInfo();
  if (characterIndex >= info.characterCount) return Vec3(0, 0, 0);
  const CharacterInfo& c = info.characterInfo[static_cast<std::size_t>(characterIndex)];
  const Vec3 local((c.bottomLeft.x + c.topRight.x) * 0.5f, (c.bottomLeft.y + c.topRight.y) * 0.5f, 0);
  return mesh->GetTransform().TransformPoint(local);
}

// A world point of the active blank's glyph, picked from its corners; the text's own position
// when there is no active blank or it is not laid out.
Vec3 UI_EquationPanel::ActiveQuestionMarkPoint(Vec3 (*pick)(const CharacterInfo&)) {
  TextMesh* mesh = equationText.Get();
  if (!mesh) return GetTransform().Position();
  const int k = *currentActiveQuestionMarkIndex;
  if (originalEquationText->empty() || k < 0 || k >= static_cast<int>(questionMarkIndices->size()))
    return mesh->GetTransform().Position();
  // Text set earlier in the same frame may not be laid out yet, so the layout is brought up to
  // date before glyph corners are read.
  mesh->ForceMeshUpdate();
  const TextInfo& info = mesh->TextInfo();
  const int p = (*questionMarkIndices)[static_cast<std::size_t>(k)];
  if (p >= info.characterCount) return mesh->GetTransform().Position();
  return mesh->GetTransform().TransformPoint(pick(info.characterInfo[static_cast<std::size_t>(p)]));
}

Vec3 UI_EquationPanel::GetQuestionMarkWorldPosition() {
  // The parameter is a plain function pointer, so a lambda given here must not capture.
  return ActiveQuestionMarkPoint([](const CharacterInfo& c) {
    return Vec3((c.bottomLeft.x + c.topRight.x) * 0.5f, (c.bottomLeft.y + c.topRight.y) * 0.5f, 0);
  });
}

Vec3 UI_EquationPanel::GetQuestionMarkBottomRightPosition() {
  return ActiveQuestionMarkPoint([](const CharacterInfo& c) { return Vec3(c.topRight.x, c.bottomLeft.y, 0); });
}

namespace {

// Takes the best size at hand: a renderer's world bounds, else the rectangle's size, else a cube
// of one unit. The caller needs it to shift the hand by half its extent.
Bounds HelpingHandBounds(SceneObject& hand) {
  if (auto* renderer = hand.GetComponentInChildren<Renderer>()) return renderer->WorldBounds();
  const Vec3 at = hand.GetTransform().Position();
  if (auto* rect = hand.GetComponent<RectTransform>()) return Bounds(at, Vec3(rect->Size().x, rect->Size().y, 0));
  return Bounds(at, Vec3(1, 1, 1));
}

}  // namespace

void UI_EquationPanel::HighlightQuestionMark() {
  TextMesh* mesh = equationText.Get();
  World* world = GetWorld();
  if (!mesh || !world) return;
  const std::size_t open = questionMarkIndices->size();
  SceneObject* source = nullptr;
  // Counts the blanks still open, not those the text began with. Once one of two has been filled,
  // the remaining one gets the single-blank effect.
  if (open == 1) {
    source = singleQuestionMarkParticle.Get();
  } else if (open >= 2 && !multiQuestionMarkParticlesByPosition.empty()) {
    // Blanks beyond the configured list share its last entry: with two entries, ordinal 2 uses
    // slot 1. The subtraction cannot wrap because an empty list was ruled out above.
    const std::size_t slot = std::min(static_cast<std::size_t>(std::max(*currentActiveQuestionMarkIndex, 0)),
                                      multiQuestionMarkParticlesByPosition.size() - 1);
    source = multiQuestionMarkParticlesByPosition[slot].Get();
  }
  if (!source) return;  // an earlier highlight stays where it is
  StopQuestionMarkHighlight();
  SceneObject& effect = world->Instantiate(*source, GetQuestionMarkWorldPosition(), Quat(1, 0, 0, 0));
  // Parented to the text so that the effect follows when the panel moves, turns or shrinks.
  effect.SetParent(&mesh->Object(), true);
  effect.SetActive(true);
  if (auto* particles = effect.GetComponent<ParticleSystem>()) particles->Play();
  *instantiatedParticleEffect = Ref<SceneObject>(&effect);
}

void UI_EquationPanel::StopQuestionMarkHighlight() {
  SceneObject* effect = instantiatedParticleEffect->Get();
  // The effect may have been destroyed with its parent already; the reference then gives null and
  // there is nothing to do.
  if (!effect) return;
  if (auto* particles = effect->GetComponent<ParticleSystem>()) particles->Stop(true, StopBehavior::StopEmittingAndClear);
  if (World* world = GetWorld()) world->Destroy(effect);
  *instantiatedParticleEffect = Ref<SceneObject>{};
}

void UI_EquationPanel::InstantiateHelpingHand() {
  UI_HelpingHand* source = helpingHandPrefab.Get();
  TextMesh* mesh = equationText.Get();
  World* world = GetWorld();
  if (!source || !mesh || !world) return;
  // Keeps it to one hand at a time, since delayed calls can arrive more than once.
  DestroyHelpingHand();
  const Vec3 corner = GetQuestionMarkBottomRightPosition();
  SceneObject& hand = world->Instantiate(source->Object(), corner, Quat(1, 0, 0, 0));
  const Bounds bounds = HelpingHandBounds(hand);
  // Moves the hand right by half its width and down by half its height. If it is centred on its
  // position, its top left corner then meets the blank's bottom right one. A size of 2 by 1 shifts
  // it by +1 and -0.5. The size is measured before helpingHandScale is applied.
  hand.GetTransform().SetPosition(corner + Vec3(bounds.size.x / 2, -bounds.size.y / 2, 0));
  hand.SetParent(&mesh->Object(), true);
  hand.GetTransform().SetLocalScale(Vec3(helpingHandScale));
  hand.SetActive(true);
  auto* component = hand.GetComponent<UI_HelpingHand>();
  *instantiatedHelpingHand = Ref<UI_HelpingHand>(component);
  // The animation starts last, when parent, scale and active state are in place.
  if (component) component->StartHelpingHandAnimation();
}

void UI_EquationPanel::DestroyHelpingHand() {
  UI_HelpingHand* hand = instantiatedHelpingHand->Get();
  *instantiatedHelpingHand = Ref<UI_HelpingHand>{};
  if (!hand) return;
  if (World* world = GetWorld()) world->Destroy(&hand->Object());
}

// ---------------------------------------------------------------- looks

void UI_EquationPanel::SetLook(const std::shared_ptr<Material>& material, const char* name, const char* done,
                               const char* missing, const char* field) {
  Log::Info(fmt::format("UI_EquationPanel: {} called", name));
  SkinnedMeshRenderer* mesh = panelRenderer.Get();
  if (!mesh || !material) {
    Log::Warning(fmt::format("UI_EquationPanel: Cannot set {} - panelRenderer: {}, {}: {}", missing,
                             ToText(mesh != nullptr), field, ToText(material != nullptr)));
    return;
  }
  // Works on a list of all slots and puts it back whole. Slot 0 carries the look, and the
  // materials in the other slots are kept.
  std::vector<std::shared_ptr<Material>> materials = mesh->SharedMaterials();
  if (materials.empty()) return;
  materials[0] = material;
  mesh->SetMaterials(std::move(materials));
  Log::Info(fmt::format("UI_EquationPanel: {} set successfully", done));
}

// Without a configured material this has nothing to apply until InitializeShownPanel has picked up
// the mesh's own.
void UI_EquationPanel::SetPanelToDefaultMaterial() {
  SetLook(defaultMaterial, "SetPanelToDefaultMaterial", "Default material", "default material", "defaultMaterial");
}

void UI_EquationPanel::SetPanelToAnswerProvidedMaterial() {
  SetLook(answerProvidedMaterial, "SetPanelToAnswerProvidedMaterial", "Answer provided material",
          "answer provided material", "answerProvidedMaterial");
}

void UI_EquationPanel::SetPanelToAnswerCorrectMaterial() {
  // The log messages call this material "complete" and its field completeMaterial, so search for
  // those words when tracing a warning.
  SetLook(correctMaterial, "SetPanelToAnswerCorrectMaterial", "Correct material", "complete material",
          "completeMaterial");
}

void UI_EquationPanel::SetPanelToIncorrectMaterial() {
  SetLook(incorrectMaterial, "SetPanelToIncorrectMaterial", "Incorrect material", "incorrect material",
          "incorrectMaterial");
}

// ---------------------------------------------------------------- appearing, hiding, placing

void UI_EquationPanel::ResetForNewRound() {
  // The panel's own transform tweens only; the blank effects and delayed calls keep running.
  Tweens::KillTarget(&GetTransform());
  // Set after the kill, because a tween still alive would overwrite the start pose on its next
  // step.
  GetTransform().SetLocalScale(uiObjectStartScale);
  GetTransform().SetLocalRotation(Euler(uiObjectStartRotation));
  Log::Info("UI_EquationPanel: Reset for new round - scale set to " + ToText(uiObjectStartScale));
}

void UI_EquationPanel::AnimateUIObjectAppearance() {
  ResetForNewRound();
  // Depends on the level known at this moment; one handed over later does not turn a panel already
  // animating. Without a level the ordinary rotation is used.
  const Vec3 rotation = IsType3Level() ? uiObjectTargetRotationType3 : uiObjectTargetRotation;
  Tween scale = Tweens::Scale(Object(), uiObjectTargetScale, uiObjectAnimationDuration);
  scale.SetEase(uiObjectScaleEase);
  Tween turn = Tweens::LocalRotate(Object(), rotation, uiObjectAnimationDuration);
  turn.SetEase(uiObjectRotationEase);
  LifeToken life = Life();
  UI_EquationPanel* self = this;
  Sequence sequence = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  sequence.Append(scale).Join(turn).OnComplete([life, self] {
    if (!platform::IsAlive(life)) return;
    Log::Info("UI_EquationPanel: Appearance animation completed");
    const Vec3 s = self->GetTransform().LocalScale();
    // Compares the squared length, so the limit of 1e-10 means a scale vector shorter than about
    // 0.00001. Such a panel would be invisible.
    if (glm::dot(s, s) < 1e-10f) {
      Log::Warning("UI_EquationPanel: Panel scale is still zero after animation, forcing to target scale");
      self->GetTransform().SetLocalScale(self->uiObjectTargetScale);
    }
  });
  // Ties the sequence to the transform, the key by which ResetForNewRound finds and kills it.
  // Without this, a new round could start while the old animation still runs.
  sequence.SetTarget(&GetTransform());
}

void UI_EquationPanel::AnimateUIObjectDisappearance() {
  // Shrinks the panel but leaves its object active and its blank effects running. The scale stays
  // at zero until ResetForNewRound restores the start scale.
  Tween shrink = Tweens::Scale(Object(), Vec3(0, 0, 0), hideUIShrinkDuration);
  shrink.SetEase(hideUIShrinkEase);
  LifeToken life = Life();
  Sequence sequence = Tweens::MakeSequence(Ref<SceneObject>(&Object()));
  sequence.Append(shrink).OnComplete([life] {
    if (platform::IsAlive(life)) Log::Info("UI_EquationPanel: Disappearance animation completed");
  });
  sequence.SetTarget(&GetTransform());
}

bool UI_EquationPanel::IsType3Level() const {
  const auto& level = *currentLevel;
  // These two objectives share the alternative target rotation; a missing level counts as neither.
  return level && (level->learningObjectiveType == LearningObjectiveType::ComposeDecompose ||
                   level->learningObjectiveType == LearningObjectiveType::Groups);
}

bool UI_EquationPanel::IsFluencyLevel() const {
  const auto& level = *currentLevel;
  return level && level->learningObjectiveType == LearningObjectiveType::Fluency;
}

void UI_EquationPanel::ApplyThemePosition() {
  // Decided before the theme lookup, so a fluency level gets its place without a theme controller
  // or a matching entry. It also hides the submit and cancel buttons.
  if (IsFluencyLevel()) {
    GetTransform().SetLocalPosition(type6FluencyOffset);
    if (SceneObject* button = ui_eqationSubmitButton.Get()) button->SetActive(false);
    if (SceneObject* button = UI_EquationCancelButton.Get()) button->SetActive(false);
    Log::Info("UI_EquationPanel: Applied Type6Fluency special offset: " + ToText(type6FluencyOffset));
    return;
  }
  auto* themes = themeController.Get();
  if (!themes) {
    Log::Warning("UI_EquationPanel: ThemeController reference is not assigned.");
    return;
  }
  const auto& theme = themes->ActiveThemeAsset();
  if (!theme) {
    Log::Warning("UI_EquationPanel: No active theme found.");
    return;
  }
  // The first matching entry wins, so a later duplicate for the same theme has no effect. When
  // none matches, the panel stays where it is and a warning is logged.
  for (const auto& entry : themePositions)
    if (entry.themeAsset && SameTheme(entry.themeAsset, theme)) {
      GetTransform().SetLocalPosition(entry.position);
      return;
    }
  Log::Warning("UI_EquationPanel: No position data found for theme " + theme->Name());
}

// ---------------------------------------------------------------- development checks

void UI_EquationPanel::TestReplaceFirstQuestionMarkWith5() {
  // Passes no template, so without an open blank the call returns false and does not overwrite the
  // number typed last.
  if (ReplaceActiveQuestionMarkWithNumber(5, false, std::nullopt))
    Log::Info(fmt::format("Replaced question mark with 5. Remaining question marks: {}, Active index: {}",
                          GetQuestionMarkCount(), *currentActiveQuestionMarkIndex));
  else
    Log::Info("Could not replace question mark - no active question marks available");
}

void UI_EquationPanel::TestAnimateUIObjectAppearance() {
  Log::Info("UI_EquationPanel: Testing UI Object Appearance Animation");
  // Runs the real animation, including the reset to the start pose, so the panel visibly jumps
  // there first.
  AnimateUIObjectAppearance();
}

void UI_EquationPanel::TestAnimateUIObjectDisappearance() {
  Log::Info("UI_EquationPanel: Testing UI Object Disappearance Animation");
  AnimateUIObjectDisappearance();
}
