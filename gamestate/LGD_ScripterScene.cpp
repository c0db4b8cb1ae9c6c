// The commands that hand the game to another scene (battle, shop, name entry, menu, game over, the
// title) or show the inn, and the case lines that branch on what the scene answered.
#include <string>
#include <vector>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// What a battle answers in the cell of the command that started it, and what the shop and the inn
// answer.
constexpr int32_t kCaseVictory = 0, kCaseEscape = 1, kCaseDefeat = 2;
constexpr int32_t kCaseTraded = 0, kCaseNotTraded = 1;
constexpr int32_t kCaseStay = 0, kCaseLeave = 1;

// Battle background kinds of the battle command.
constexpr int32_t kBackdropFromMap = 0, kBackdropPicture = 1, kBackdropTerrain = 2;

// The game-over screen fades out the running scene with this step.
constexpr int32_t kGameOverFadeStep = 3;

// The half-space byte between the offer's words and the price.
constexpr char kHalfSpace = '\x01';

}  // namespace

bool TLcfgBaseScripter::IsBattleInterpreter() const {
  return static_cast<const TLcfgBaseScripter*>(save_.LcfgBattleScripter.get()) == this;
}

// ---- battle

void TLcfgBaseScripter::CmdStartBattle(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // A battle page would leave its battle with its result cell, troop and conditions behind.
  if (IsBattleInterpreter()) return;
  const TLcfDataBase& database = save_.Services.DataBase;
  const TLcfgSystem& system = System();
  const int32_t count = line.ParamCount();
  TBattleSetup setup;
  setup.Condition = count >= 7 ? line.GetParam(6) : bcNormal;
  switch (line.GetParam(0)) {
    case 0:
      setup.TroopId = line.GetParam(1);
      break;
    case 1:
      setup.TroopId = system.GetVariable(line.GetParam(1));
      break;
    default:
      setup.TroopId = 0;
      break;
  }
  switch (line.GetParam(2)) {
    case kBackdropFromMap:
      if (!system.MapBattleBackground.empty()) {
        setup.BackdropName = system.MapBattleBackground;
        setup.TerrainId = system.MapBattleBackgroundKind;
      } else if (const int32_t terrain = save_.LcfgParty->GetTerrain();
                 const TLcfGroundItem* ground = database.LcfGround.Find(terrain)) {
        setup.BackdropName = ground->Field4;
        setup.TerrainId = terrain;
      }
      // A terrain the database lacks: no backdrop, terrain 0, as on the walker's encounters.
      break;
    case kBackdropPicture:
      setup.BackdropName = line.Text;
      setup.Formation = count >= 8 ? line.GetParam(7) : 1;
      setup.TerrainId = 0;
      break;
    case kBackdropTerrain: {
      const int32_t terrain = count >= 9 ? line.GetParam(8) : 1;
      setup.BackdropName = database.LcfGround.GetByID(terrain)->Field4;
      setup.TerrainId = terrain;
      break;
    }
    default:
      break;
  }
  setup.CanEscape = line.GetParam(3) > 0;
  setup.CanLose = line.GetParam(4) > 0;
  setup.FirstStrike = line.GetParam(5) != 0;
  setup.StartedByEvent = true;
  setup.ResultCell = frame.ResultCell(line.Indent);
  Hooks().SetupBattle(setup);
  Hooks().StartBattle();
  EndOnEscape = line.GetParam(3) == 1 ? 1 : 0;
}

void TLcfgBaseScripter::CmdVictoryCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseVictory);
}

void TLcfgBaseScripter::CmdEscapeCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseEscape);
}

void TLcfgBaseScripter::CmdDefeatCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseDefeat);
}

// ---- shop

void TLcfgBaseScripter::CmdOpenShop(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  if (IsBattleInterpreter()) return;
  System().MessageFromEvent = 1;
  TShopSetup setup;
  setup.ShopKind = line.GetParam(0);
  setup.MessageSet = line.GetParam(1);
  setup.Result = frame.ResultCell(line.Indent);
  for (int32_t i = 4; i < line.ParamCount(); ++i) setup.Goods.push_back(line.GetParam(i));
  Hooks().SetupShop(setup);
  Window().Hide();
  System().SceneState = ssShop;
}

