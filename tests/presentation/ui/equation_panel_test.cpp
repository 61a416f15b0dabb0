// The equation panel's blanks, their look and effects, its width, looks, placement and buttons,
// on the shipped template.
#include <cstdlib>

#include "core/config/LevelData.h"
#include "core/input/PlayerInputController.h"
#include "platform/base/Time.h"
#include "tests/presentation/ui/EquationPanelFixture.h"

using namespace platform;
using namespace answertest;
using Quorvel::Config::LearningObjectiveType;

namespace {

class EquationPanelTest : public EquationPanelFixture {
 protected:
  // The panel with the text set and its appearance over.
  UI_EquationPanel& Shown(const std::string& text) {
    auto& panel = LoadPanel();
    panel.SetEquationText(text);
    // A little over the one second appearance. This wait also uses up 1.1 s of the two-second
    // delay before highlight and hand arrive.
    Wait(1.1);
    return panel;
  }
  std::string Drawn(UI_EquationPanel& panel) { return panel.equationText->Text(); }
};

// Follows two fills of "? + ? = 7". Blank positions are character indices into the equation, while
// the active blank is an ordinal among the blanks still open, so the two have to be checked
// separately.
TEST_F(EquationPanelTest, BlanksFillInOrderAndTheLastFillShowsThePlainEquation) {
  auto& panel = Shown("? + ? = 7");
  EXPECT_EQ(panel.QuestionMarkIndices(), (std::vector<int>{0, 4}));
  EXPECT_EQ(panel.GetCurrentActiveQuestionMarkIndex(), 0);
  EXPECT_TRUE(panel.IsHighlightSwinging());

  ASSERT_TRUE(panel.ReplaceActiveQuestionMarkWithNumber(3, false, std::nullopt));
  EXPECT_EQ(panel.equationString, "3 + ? = 7");
  // The 3 is as long as the ? it replaces, so the second blank keeps its character index 4
  // although it is now the first entry.
  EXPECT_EQ(panel.QuestionMarkIndices(), std::vector<int>{4});
  EXPECT_EQ(panel.GetCurrentActiveQuestionMarkIndex(), 0) << "ordinal 0 now names the second blank";
  EXPECT_TRUE(panel.HasQuestionMark());

  ASSERT_TRUE(panel.ReplaceActiveQuestionMarkWithNumber(4, false, std::nullopt));
  EXPECT_EQ(panel.equationString, "3 + 4 = 7");
  EXPECT_FALSE(panel.HasQuestionMark());
  EXPECT_FALSE(panel.IsHighlightSwinging());
  // equationString changes within the call, but the drawn text still gets a frame to drop the
  // swing's tags before it is compared.
  Step();
  EXPECT_EQ(Drawn(panel), "3 + 4 = 7") << "no tag left once the swing has stopped";
  EXPECT_EQ(panel.GetQuestionMarkCount(), 0);
}

// With no blank left, a fill needs the original template to know which number to overwrite. For "?
// + ? = 10" filled to "10 + 0 = 10", the last blank of the template stands where the 0 is now, so
// 7 gives "10 + 7 = 10" and the sum at the end stays. Earlier fills of several digits shift that
// place, which the 104 row covers.
TEST_F(EquationPanelTest, NumbersOfSeveralDigitsFillABlankAndTheTailReplaceOverwritesTheLastNumber) {
  struct Case {
    const char* text;
    std::vector<int> fills;  // one per blank
    const char* filled;
    const char* templateText;  // then a fill with no blank left
    int lastNumber;
    const char* afterTail;
  };
  const Case cases[] = {
      {"? + 3 = 5", {12}, "12 + 3 = 5", "? + 3 = 5", 2, "2 + 3 = 5"},
      {"2 + 3 = ?", {4}, "2 + 3 = 4", "2 + 3 = ?", 15, "2 + 3 = 15"},
      {"? + ? = 10", {10, 0}, "10 + 0 = 10", "? + ? = 10", 7, "10 + 7 = 10"},
      {"? - 4 = ?", {104, 100}, "104 - 4 = 100", "? - 4 = ?", 99, "104 - 4 = 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto& panel = Shown(c.text);
    for (int n : c.fills) ASSERT_TRUE(panel.ReplaceActiveQuestionMarkWithNumber(n, false, std::nullopt));
    EXPECT_EQ(panel.equationString, c.filled);
    // The refused fill must leave the string untouched, because the call after it starts from the
    // same filled equation.
    EXPECT_FALSE(panel.ReplaceActiveQuestionMarkWithNumber(c.lastNumber, false, std::nullopt))
        << "no blank and no template: nothing written";
    EXPECT_EQ(panel.equationString, c.filled);
    EXPECT_TRUE(panel.ReplaceActiveQuestionMarkWithNumber(c.lastNumber, false, std::string(c.templateText)));
    EXPECT_EQ(panel.equationString, c.afterTail);
    EXPECT_EQ(Drawn(panel), c.afterTail);
    // Each row loads its own panel, so the old one is destroyed and a frame run before the next is
    // shown.
    world->Destroy(&panel.Object());
    Step();
  }
}

// Two open blanks allow ordinals 0 and 1. The values 2, -1 and 7 cover one past the end, below
// zero and far out, and each must leave the ordinal, the highlight and the hand as they were.
TEST_F(EquationPanelTest, ABlankOrdinalOutsideTheOpenBlanksChangesNothing) {
  auto& panel = Shown("? + ? = 7");
  Wait(2.2);  // highlight and hand in place
  ASSERT_EQ(LiveUnder(panel, "QuestionMarkHighlightFirst"), 1);
  ASSERT_NE(panel.ActiveHighlight(), nullptr);
  // Kept as a number, since the highlight it is read from is taken away when the active blank
  // changes.
  const float firstX = panel.ActiveHighlight()->GetTransform().Position().x;
  for (int ordinal : {2, -1, 7}) {
    SCOPED_TRACE(ordinal);
    EXPECT_FALSE(panel.SetActiveQuestionMark(ordinal));
    EXPECT_EQ(panel.GetCurrentActiveQuestionMarkIndex(), 0);
    Step();
    EXPECT_EQ(LiveUnder(panel, "QuestionMarkHighlightFirst"), 1) << "the highlight stays where it was";
    EXPECT_NE(panel.ActiveHelpingHand(), nullptr);
  }
  // A valid ordinal moves highlight and hand to the second blank half a second later.
  EXPECT_TRUE(panel.SetActiveQuestionMark(1));
  Step();
  // The shorter prefix matches both highlight names, so zero means the old one is gone and the new
  // one has not been placed yet.
  EXPECT_EQ(LiveUnder(panel, "QuestionMark"), 0);
  EXPECT_EQ(panel.ActiveHelpingHand(), nullptr);
  // Just past the half second delay of a move, which is much shorter than the two seconds after a
  // new text.
  Wait(0.6);
  EXPECT_EQ(LiveUnder(panel, "QuestionMarkHighlightSecond"), 1);
  ASSERT_NE(panel.ActiveHighlight(), nullptr);
  EXPECT_GT(panel.ActiveHighlight()->GetTransform().Position().x, firstX + 0.5f) << "on the second blank";
  // Ordinal 2 is refused again from a different starting point, showing that a failed call keeps
  // the current ordinal and does not fall back to 0.
  EXPECT_FALSE(panel.SetActiveQuestionMark(2));
  EXPECT_EQ(panel.GetCurrentActiveQuestionMarkIndex(), 1);
}

TEST_F(EquationPanelTest, HighlightAndHandComeTwoSecondsAfterTheBlanksAndAFillMovesTheHighlight) {
  // Uses LoadPanel and not Shown, whose 1.1 s wait would eat into the two seconds measured here.
  auto& panel = LoadPanel();
  // The clock is read before the text is set, and the loop below gives up after five seconds, so a
  // highlight that does not come fails the timing check and does not hang the test.
  const double shownAt = Time::GameTime();
  panel.SetEquationText("3 + ? = 5");
  while (!panel.ActiveHighlight() && Time::GameTime() - shownAt < 5) Step();
  EXPECT_NEAR(Time::GameTime() - shownAt, 2.0, 2 * kFrame) << "on unscaled time, two seconds";
  ASSERT_NE(panel.ActiveHelpingHand(), nullptr);
  EXPECT_TRUE(panel.ActiveHelpingHand()->IsSwinging());
  // The blank's position has to be read before the fill below, which leaves no question mark to
  // measure.
  const Vec3 blank = panel.GetQuestionMarkWorldPosition();
  EXPECT_LT(glm::distance(panel.ActiveHighlight()->GetTransform().Position(), blank), 1e-3f);
  // The hand sits below and to the right of the blank.
  const Vec3 hand = panel.ActiveHelpingHand()->GetTransform().Position();
  EXPECT_GT(hand.x, blank.x);
  EXPECT_LT(hand.y, blank.y);

  ASSERT_TRUE(panel.ReplaceActiveQuestionMarkWithNumber(2, true, std::nullopt));
  Step();
  EXPECT_EQ(panel.ActiveHighlight(), nullptr) << "no blank left to highlight";
  EXPECT_EQ(panel.ActiveHelpingHand(), nullptr);
}

// Two texts set one second apart leave two sets of delayed calls running. Counting from the first
// text, its calls are due at 2.0 s and those of the second at 3.0 s. The checks fall at 2.1 s and
// 3.3 s, once after each set, and both must find a single highlight and a single hand.
TEST_F(EquationPanelTest, AResetWhileTheHighlightIsPendingPlacesOneHighlightOnTheNewBlanks) {
  auto& panel = LoadPanel();
  panel.SetEquationText("? + 3 = 5");
  Wait(1.0);
  // The controller's reset after a wrong answer: the same template again, then blank 0 active.
  panel.SetEquationText("? + ? = 5");
  panel.SetActiveQuestionMark(0);
  Wait(1.1);  // the first text's delayed calls fire now, against the new blanks
  EXPECT_EQ(LiveUnder(panel, "QuestionMarkHighlight"), 1);
  EXPECT_EQ(LiveUnder(panel, "HelpingHandTemplate"), 1);
  Wait(1.2);  // and the second text's
  EXPECT_EQ(LiveUnder(panel, "QuestionMarkHighlight"), 1) << "each placement removes the one before";
  EXPECT_EQ(LiveUnder(panel, "HelpingHandTemplate"), 1);

  // Filled before the delayed calls fire: no highlight, but the hand still comes, at the text.
  auto& quick = LoadPanel();
  // The first panel is still in the world, but the counts go by the children of one panel's own
  // text, so the two do not mix.
  quick.SetEquationText("4 + ? = 6");
  quick.ReplaceActiveQuestionMarkWithNumber(2, false, std::nullopt);
  // Covers the two second delay measured from the text, since the fill comes in the same frame.
  Wait(2.2);
  EXPECT_EQ(LiveUnder(quick, "QuestionMarkHighlight"), 0);
  ASSERT_NE(quick.ActiveHelpingHand(), nullptr);
}

// Destroys the component while its delayed calls are pending. The object stays alive, so calls
// tied to the object's lifetime alone would still run and place children under the text.
TEST_F(EquationPanelTest, DelayedCallsOfAPanelThatIsGoneDoNothing) {
  auto& panel = LoadPanel();
  panel.SetEquationText("? + ? = 7");
  // Both references are taken while the panel exists, because it can't be asked for them after it
  // is destroyed.
  SceneObject& object = panel.Object();
  SceneObject& text = panel.equationText->Object();
  world->Destroy(&panel);  // the component only: its object and tweens' owner live on
  Step();
  Wait(2.5);
  // Counts children of any name or state, which is stricter than LiveUnder and would also catch an
  // inactive copy.
  EXPECT_EQ(text.ChildCount(), 0u) << "no highlight or hand placed by a panel that is gone";
  EXPECT_TRUE(object.ActiveSelf());
}

// Takes the drawn markup apart on 150 frames in a row. In "<color=#FF8002><rotate=-3.5>?", the
// colour starts at index 8 and is six characters long, the nine characters of the rotate tag
// follow at 14, and the angle runs from 23 to the next ">".
TEST_F(EquationPanelTest, TheActiveBlankRocksAndSwingsFromRedToYellowWhileTheOthersStayPlain) {
  auto& panel = Shown("? + ? = 7");
  // "<color=#RRGGBB><rotate=A>?</rotate></color> + ? = 7"
  const std::string head = "<color=#", middle = "><rotate=", tail = ">?</rotate></color> + ? = 7";
  // Start values outside the allowed -8 to 8, so the first frame replaces both.
  float least = 100, most = -100;
  for (int frame = 0; frame < 150; ++frame) {
    Step();
    const std::string drawn = Drawn(panel);
    SCOPED_TRACE(drawn);
    ASSERT_EQ(drawn.rfind(head, 0), 0u);
    ASSERT_EQ(drawn.compare(head.size() + 6, middle.size(), middle), 0);
    const std::string hex = drawn.substr(head.size(), 6);
    const std::size_t angleAt = head.size() + 6 + middle.size();
    const std::size_t angleEnd = drawn.find('>', angleAt);
    ASSERT_NE(angleEnd, std::string::npos);
    // Comparing the whole rest of the string also proves that the tags are closed in order and
    // that nothing else in the equation is marked up.
    ASSERT_EQ(drawn.substr(angleEnd), tail) << "the second blank stays a plain ?";
    const std::string angleText = drawn.substr(angleAt, angleEnd - angleAt);
    // For "-3.5" the second last character is the point. An angle drawn with no decimals or with
    // two would fail here.
    ASSERT_EQ(angleText[angleText.size() - 2], '.') << "one decimal";
    // Between red and yellow, red stays full, green rises to 235 at most and blue stays at 4 or
    // below.
    EXPECT_EQ(hex.substr(0, 2), "FF");
    EXPECT_LE(std::strtol(hex.substr(2, 2).c_str(), nullptr, 16), 235);
    EXPECT_LE(std::strtol(hex.substr(4, 2).c_str(), nullptr, 16), 4);
    const float angle = std::strtof(angleText.c_str(), nullptr);
    EXPECT_GE(angle, -8.0f);
    EXPECT_LE(angle, 8.0f);
    least = std::min(least, angle);
    most = std::max(most, angle);
  }
  // A swing to one side could span 8 degrees at most within the bounds above, so a spread over 10
  // needs angles on both sides of zero.
  EXPECT_GT(most - least, 10.0f) << "the blank rocks both ways";
}

// The rows fit a weight of 2 plus 2.5 for each character, capped at 34. "3 + ? = 5" has 9
// characters, so 2 + 22.5 = 24.5. "100 + ? = 120" has 13, which would give 34.5 and is held at 34.
TEST_F(EquationPanelTest, TheWidthFollowsTheEquationsLengthUpToItsBound) {
  struct Case {
    const char* text;
    float weight;
  };
  const Case cases[] = {{"", 2.0f}, {"3 + ? = 5", 24.5f}, {"10 + ? = 13", 29.5f}, {"100 + ? = 120", 34.0f},
                        {"1000 + 2000 = ????", 34.0f}};
  auto& panel = LoadPanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    panel.SetEquationText(c.text);
    EXPECT_FLOAT_EQ(panel.GetBlendShapeValue(), c.weight);
    // Reads the weight back from the renderer too, so the stored value and the mesh can't drift
    // apart.
    EXPECT_FLOAT_EQ(panel.panelRenderer->GetBlendShapeWeight(panel.blendShapeIndex), c.weight);
  }
  // A weight set directly is not held to the 34 of the text widths, but to 100.
  panel.SetBlendShapeValue(250);
  EXPECT_FLOAT_EQ(panel.GetBlendShapeValue(), 100.0f);
}

// The position is a character index, and the number replaces as many characters as it has digits,
// cut off at the end of the text. In "3 + 4" at position 4 only one character is left, so 12 takes
// the place of the 4 alone. A position equal to the length or below zero returns the text
// unchanged.
TEST_F(EquationPanelTest, AWrongNumberIsColouredInPlaceAndNeverReadPastTheText) {
  struct Case {
    const char* text;
    int position, number;
    const char* coloured;
  };
  const Case cases[] = {
      {"? + 2 = 5", 0, 4, "<color=#FF0000>4</color> + 2 = 5"},
      {"12 + 2 = 5", 0, 12, "<color=#FF0000>12</color> + 2 = 5"},
      {"3 + 4", 4, 12, "3 + <color=#FF0000>12</color>"},      // the number runs past the end
      {"3 + 4", 4, 123456, "3 + <color=#FF0000>123456</color>"},
      {"3 + 4", 5, 1, "3 + 4"},
      {"3 + 4", -1, 1, "3 + 4"},
      {"", 0, 1, ""},
  };
  auto& panel = LoadPanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.position));
    EXPECT_EQ(panel.ApplyIncorrectNumberColor(c.text, c.position, c.number), c.coloured);
  }
}

