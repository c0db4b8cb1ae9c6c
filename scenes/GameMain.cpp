/*
 * Starts the game, builds and frees its objects, and runs its frame loop. RunKestrel creates the
 * form, calls FormCreate for the display and the command-line options, then FormShow for sound,
 * data and scenes, and hands over to the application's loop. The display calls LumenDrawMain,
 * which resets the game and then updates and draws the scene named by LcfgSystem->SceneState, the
 * value through which scenes hand over to each other. Later objects hold references and raw
 * pointers to earlier ones, so the order of creation and release matters.
 */
#include "scenes/GameMain.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <optional>

#include "database/Folders.h"
#include "database/RuntimeData.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "platform/IniFile.h"
#include "platform/ResultCodes.h"
#include "platform/VirtualKeys.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// Word returns a reference, so the answer for a missing word needs an object that outlives the
// call.
const std::string kNoWord;

// The message an error shows, or nothing for the silent abort and the reset request.
std::optional<std::string> MessageOf(std::exception_ptr error) {
  // Rethrowing is the way to get at the type behind an exception_ptr. The bad_alloc handler has to
  // stand before std::exception, its base class, or it would not be reached.
  try {
    std::rethrow_exception(error);
  } catch (const ELumenDrawAbort&) {
    return std::nullopt;
  } catch (const ELumenDrawReset&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return "Insufficient memory.";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return UnspecifiedErrorText();
  }
}

// A whole word of decimal digits with an optional sign, within 32 bits.
int32_t DecimalWord(const std::string& word) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // from_chars accepts a minus sign but no plus, so the plus is stepped over. The end != last test
  // below refuses trailing characters such as the "a" in "12a".
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) throw Exception("'" + word + "' is not an integer");
  return value;
}

}  // namespace

void ReportStartError(MessageBox& messages, const std::filesystem::path& programPath, std::exception_ptr error) {
  if (const auto text = MessageOf(error)) messages.Show(*text, programPath.filename().string(), MessageIcon::Error);
}

int RunKestrel(TKestrelServices& services) {
  // Held outside the try block so that both units live until the program ends, not just through
  // start-up.
  std::optional<TFolderUnit> folderUnit;
  std::optional<TRuntimeDataUnit> runtimeDataUnit;
  try {
    folderUnit.emplace(services.GameFiles);
    runtimeDataUnit.emplace(services.GameRegistry);
    GameFolder = AddBackslash(services.ProgramPath.parent_path().string());
    if (!IsFullPackage() && FindRuntimePackage().empty()) {
      services.Messages.Show(kNoPackageText, kNoPackageCaption, MessageIcon::None);
      return 1;
    }
  } catch (...) {
    ReportStartError(services.Messages, services.ProgramPath, std::current_exception());
    return 1;
  }

  services.Application.SetTitle(services.ProgramPath.filename().string());
  CantorSetServices(services.Sound);
  TFormLcfGameMain form(services);
  try {
    // A failure here is shown directly and ends the start. Once FormCreate has succeeded, the
    // display exists and FormShow's errors go through the form's own handler instead.
    form.FormCreate();
  } catch (...) {
    ReportStartError(services.Messages, services.ProgramPath, std::current_exception());
    return 1;
  }
  if (services.OnFormCreate) services.OnFormCreate(form);
  try {
    form.FormShow();
  } catch (...) {
    form.HandleException(std::current_exception());
  }
  // The handler may already have terminated the application after a failed FormShow, in which case
  // the loop is not entered.
  if (!services.Application.Terminated()) services.Application.Run();
  return form.ExitStatus();
}

// ---- the form

TFormLcfGameMain::TFormLcfGameMain(TKestrelServices& services) : services_(services) {}

TFormLcfGameMain::~TFormLcfGameMain() { FormDestroy(); }

const std::string& TFormLcfGameMain::Word(size_t number) const {
  // Words are numbered from 1, and one that was not given reads as the empty string, so the option
  // comparisons in FormCreate need no count check.
  return number >= 1 && number <= services_.Words.size() ? services_.Words[number - 1] : kNoWord;
}

