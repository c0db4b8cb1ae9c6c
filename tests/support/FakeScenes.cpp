/*
 * Plays the message box as a small state machine and records the calls made to it and to the
 * scenes. The set-up calls begin a box, AddLine and AddChoice fill it, and RunFrame moves it on by
 * one frame until it is hidden again.
 */
#include "tests/support/FakeScenes.h"

namespace kestrel::test {

namespace {

constexpr size_t kMaxLines = 4;

}  // namespace

void TFakeMessageWindow::SetupMessage() {
  // Reads StayOpen as the last box left it, so it must come before the assignment below, which
  // would make any visible box open at once.
  Setup("SetupMessage", StayOpen && IsVisible() ? TState::Open : TState::Opening);
  StepsLeft = OpeningFrames;
  StayOpen = true;
}

void TFakeMessageWindow::SetupBanner() { Setup("SetupBanner", TState::Open); }

// Answers, Shown and Calls are kept, so a script and its record can span several boxes.
void TFakeMessageWindow::Setup(const char* call, TState state) {
  Calls.emplace_back(call);
  State = state;
  Lines.clear();
  Choices.clear();
  CancelChoice = 0;
  Result = TResultCell();
  NumberValue = NumberDigits = NumberVariable = 0;
  PriceCheck = false;
}

void TFakeMessageWindow::AddLine(std::string_view text) {
  if (Lines.size() >= kMaxLines) return;
  Lines.emplace_back(text);
  Shown.emplace_back(text);
}

void TFakeMessageWindow::AddChoice(std::string_view text) {
  // Tested here as well as in AddLine, so that a choice without room for its line is not offered
  // either.
  if (Lines.size() >= kMaxLines) return;
  Choices.emplace_back(text);
  AddLine("  " + std::string(text));
}

void TFakeMessageWindow::Close() {
  Calls.emplace_back("Close");
  if (!IsVisible()) return;
  // Closing a box that is already closing starts its count again.
  State = TState::Closing;
  StepsLeft = ClosingFrames;
}

void TFakeMessageWindow::Hide() {
  Calls.emplace_back("Hide");
  State = TState::Hidden;
  Lines.clear();
  Choices.clear();
  StayOpen = false;
}

void TFakeMessageWindow::Answer(int32_t value) {
  // Written before the box closes, while Result is still the cell the asker set.
  Result.Write(value);
  Close();
}

void TFakeMessageWindow::RunFrame() {
  switch (State) {
    case TState::Hidden:
      break;
    case TState::Opening:
      // With 8 opening frames the eighth call opens the box; an answer is taken from the ninth on.
      if (--StepsLeft <= 0) State = TState::Open;
      break;
    case TState::Open:
      // A waiting answer is used up by any open box, even one that asks nothing.
      if (!Answers.empty()) {
        const int32_t value = Answers.front();
        Answers.pop_front();
        Answer(value);
      } else if (AutoClose && Choices.empty() && NumberDigits == 0 && !PriceCheck) {
        Close();
      }
      break;
    case TState::Closing:
      // Dropped at the first closing frame, while the lines stay until the box is hidden.
      StayOpen = false;
      if (--StepsLeft <= 0) {
        State = TState::Hidden;
        Lines.clear();
        Choices.clear();
      }
      break;
  }
}

void TRecordingFieldScene::RestAtInn() {
  Calls.emplace_back("RestAtInn");
  if (OnRestAtInn) OnRestAtInn();
}

void TRecordingFieldScene::CheckGameOver() {
  Calls.emplace_back("CheckGameOver");
  if (OnCheckGameOver) OnCheckGameOver();
}

void FakeBattleScene::SetEventsEnabled(bool value) {
  Calls.emplace_back(value ? "SetEventsEnabled 1" : "SetEventsEnabled 0");
  EventsEnabled = value;
}

}  // namespace kestrel::test