// Pairs each look with the material field it must apply and the line it must log, through pointers
// to members. The default look comes last, and the check after the loop relies on that.
TEST_F(EquationPanelTest, EachLookSwapsThePanelsFirstMaterialAndSaysSo) {
  auto& panel = LoadPanel();
  struct Case {
    void (UI_EquationPanel::*look)();
    std::shared_ptr<Material> UI_EquationPanel::*material;
    const char* line;
  };
  const Case cases[] = {
      {&UI_EquationPanel::SetPanelToIncorrectMaterial, &UI_EquationPanel::incorrectMaterial,
       "UI_EquationPanel: Incorrect material set successfully"},
      {&UI_EquationPanel::SetPanelToAnswerCorrectMaterial, &UI_EquationPanel::correctMaterial,
       "UI_EquationPanel: Correct material set successfully"},
      {&UI_EquationPanel::SetPanelToAnswerProvidedMaterial, &UI_EquationPanel::answerProvidedMaterial,
       "UI_EquationPanel: Answer provided material set successfully"},
      {&UI_EquationPanel::SetPanelToDefaultMaterial, &UI_EquationPanel::defaultMaterial,
       "UI_EquationPanel: Default material set successfully"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new capture for each row, so a line logged by an earlier look can't satisfy this one.
    testsupport::LogCapture log;
    ASSERT_TRUE(panel.*c.material);
    (panel.*c.look)();
    EXPECT_EQ(panel.panelRenderer->SharedMaterial(), panel.*c.material);
    EXPECT_TRUE(log.Contains(c.line));
  }
  testsupport::LogCapture log;
  // With its material gone, the look must be refused. The panel then still wears the default
  // material from the last row, where a blind assignment would have left it with none.
  panel.correctMaterial.reset();
  panel.SetPanelToAnswerCorrectMaterial();
  EXPECT_TRUE(log.Contains("UI_EquationPanel: Cannot set complete material - panelRenderer: True, completeMaterial: False"));
  EXPECT_EQ(panel.panelRenderer->SharedMaterial(), panel.defaultMaterial);
}

// Checks both counters after each press, so a button that raised the other's event, or both
// events, would be noticed.
TEST_F(EquationPanelTest, TheSubmitAndCancelButtonsRaiseThePanelsEventsThroughThePointer) {
  auto& panel = Shown("? + ? = 7");
  int submits = 0, cancels = 0;
  auto a = panel.OnSubmitButtonClicked->Subscribe([&] { ++submits; });
  auto b = panel.OnCancelButtonClicked->Subscribe([&] { ++cancels; });
  Press(*panel.ui_eqationSubmitButton);
  Wait(0.2);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(cancels, 0);
  Press(*panel.UI_EquationCancelButton);
  Wait(0.2);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(cancels, 1);
}

// The level and the offset must be set before OnReactivated, which is the call that reads them to
// place the panel and hide the buttons.
TEST_F(EquationPanelTest, AFluencyLevelPutsThePanelAtItsOffsetWithoutButtons) {
  auto level = std::make_shared<Quorvel::Config::LevelData>();
  level->learningObjectiveType = LearningObjectiveType::Fluency;
  auto& panel = LoadPanel();
  panel.SetLevel(level);  // as the answer input controller does when it sets a round up
  panel.type6FluencyOffset = Vec3(0, 1.5f, 0.5f);
  testsupport::LogCapture log;
  panel.OnReactivated();
  // Checked before time passes, so the offset and the hidden buttons take effect at once, while
  // the scale starts from zero and needs the wait below to grow to one.
  EXPECT_EQ(panel.GetTransform().LocalPosition(), Vec3(0, 1.5f, 0.5f));
  EXPECT_FALSE(panel.ui_eqationSubmitButton->ActiveSelf());
  EXPECT_FALSE(panel.UI_EquationCancelButton->ActiveSelf());
  EXPECT_TRUE(log.Contains("UI_EquationPanel: Applied Type6Fluency special offset: (0.00, 1.50, 0.50)"));
  EXPECT_TRUE(log.Contains("UI_EquationPanel: Reset for new round - scale set to (0.00, 0.00, 0.00)"));
  Wait(1.1);
  EXPECT_EQ(panel.GetTransform().LocalScale(), Vec3(1, 1, 1)) << "the appearance ends on the target scale";
}

}  // namespace