void TFormLcfGameMain::FormCreate() {
  GameDraw = std::make_unique<TLumenDraw>(services_.GameClock, services_.Application, services_.Window,
                                          services_.Messages, services_.Movies);
  GameDraw->OnMain = [this] { LumenDrawMain(); };
  GameDraw->SetFrameRate(60);
  GameDraw->SetMaxLag(20);
  GameDraw->SetScreenZoom(true);
  GameDraw->SetUseMovie(true);

  IsBattleTest = Word(1) == "BattleTest";
  // A battle test counts as test play too, so it also skips the logo and gets the test-play hooks.
  IsTestPlay = IsBattleTest || Word(1) == "TestPlay";
  LogoPending = !IsTestPlay;
  ShowTitle = Word(2) != "HideTitle";
  GameDraw->SetScreenMode(Word(3) == "Window" ? smWindow : smFullScreen);

  // Saves must never aim at a place they cannot write.
  ExeIsReadOnly = !IsWritable(services_.ProgramPath) || !IsWritable(GameFolder);

  GameDraw->Initialize();
  services_.Application.SetExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
  GameDraw->OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };

  std::string folder = GameFolder;
  // A path that ends in a separator has an empty filename, so the last character is removed first:
  // "games/demo/" then gives "demo".
  if (!folder.empty()) folder.pop_back();
  GameFolderName = std::filesystem::path(folder).filename().string();

  const Files& files = services_.GameFiles;
  std::filesystem::path ini = services_.ProgramPath.filename();
  // The settings file carries the program's name but is looked up in the game folder: "play.exe"
  // reads "play.ini".
  ini.replace_extension(".ini");
  const IniFile titles(files.Resolve(GameFolder + ini.string()), files.GameCodePage());
  Caption = files.GameCodePage().ToUtf8(titles.ReadString("Kestrel", "GameTitle", "Untitled"));
  services_.Window.SetCaption(Caption);
  services_.Application.SetTitle(Caption);
}

void TFormLcfGameMain::FormShow() {
  GameDraw->Present();
  CantorCreate();
  CantorInitMidi();
  CantorInitWave();
  ownRandom_.Seed = static_cast<uint32_t>(services_.GameClock.NowMs());

  GameInput = std::make_unique<TMultiInput>(services_.GameClock, services_.Keys, services_.GameJoystick,
                                            services_.Application);
  MapTree = std::make_unique<TLcfMapTree>();
  // The database object comes before the map, which checks its tile sets; it is loaded after the tree.
  DataBase = std::make_unique<TLcfDataBase>();
  // The map takes the address of the database's tile sets, so DataBase must exist here, though its
  // contents are loaded only further down.
  CurrentMap = std::make_unique<TLcfMap>(0, &DataBase->LcfChipSet);
  ChipSetGraphic = std::make_unique<TLcfChipSetGraphic>();
  CharSetGraphic = std::make_unique<TLcfCharSetGraphic>();
  CurrentMap->AttachGraphics(ChipSetGraphic.get(), CharSetGraphic.get());
  MapTree->Load();
  DataBase->Load();
  MessagePool = std::make_unique<TLcfMessagePool>();
  // The services are built from dereferenced pointers, so each object named here has to be created
  // above this point and must outlive GameServices.
  GameServices = std::make_unique<TGameServices>(TGameServices{
      services_.GameClock, *DataBase, *MapTree, *CurrentMap, *GameDraw, *GameInput, Random(), *ChipSetGraphic,
      *CharSetGraphic, services_.Glyphs, services_.GameFiles.GameCodePage(), services_.ProgramResources,
      *MessagePool});
  SaveData = std::make_unique<TLcfgSaveData>(*GameServices);
  SaveData->Hooks.TestPlay = IsTestPlay;
  SaveData->Reset();
  LcfgSystem = SaveData->LcfgSystem.get();
  SceneServices = std::make_unique<TSceneServices>(TSceneServices{*GameServices, *LcfgSystem, nullptr});
  SceneServices->SaveData = SaveData.get();
  ProgramLinks = std::make_unique<TProgramLinks>();
  ProgramLinks->LogoPending = &LogoPending;
  ProgramLinks->ShowTitle = ShowTitle;
  // The close comes with the next message pass, as a posted close message does.
  ProgramLinks->Close = [this] { services_.Application.Post([this] { services_.Application.Close(); }); };
  ProgramLinks->ShowError = [this](const std::string& text) {
    services_.Messages.Show(text, Caption, MessageIcon::Error);
  };
  ProgramLinks->SceneOf = [this](int32_t id) { return SceneOf(id); };
  SceneServices->Program = ProgramLinks.get();
  MessageWindow = std::make_unique<TLcfMessageWindow>(*SceneServices, PartyMessageLinks(*SaveData, IsTestPlay));
  SaveData->Hooks.MessageWindow = MessageWindow.get();
  const TSceneFactories& factories = services_.Scenes ? *services_.Scenes : GameSceneFactories();
  for (size_t id = 0; id < Scenes.size(); ++id) {
    // An id without a factory keeps a null scene, which the frame loop handles through
    // MissingScenePass.
    if (factories[id]) Scenes[id] = factories[id](*SceneServices);
  }
}