void TLcfgBaseScripter::CmdTradedCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseTraded);
}

void TLcfgBaseScripter::CmdNotTradedCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseNotTraded);
}

// ---- inn

void TLcfgBaseScripter::CmdShowInn(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  IMessageWindow& window = Window();
  const int32_t price = line.GetParam(1);
  const TResultCell cell = frame.ResultCell(line.Indent);
  if (price == 0) {
    // A free inn asks nothing: the party rests before the next command.
    window.SetPriceCheck(true);
    window.SetPrice(0);
    window.SetResult(cell);
    cell.Write(kCaseStay);
    return;
  }
  const TLcfVocabulary& words = save_.Services.DataBase.LcfVocabulary;
  const TLcfVocabularyInn& inn = *words.GetInn(line.GetParam(0));
  System().MessageFromEvent = 1;
  window.SetupMessage();
  window.AddLine("\\$" + inn.PricePrefix + kHalfSpace + std::to_string(price) + words.Term95 + inn.PriceSuffix);
  if (!inn.Question.empty()) window.AddLine(inn.Question);
  // Stay shows grey when the gold does not reach the price; the window refuses it then.
  const bool affordable = save_.LcfgPartyInfo->Gold >= price;
  window.AddChoice((affordable ? "\\C[0]" : "\\C[3]") + inn.StayChoice);
  window.AddChoice("\\C[0]" + inn.LeaveChoice);
  window.SetCancelChoice(2);
  window.SetPriceCheck(true);
  window.SetPrice(price);
  WaitMessage = 1;
  window.SetResult(cell);
}

void TLcfgBaseScripter::CmdStayCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseStay);
}

void TLcfgBaseScripter::CmdLeaveCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, kCaseLeave);
}

// ---- name entry, save and menu permissions, the menu

void TLcfgBaseScripter::CmdEnterHeroName(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  if (IsBattleInterpreter()) return;
  TNameSetup setup;
  setup.HeroId = line.GetParam(0);
  setup.Page = line.GetParam(1);
  setup.ShowCurrentName = line.GetParam(2) != 0;
  Hooks().SetupName(setup);
  Window().Hide();
  System().SceneState = ssName;
}

void TLcfgBaseScripter::CmdSetSaveAllowed(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  System().SaveAllowed = line.GetParam(0) != 0 ? 1 : 0;
}

void TLcfgBaseScripter::CmdOpenMainMenu(TLcfgScriptData&, const TLcfEventScriptLine&) {
  if (IsBattleInterpreter()) return;
  System().SceneState = ssMenu;
}

void TLcfgBaseScripter::CmdSetMainMenuAllowed(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  System().MainMenuAllowed = line.GetParam(0) != 0 ? 1 : 0;
}

// ---- game over, the title

void TLcfgBaseScripter::CmdGameOver(TLcfgScriptData&, const TLcfEventScriptLine&) {
  TLcfgSystem& system = System();
  system.PlayMusic(system.GetGameOverMusic(), false);
  if (system.SceneState == ssBattle) {
    Hooks().Battle().FadeOut(kGameOverFadeStep);
  } else {
    Hooks().Field().FadeOut(kGameOverFadeStep);
  }
  system.SceneState = ssGameOver;
}

void TLcfgBaseScripter::CmdReturnToTitle(TLcfgScriptData&, const TLcfEventScriptLine&) {
  CantorStopMusic();
  CantorStopSound();
  // Unwinds to the frame loop, which restarts the game at the title.
  save_.Services.GameDraw.Reset();
}

void TLcfgBaseScripter::CmdOpenSaveMenu(TLcfgScriptData& /*frame*/, const TLcfEventScriptLine& /*line*/) {
  if (IsBattleInterpreter()) return;
  System().SceneState = ssSaveFile;
  Hooks().SetupSave(TSaveSetup{true, false});
}

}  // namespace kestrel
