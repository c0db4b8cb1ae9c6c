#pragma once
// Stand-ins for what the game state asks of the scenes and the troop: a message box with opening and
// closing steps that records its lines and answers from a script, a field scene and a battle scene
// that record the calls, and a roster of enemies.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_Unit.h"
#include "gamestate/SceneHooks.h"

namespace kestrel::test {

class TFakeMessageWindow : public IMessageWindow {
public:
  enum class TState : uint8_t { Hidden, Opening, Open, Closing };

  bool IsVisible() const override { return State != TState::Hidden; }
  bool IsClosing() const override { return State == TState::Closing; }
  bool GetStayOpen() const override { return StayOpen; }
  // Opening for OpeningFrames (open at once when the box stays up); StayOpen set.
  void SetupMessage() override;
  // Open at once.
  void SetupBanner() override;
  // At most four lines; each is recorded in Shown too.
  void AddLine(std::string_view text) override;
  void AddChoice(std::string_view text) override;
  int32_t LineCount() const override { return static_cast<int32_t>(Lines.size()); }
  // Closing for ClosingFrames.
  void Close() override;
  void Hide() override;

  int32_t GetCancelChoice() const override { return CancelChoice; }
  void SetCancelChoice(int32_t value) override { CancelChoice = value; }
  TResultCell GetResult() const override { return Result; }
  void SetResult(const TResultCell& cell) override { Result = cell; }
  int32_t GetNumberDigits() const override { return NumberDigits; }
  void SetNumberDigits(int32_t value) override { NumberDigits = value; }
  int32_t GetNumberVariable() const override { return NumberVariable; }
  void SetNumberVariable(int32_t value) override { NumberVariable = value; }
  int32_t GetNumberValue() const override { return NumberValue; }
  void SetNumberValue(int32_t value) override { NumberValue = value; }
  bool GetPriceCheck() const override { return PriceCheck; }
  void SetPriceCheck(bool value) override { PriceCheck = value; }
  int32_t GetPrice() const override { return Price; }
  void SetPrice(int32_t value) override { Price = value; }

  // One frame of the box as the field scene runs it: a closing box drops StayOpen; opening and
  // closing count down; an open box takes the next scripted answer (written into Result) and
  // closes, or closes by itself when AutoClose is set and it asks nothing.
  void RunFrame();
  // The player answers now: value into Result, the box closes.
  void Answer(int32_t value);

  TState State = TState::Hidden;
  int32_t StepsLeft = 0;
  bool StayOpen = false;
  int32_t OpeningFrames = 8;
  int32_t ClosingFrames = 8;
  bool AutoClose = true;
  std::deque<int32_t> Answers;
  // The box's lines and choices now; every line and choice ever added; the calls by name.
  std::vector<std::string> Lines;
  std::vector<std::string> Choices;
  std::vector<std::string> Shown;
  std::vector<std::string> Calls;

  int32_t CancelChoice = 0;
  TResultCell Result;
  int32_t NumberDigits = 0;
  int32_t NumberVariable = 0;
  int32_t NumberValue = 0;
  bool PriceCheck = false;
  int32_t Price = 0;

private:
  // A new box in the state: no lines, nothing asked.
  void Setup(const char* call, TState state);
};

class TRecordingFieldScene : public IFieldScene {
public:
  void RestAtInn() override;
  void CheckGameOver() override;

  std::vector<std::string> Calls;
  // Run inside the call, after it is recorded.
  std::function<void()> OnRestAtInn;
  std::function<void()> OnCheckGameOver;
};

// A battle scene whose set-up is fields and which records the action steps it is asked for, as
// "Step H1 E2" (heroes by id, enemies by troop id), and what the interpreters set.
class FakeBattleScene : public IBattleScene {
public:
  int32_t BattleCondition() const override { return Condition; }
  void SetBattleCondition(int32_t condition) override { Condition = condition; }
  bool EnemiesMayAct() const override { return MayAct; }
  void SetEnemiesMayAct(bool value) override { MayAct = value; }
  void SetEventsEnabled(bool value) override;
  // A cell on the scene's own result byte.
  TResultCell ResultCell() const override { return TResultCell(Result, 0); }
  int32_t Formation() const override { return FormationValue; }
  int32_t TerrainId() const override { return Terrain; }
  bool FirstStrike() const override { return Strike; }
  bool AutoBattle() const override { return Auto; }
  bool CanEscape() const override { return Escape; }
  int32_t EndState() const override { return End; }
  bool BattleEventRunning() const override { return EventRunning; }
  void AttackTarget(TLcfgUnitItem& attacker, TLcfgUnitItem& target) override {
    Record("AttackTarget", attacker, &target);
    if (OnAttack) OnAttack(target);
  }
  void AttackTargetRepeated(TLcfgUnitItem& attacker, TLcfgUnitItem& target) override {
    Record("AttackTargetRepeated", attacker, &target);
  }
  void UseSkill(TLcfgUnitItem& user) override { Record("UseSkill", user); }
  void StartSkillAnimation(TLcfgUnitItem& hero) override {
    Record("StartSkillAnimation", hero);
    if (OnSkillAnimation) OnSkillAnimation();
  }
  bool StartSkillReflection(TLcfgUnitItem& hero) override {
    Record("StartSkillReflection", hero);
    if (OnReflection) OnReflection();
    return Reflects;
  }
  void ApplySkill(TLcfgUnitItem& hero) override { Record("ApplySkill", hero); }
  bool ValidateTarget(TLcfgUnitItem& battler) override {
    Record("ValidateTarget", battler);
    return true;
  }

  static std::string Label(const TLcfgUnitItem& battler) {
    return (battler.IsHero() ? "H" : "E") + std::to_string(battler.ID);
  }
  // The calls recorded since the last look, ValidateTarget left out unless asked for.
  std::vector<std::string> Take(bool withValidate = false) {
    std::vector<std::string> calls;
    for (std::string& call : Calls) {
      if (withValidate || call.rfind("ValidateTarget", 0) != 0) calls.push_back(std::move(call));
    }
    Calls.clear();
    return calls;
  }

  int32_t Condition = 0;
  bool MayAct = true;
  bool EventsEnabled = true;
  int32_t FormationValue = 0;
  int32_t Terrain = 0;
  bool Strike = false;
  bool Auto = false;
  bool Escape = false;
  int32_t End = beFighting;
  bool EventRunning = false;
  bool Reflects = false;
  std::function<void(TLcfgUnitItem&)> OnAttack;
  std::function<void()> OnSkillAnimation;
  std::function<void()> OnReflection;
  std::vector<std::string> Calls;
  // The battle's result for the script that started it.
  std::shared_ptr<std::vector<uint8_t>> Result = std::make_shared<std::vector<uint8_t>>(1, 0);

private:
  void Record(const char* step, const TLcfgUnitItem& battler, const TLcfgUnitItem* target = nullptr) {
    Calls.push_back(std::string(step) + " " + Label(battler) + (target ? " " + Label(*target) : ""));
  }
};

class FakeEnemyRoster : public IEnemyRoster {
public:
  int32_t EnemyCount() const override { return static_cast<int32_t>(Enemies.size()); }
  TLcfgUnitItem* EnemyAt(int32_t index) const override {
    return index >= 0 && index < EnemyCount() ? Enemies[static_cast<size_t>(index)] : nullptr;
  }
  std::vector<TLcfgUnitItem*> Enemies;
};

}  // namespace kestrel::test