void TFormLcfGameMain::FormCloseQuery(bool& canClose) {
  for (int i = 0; i < 2; ++i) {
    GameDraw->Board.Clear();
    GameDraw->Present();
  }
  CantorRelease();
  canClose = true;
}

// Users go before what they use: scenes, then the message window, the services and the save data,
// and the display last. The null checks are needed because this also runs when FormCreate failed
// or FormShow stopped halfway, and again from the destructor after an explicit call.
void TFormLcfGameMain::FormDestroy() {
  CantorRelease();
  for (size_t id = Scenes.size(); id-- > 0;) Scenes[id].reset();
  // The hook is a raw pointer to the message window and would dangle once the window is freed.
  if (SaveData) SaveData->Hooks.MessageWindow = nullptr;
  MessageWindow.reset();
  SceneServices.reset();
  ProgramLinks.reset();
  LcfgSystem = nullptr;
  SaveData.reset();
  GameServices.reset();
  MessagePool.reset();
  // The map is detached from the graphics before they are freed, since it outlives them by a few
  // lines.
  if (CurrentMap) CurrentMap->AttachGraphics(nullptr, nullptr);
  CharSetGraphic.reset();
  ChipSetGraphic.reset();
  CurrentMap.reset();
  DataBase.reset();
  MapTree.reset();
  GameInput.reset();
  GameDraw.reset();
}

void TFormLcfGameMain::HandleException(std::exception_ptr error) {
  // Only errors that have a message count as failures; the silent abort and the reset request
  // leave the exit status as it was.
  if (MessageOf(error)) exitStatus_ = 1;
  if (GameDraw) {
    GameDraw->HandleException(error);
  } else {
    ReportStartError(services_.Messages, services_.ProgramPath, error);
    services_.Application.Terminate();
  }
}

TLcfScene* TFormLcfGameMain::SceneOf(int32_t id) const {
  // The range is tested on the signed value, because a negative id cast to size_t would become a
  // huge index.
  return id >= 0 && id < kSceneCount ? Scenes[static_cast<size_t>(id)].get() : nullptr;
}

// ---- the game

void TFormLcfGameMain::ResetGame() {
  // The objects stay alive through a reset and only their state is cleared, so references held by
  // the scenes remain valid.
  CantorStopMusic();
  CantorStopSound();
  TLumenBoard& board = GameDraw->Board;
  board.Clear();
  board.Brightness = 0;
  GameDraw->Present();
  SaveData->Reset();
  MessagePool->Clear();
  MessageWindow->Hide();
  for (int32_t id = ssField; id < ssDebug; ++id) {
    if (TLcfScene* scene = SceneOf(id)) scene->Reset();
  }
  while (services_.Keys.IsDown(VK_F12)) GameDraw->WaitFrame();
  // At the 60 frames per second set in FormCreate, 20 frames are about a third of a second.
  for (int i = 0; i < 20; ++i) GameDraw->WaitFrame();
  if (IsBattleTest) {
    SetupBattleTest();
  } else {
    LcfgSystem->SceneState = ssTitle;
  }
}

void TFormLcfGameMain::SetupBattleTest() {
  // LumenDrawMain keeps a battle test running only while this state is ssBattle, so it must be set
  // before the loop begins.
  LcfgSystem->SceneState = ssBattle;
  BattleTest.CanEscape = 1;
  try {
    BattleTest.TroopId = DecimalWord(Word(4));
    BattleTest.Formation = DecimalWord(Word(5));
    BattleTest.Condition = DecimalWord(Word(6));
    BattleTest.TerrainId = DecimalWord(Word(7));
    // The terrain's own backdrop is used only with formation 0, automatic placement and a terrain
    // id of at least 1; other cases take the test backdrop. A missing or malformed word throws in
    // DecimalWord and ends in the one battle-test message below.
    if (BattleTest.Formation == 0 && DataBase->LcfBattle.AutoPlacement == 1 && BattleTest.TerrainId >= 1) {
      BattleTest.BackdropName = DataBase->LcfGround.GetByID(BattleTest.TerrainId)->Field4;
    } else {
      BattleTest.BackdropName = DataBase->LcfSystem.TestBackdrop;
    }
  } catch (const std::exception&) {
    throw Exception(kBattleTestError);
  }
  TBattleSetup setup;
  setup.TroopId = BattleTest.TroopId;
  setup.Formation = BattleTest.Formation;
  setup.Condition = BattleTest.Condition;
  setup.TerrainId = BattleTest.TerrainId;
  setup.BackdropName = BattleTest.BackdropName;
  setup.CanEscape = BattleTest.CanEscape != 0;
  setup.BattleTest = true;
  SaveData->Hooks.SetupBattle(setup);

  // Removing member 0 until the count is zero avoids walking a list that shrinks under the index.
  TLcfgPartyInfo& party = *SaveData->LcfgPartyInfo;
  while (party.MemberCount > 0) party.RemoveMember(party.GetMemberId(0));
  const TLcfTestPlayer& testParty = DataBase->LcfSystem.TestParty;
  for (int32_t i = 0; i < testParty.Count(); ++i) {
    const TLcfTestPlayerItem& entry = *testParty.Items(i);
    party.AddMember(entry.HeroID);
    TLcfgPlayerItem* hero = SaveData->LcfgPlayer->Find(entry.HeroID);
    if (!hero) continue;
    hero->LoseLevels(100);
    // The gain is counted from level 1, so an entry of level 20 asks for 19 levels.
    hero->GainLevels(entry.Level - 1, false);
    // All slots are emptied before the first one is filled, so that no old item mixes with the
    // test set. Items that CanEquip refuses are not put on.
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) hero->SetEquipmentSlot(slot, 0);
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
      if (hero->CanEquip(slot, entry.GetEquip(slot))) hero->Equip(slot, entry.GetEquip(slot));
    }
    // Recovery comes last because it follows the final level and equipment.
    hero->FullRecovery();
  }
  // Item ids start at 1, so the bound is inclusive, and ids without a record are passed over.
  for (int32_t id = 1; id <= DataBase->LcfItem.Count(); ++id) {
    if (DataBase->LcfItem.Find(id) && party.ItemUsable(id)) party.AddItem(id, 99);
  }
  LcfgSystem->PlayMusic(LcfgSystem->GetBattleMusic(), false);
  LcfgSystem->PlaySound(LcfgSystem->GetBattleStartSound());
}

void TFormLcfGameMain::MissingScenePass(int32_t id) {
  // The cast keeps an out-of-range id inside the 256 flags, for example -1 at index 255. The flag
  // limits the message to one print, as this runs again every frame.
  if (!missingReported_[static_cast<uint8_t>(id)]) {
    missingReported_[static_cast<uint8_t>(id)] = true;
    if (id >= 0 && id < kSceneCount) {
      std::fprintf(stderr, "Kestrel: the %s scene (%d) is not built yet; the screen stays as it is\n",
                   SceneName(id), id);
    } else {
      std::fprintf(stderr, "Kestrel: there is no scene %d; the screen stays as it is\n", id);
    }
  }
  GameDraw->Present();
  // The frame loop goes straight to its next pass after this call, so without the wait here it
  // would spin at full speed.
  GameDraw->WaitFrame();
}

void TFormLcfGameMain::LumenDrawMain() {
  ResetGame();
  // In normal play this condition stays true and only an exception leaves the loop; a battle test
  // ends when its scene leaves ssBattle.
  while (!IsBattleTest || LcfgSystem->SceneState == ssBattle) {
    const int32_t state = LcfgSystem->SceneState;
    // The addition is done unsigned because signed overflow is undefined; after 2147483647 the
    // counter continues at -2147483648.
    LcfgSystem->FrameCount = static_cast<int32_t>(static_cast<uint32_t>(LcfgSystem->FrameCount) + 1u);
    GameInput->Update();
    TLcfScene* scene = SceneOf(state);
    if (!scene) {
      MissingScenePass(state);
      continue;
    }
    scene->Update();
    // A scene that has just handed over is not drawn, and no frame is waited for, so the new scene
    // updates at once.
    if (LcfgSystem->SceneState != state) continue;
    // With the maximum lag of 20 from FormCreate, drawing stops at 10 lagging frames while updates
    // go on, which lets the game catch up. The field scene can force a draw regardless.
    if (GameDraw->GetLagFrames() < GameDraw->MaxLag() / 2 || (state == ssField && scene->ForcedDraw())) {
      scene->Draw();
      GameDraw->Present();
    }
    GameDraw->WaitFrame();
  }
  services_.Application.Close();
}

}  // namespace kestrel
