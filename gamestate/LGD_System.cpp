/*
 * Holds the game-wide state of a running game and lays its changes over the database's system
 * settings. Musics, sounds, transitions and the system graphic are read through getters that
 * return the override if one is set and the database's value otherwise; setters drop an override
 * equal to the database's. Switches and variables live in buffers that grow on writing, with a
 * count kept equal to the buffer size by one shared helper. Loading fills the fields first, then
 * fits the buffers and rebuilds the system graphic and the face from them, so those two steps must
 * follow the stream.
 */
#include "gamestate/LGD_System.h"

#include <algorithm>
#include <limits>

#include "database/Folders.h"
#include "database/RuntimeData.h"
#include "graphics/MaterialSheet.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// As a music name it stops the music; as a sound name it plays nothing.
constexpr std::string_view kOff = "(OFF)";
constexpr int32_t kFaceSize = 48;

// The empty name alone marks a missing override, so other values left in the record don't count.
// The result refers to one of the two arguments and lives no longer than that record.
template <class T>
const T& Override(const T& override, const T& base) {
  return override.Name.empty() ? base : override;
}

// An override equal to the database's value is not kept.
template <class T>
void StoreOverride(T& override, const T& value, const T& base) {
  // The name is cleared after Initialize because Override looks at nothing else. A value that
  // differs from the database's but has an empty name is stored, yet still reads back as the
  // database's.
  if (value.Equals(base)) {
    override.Initialize();
    override.Name.clear();
  } else {
    override.Assign(value);
  }
}

// With a database value of 4, an override of 255 gives 4 and an override of 0 gives 0; zero is a
// real transition, not a missing one.
TTransitionType Transition(uint8_t override, uint8_t base) {
  return static_cast<TTransitionType>(override == kTransitionFromDataBase ? base : override);
}

// Inverse of Transition: with a database value of 4, setting 4 stores 255 and setting 19 stores
// 19.
uint8_t StoredTransition(TTransitionType value, uint8_t base) {
  return value == base ? kTransitionFromDataBase : static_cast<uint8_t>(value);
}

// Sets count and buffer size together, which lets the accessors check an id against the count
// alone. A wanted size of -3 becomes 0; growing fills with zeros and shrinking cuts the end. The
// wanted size is taken by value, so a caller may pass the count itself.
template <class E>
void ResizeBuffer(std::vector<E>& buffer, int32_t& count, int32_t wanted, int32_t limit) {
  count = std::clamp(wanted, 0, limit);
  buffer.resize(static_cast<size_t>(count), E{});
}

}  // namespace

// The graphic object must exist before the body runs, because Initialize loads pictures into it.
// It is built from the parameter, since services_ is declared later in the class and is not yet
// bound at that point.
TLcfgSystem::TLcfgSystem(TGameServices& services)
    : SystemGraphic(std::make_unique<TLcfSystemGraphic>(services.GameDraw.Board, services.Glyphs,
                                                        services.GameCodePage, services.ProgramResources)),
      services_(services) {
  FaceSheet.SetSize(kFaceSize, kFaceSize);
  Initialize();
}

TLcfgSystem::~TLcfgSystem() = default;

const TCatalogFields& TLcfgSystem::Fields() const {
  using S = TLcfgSystem;
  // Built once, on the first call. The second argument of an entry is its default and matches the
  // member's initializer in the class, so change both together. The ids identify the chunks in a
  // save file and must stay as they are for existing saves to load.
  static const TCatalogFields fields{
      field::Fixed<&S::SceneState>(1),
      field::Int<&S::FrameCount>(11, 0),
      field::String<&S::SystemGraphicName>(21),
      field::Int<&S::WindowBackMode>(22, 0),
      field::Int<&S::FontKind>(23, 0),
      field::Int<&S::SwitchCount>(31, 0),
      field::Block<&S::Switches>(32),
      field::Int<&S::VariableCount>(33, 0),
      field::Block<&S::Variables>(34),
      field::Int<&S::MessageTransparent>(41, 0),
      field::Int<&S::MessagePosition>(42, 2),
      field::Byte<&S::MessageAutoMove>(43, 1),
      field::Byte<&S::EventsMoveDuringMessage>(44, 0),
      field::String<&S::FaceName>(51),
      field::Int<&S::FaceIndex>(52, 0),
      field::Int<&S::FaceRight>(53, 0),
      field::Byte<&S::FaceMirrored>(54, 0),
      field::Byte<&S::MessageFromEvent>(55, 0),
      field::Byte<&S::MusicStopped>(61, 0),
      field::Item<&S::TitleMusic>(71),
      field::Item<&S::BattleMusic>(72),
      field::Item<&S::VictoryMusic>(73),
      field::Item<&S::InnMusic>(74),
      field::Item<&S::CurrentMusic>(75),
      field::Item<&S::VehicleReturnMusic>(76),
      field::Item<&S::BattleReturnMusic>(77),
      field::Item<&S::StoredMusic>(78),
      field::Item<&S::BoatMusic>(79),
      field::Item<&S::ShipMusic>(80),
      field::Item<&S::AirshipMusic>(81),
      field::Item<&S::GameOverMusic>(82),
      field::Item<&S::CursorSound>(91),
      field::Item<&S::DecisionSound>(92),
      field::Item<&S::CancelSound>(93),
      field::Item<&S::BuzzerSound>(94),
      field::Item<&S::BattleStartSound>(95),
      field::Item<&S::EscapeSound>(96),
      field::Item<&S::EnemyAttackSound>(97),
      field::Item<&S::EnemyDamageSound>(98),
      field::Item<&S::AllyDamageSound>(99),
      field::Item<&S::EvasionSound>(100),
      field::Item<&S::EnemyDefeatSound>(101),
      field::Item<&S::ItemUseSound>(102),
      field::Fixed<&S::TeleportEraseTransition>(111),
      field::Fixed<&S::TeleportShowTransition>(112),
      field::Fixed<&S::BattleStartEraseTransition>(113),
      field::Fixed<&S::BattleStartShowTransition>(114),
      field::Fixed<&S::BattleEndEraseTransition>(115),
      field::Fixed<&S::BattleEndShowTransition>(116),
      field::Byte<&S::TeleportAllowed>(121, 1),
      field::Byte<&S::EscapeAllowed>(122, 1),
      field::Byte<&S::SaveAllowed>(123, 1),
      field::Byte<&S::MainMenuAllowed>(124, 1),
      field::String<&S::MapBattleBackground>(125),
      field::Int<&S::SaveCount>(131, 0),
      field::Int<&S::LastSaveSlot>(132, 1),
      field::Byte<&S::Chunk140Flag>(140, 0),
  };
  return fields;
}

void TLcfgSystem::Initialize() {
  TCatalogBaseItem::Initialize();
  // The four musics that are played or remembered are left out, as they are not overrides and have
  // no database counterpart here.
  for (TLcfMusic* music : {&TitleMusic, &BattleMusic, &VictoryMusic, &InnMusic, &BoatMusic, &ShipMusic,
                           &AirshipMusic, &GameOverMusic}) {
    music->Name.clear();
  }
  for (TLcfSound* sound : {&CursorSound, &DecisionSound, &CancelSound, &BuzzerSound, &BattleStartSound,
                           &EscapeSound, &EnemyAttackSound, &EnemyDamageSound, &AllyDamageSound, &EvasionSound,
                           &EnemyDefeatSound, &ItemUseSound}) {
    sound->Name.clear();
  }
  for (uint8_t* transition : {&TeleportEraseTransition, &TeleportShowTransition, &BattleStartEraseTransition,
                              &BattleStartShowTransition, &BattleEndEraseTransition, &BattleEndShowTransition}) {
    *transition = kTransitionFromDataBase;
  }
  // These two are absent from the field list, so they have to be reset by hand.
  System2GraphicName.clear();
  MapBattleBackgroundKind = 0;
  // During a load the fields are not filled yet, so pictures chosen now would come from initial
  // values. LoadFromStream applies the graphic and the face itself once the stream has been read.
  if (loading_) return;
  ApplySystemGraphic();
  PreloadSystemSounds();
  RefreshFace();
}

void TLcfgSystem::LoadFromStream(TStream& stream) {
  loading_ = true;
  try {
    TCatalogBaseItem::LoadFromStream(stream);
  } catch (...) {
    // Were the flag left set, later calls of Initialize would return early and skip the graphic,
    // the sounds and the face.
    loading_ = false;
    throw;
  }
  loading_ = false;
  // The stored count and the stored block are separate chunks and may disagree. A count of 10 with
  // a block of 6 entries gives four zeros at the end; a count above 1048576 is cut to that limit.
  ResizeBuffer(Switches, SwitchCount, SwitchCount, kMaxSwitchId);
  ResizeBuffer(Variables, VariableCount, VariableCount, kMaxVariableId);
  ApplySystemGraphic();
  RefreshFace();
}

// ---- switches and variables

uint8_t TLcfgSystem::GetSwitch(int32_t id) const {
  // Ids start at 1, so 0 is out of range. Reading beyond the count gives 0 without growing the
  // buffer.
  if (id < 1 || id > SwitchCount) return 0;
  return Switches[static_cast<size_t>(id - 1)];
}

void TLcfgSystem::SetSwitch(int32_t id, uint8_t value) {
  if (id < 1 || id > kMaxSwitchId) return;
  // Grows to exactly this id: with 10 switches held, setting switch 15 makes 15 entries, and 11 to
  // 14 are 0. Writing a 0 grows the buffer as well.
  if (id > SwitchCount) ResizeSwitches(id);
  Switches[static_cast<size_t>(id - 1)] = value;
}

int32_t TLcfgSystem::GetVariable(int32_t id) const {
  if (id < 1 || id > VariableCount) return 0;
  return Variables[static_cast<size_t>(id - 1)];
}

void TLcfgSystem::SetVariable(int32_t id, int32_t value) {
  if (id < 1 || id > kMaxVariableId) return;
  // Must come before the write, since the index id - 1 lies past the end until the buffer has
  // grown.
  if (id > VariableCount) ResizeVariables(id);
  Variables[static_cast<size_t>(id - 1)] = value;
}

// A smaller count drops the switches above it for good; growing again brings them back as 0.
void TLcfgSystem::ResizeSwitches(int32_t count) { ResizeBuffer(Switches, SwitchCount, count, kMaxSwitchId); }

void TLcfgSystem::ResizeVariables(int32_t count) { ResizeBuffer(Variables, VariableCount, count, kMaxVariableId); }

// ---- music and sound

std::string TLcfgSystem::GetMusicPath(std::string_view name) { return FindGameFile(name, "Music", MusicExtensions); }

std::string TLcfgSystem::GetSoundPath(std::string_view name) { return FindGameFile(name, "Sound", SoundExtensions); }

void TLcfgSystem::PlayMusic(const TLcfMusic& music, bool force) {
  // The same track keeps playing without a restart: asking for it again at another volume changes
  // just the settings below. A forced call, a stopped or fading music or another name starts it
  // anew.
  if (force || MusicStopped != 0 || music.Name != CurrentMusic.Name) {
    if (music.Name == kOff) {
      CantorStopMusic();
    } else {
      CantorPlayMusic(GetMusicPath(music.Name).c_str());
      CantorFadeInMusic(music.FadeIn);
    }
  }
  CantorSetMusicVolume(music.Volume);
  CantorSetMusicSpeed(music.Tempo);
  CantorSetMusicPanpot(music.Balance);
  // Recorded after the comparison above, which needs the previous name. This also happens for the
  // off name, so a second unforced request for it doesn't stop the music again.
  CurrentMusic.Assign(music);
  MusicStopped = 0;
  services_.GameDraw.ResetTiming();
}

void TLcfgSystem::FadeOutMusic(int32_t ms) {
  if (MusicStopped != 0) return;
  CantorFadeOutMusic(ms);
  // Set as soon as the fade begins, not when it ends, so a request for the same track during the
  // fade starts it again. CurrentMusic keeps its value.
  MusicStopped = 1;
}

void TLcfgSystem::StopMusic() {
  CantorStopMusic();
  // CurrentMusic still names the stopped track; without this flag PlayMusic would take it for
  // playing and not start it.
  MusicStopped = 1;
}

void TLcfgSystem::PlaySound(const TLcfSound& sound) {
  if (sound.Name == kOff) return;
  CantorPlaySoundEx(GetSoundPath(sound.Name).c_str(), sound.Volume, sound.Tempo, sound.Balance);
}

// ---- overrides

const TLcfMusic& TLcfgSystem::GetTitleMusic() const { return Override(TitleMusic, Base().TitleMusic); }
// These getters return references into this object or the database. A later setter call can change
// what a kept reference shows, so copy the record if the old value is needed afterwards.
const TLcfMusic& TLcfgSystem::GetBattleMusic() const { return Override(BattleMusic, Base().BattleMusic); }
const TLcfMusic& TLcfgSystem::GetVictoryMusic() const { return Override(VictoryMusic, Base().VictoryMusic); }
const TLcfMusic& TLcfgSystem::GetInnMusic() const { return Override(InnMusic, Base().InnMusic); }
const TLcfMusic& TLcfgSystem::GetBoatMusic() const { return Override(BoatMusic, Base().BoatMusic); }
const TLcfMusic& TLcfgSystem::GetShipMusic() const { return Override(ShipMusic, Base().ShipMusic); }
const TLcfMusic& TLcfgSystem::GetAirshipMusic() const { return Override(AirshipMusic, Base().AirshipMusic); }
const TLcfMusic& TLcfgSystem::GetGameOverMusic() const { return Override(GameOverMusic, Base().GameOverMusic); }

// Storing a music does not play it; a caller that wants to hear the change calls PlayMusic with
// the getter's result.
void TLcfgSystem::SetBattleMusic(const TLcfMusic& music) { StoreOverride(BattleMusic, music, Base().BattleMusic); }
void TLcfgSystem::SetVictoryMusic(const TLcfMusic& music) { StoreOverride(VictoryMusic, music, Base().VictoryMusic); }
void TLcfgSystem::SetInnMusic(const TLcfMusic& music) { StoreOverride(InnMusic, music, Base().InnMusic); }
void TLcfgSystem::SetBoatMusic(const TLcfMusic& music) { StoreOverride(BoatMusic, music, Base().BoatMusic); }
void TLcfgSystem::SetShipMusic(const TLcfMusic& music) { StoreOverride(ShipMusic, music, Base().ShipMusic); }
void TLcfgSystem::SetAirshipMusic(const TLcfMusic& music) { StoreOverride(AirshipMusic, music, Base().AirshipMusic); }
void TLcfgSystem::SetGameOverMusic(const TLcfMusic& music) { StoreOverride(GameOverMusic, music, Base().GameOverMusic); }

const TLcfSound& TLcfgSystem::GetCursorSound() const { return Override(CursorSound, Base().CursorSound); }
const TLcfSound& TLcfgSystem::GetDecisionSound() const { return Override(DecisionSound, Base().DecisionSound); }
const TLcfSound& TLcfgSystem::GetCancelSound() const { return Override(CancelSound, Base().CancelSound); }
const TLcfSound& TLcfgSystem::GetBuzzerSound() const { return Override(BuzzerSound, Base().BuzzerSound); }
const TLcfSound& TLcfgSystem::GetBattleStartSound() const { return Override(BattleStartSound, Base().BattleStartSound); }
const TLcfSound& TLcfgSystem::GetEscapeSound() const { return Override(EscapeSound, Base().EscapeSound); }
const TLcfSound& TLcfgSystem::GetEnemyAttackSound() const { return Override(EnemyAttackSound, Base().EnemyAttackSound); }
const TLcfSound& TLcfgSystem::GetEnemyDamageSound() const { return Override(EnemyDamageSound, Base().EnemyDamageSound); }
const TLcfSound& TLcfgSystem::GetAllyDamageSound() const { return Override(AllyDamageSound, Base().AllyDamageSound); }
const TLcfSound& TLcfgSystem::GetEvasionSound() const { return Override(EvasionSound, Base().EvasionSound); }
const TLcfSound& TLcfgSystem::GetEnemyDefeatSound() const { return Override(EnemyDefeatSound, Base().EnemyDefeatSound); }
const TLcfSound& TLcfgSystem::GetItemUseSound() const { return Override(ItemUseSound, Base().ItemUseSound); }

// These four go through SetReservedSound because PreloadSystemSounds reserves the same four; keep
// the two groups alike.
void TLcfgSystem::SetCursorSound(const TLcfSound& sound) { SetReservedSound(CursorSound, sound, Base().CursorSound); }
void TLcfgSystem::SetDecisionSound(const TLcfSound& sound) { SetReservedSound(DecisionSound, sound, Base().DecisionSound); }
void TLcfgSystem::SetCancelSound(const TLcfSound& sound) { SetReservedSound(CancelSound, sound, Base().CancelSound); }
void TLcfgSystem::SetBuzzerSound(const TLcfSound& sound) { SetReservedSound(BuzzerSound, sound, Base().BuzzerSound); }
// From here on the sounds hold no reservation, so storing the override is enough.
void TLcfgSystem::SetBattleStartSound(const TLcfSound& sound) { StoreOverride(BattleStartSound, sound, Base().BattleStartSound); }
void TLcfgSystem::SetEscapeSound(const TLcfSound& sound) { StoreOverride(EscapeSound, sound, Base().EscapeSound); }
void TLcfgSystem::SetEnemyAttackSound(const TLcfSound& sound) { StoreOverride(EnemyAttackSound, sound, Base().EnemyAttackSound); }
void TLcfgSystem::SetEnemyDamageSound(const TLcfSound& sound) { StoreOverride(EnemyDamageSound, sound, Base().EnemyDamageSound); }
void TLcfgSystem::SetAllyDamageSound(const TLcfSound& sound) { StoreOverride(AllyDamageSound, sound, Base().AllyDamageSound); }
void TLcfgSystem::SetEvasionSound(const TLcfSound& sound) { StoreOverride(EvasionSound, sound, Base().EvasionSound); }
void TLcfgSystem::SetEnemyDefeatSound(const TLcfSound& sound) { StoreOverride(EnemyDefeatSound, sound, Base().EnemyDefeatSound); }
void TLcfgSystem::SetItemUseSound(const TLcfSound& sound) { StoreOverride(ItemUseSound, sound, Base().ItemUseSound); }

// The stored byte may be 255, which is no transition type, so read it through these getters and
// not from the field.
TTransitionType TLcfgSystem::GetTeleportEraseTransition() const { return Transition(TeleportEraseTransition, Base().TeleportEraseTransition); }
TTransitionType TLcfgSystem::GetTeleportShowTransition() const { return Transition(TeleportShowTransition, Base().TeleportShowTransition); }
TTransitionType TLcfgSystem::GetBattleStartEraseTransition() const { return Transition(BattleStartEraseTransition, Base().BattleStartEraseTransition); }
TTransitionType TLcfgSystem::GetBattleStartShowTransition() const { return Transition(BattleStartShowTransition, Base().BattleStartShowTransition); }
TTransitionType TLcfgSystem::GetBattleEndEraseTransition() const { return Transition(BattleEndEraseTransition, Base().BattleEndEraseTransition); }
TTransitionType TLcfgSystem::GetBattleEndShowTransition() const { return Transition(BattleEndShowTransition, Base().BattleEndShowTransition); }

// Choosing the database's transition again ties the setting back to the database instead of
// freezing the current value.
void TLcfgSystem::SetTeleportEraseTransition(TTransitionType value) {
  TeleportEraseTransition = StoredTransition(value, Base().TeleportEraseTransition);
}
void TLcfgSystem::SetTeleportShowTransition(TTransitionType value) {
  TeleportShowTransition = StoredTransition(value, Base().TeleportShowTransition);
}
void TLcfgSystem::SetBattleStartEraseTransition(TTransitionType value) {
  BattleStartEraseTransition = StoredTransition(value, Base().BattleStartEraseTransition);
}
void TLcfgSystem::SetBattleStartShowTransition(TTransitionType value) {
  BattleStartShowTransition = StoredTransition(value, Base().BattleStartShowTransition);
}
void TLcfgSystem::SetBattleEndEraseTransition(TTransitionType value) {
  BattleEndEraseTransition = StoredTransition(value, Base().BattleEndEraseTransition);
}
void TLcfgSystem::SetBattleEndShowTransition(TTransitionType value) {
  BattleEndShowTransition = StoredTransition(value, Base().BattleEndShowTransition);
}

// ---- reserved system sounds

void TLcfgSystem::SetReservedSound(TLcfSound& override, const TLcfSound& sound, const TLcfSound& base) {
  // The old sound must be released first, while the override still names it. Going from an
  // override "A" back to the database's "B" cancels A, clears the override and reserves B.
  CantorCancelSound(GetSoundPath(Override(override, base).Name).c_str());
  StoreOverride(override, sound, base);
  // Resolved again because StoreOverride may have cleared the override, leaving its name empty.
  CantorReserveSound(GetSoundPath(Override(override, base).Name).c_str());
}

void TLcfgSystem::PreloadSystemSounds() {
  // Taking addresses works because the getters return references to lasting records, not
  // temporaries. Overrides already in force are the ones reserved.
  for (const TLcfSound* sound : {&GetCursorSound(), &GetDecisionSound(), &GetCancelSound(), &GetBuzzerSound()}) {
    CantorReserveSound(GetSoundPath(sound->Name).c_str());
  }
}

// ---- system graphic and face

std::string TLcfgSystem::GetSystemGraphicName() const {
  return SystemGraphicName.empty() ? Base().SystemGraphic : SystemGraphicName;
}

std::string TLcfgSystem::GetSystem2GraphicName() const {
  // This override is independent of the first graphic's name and has no part in SetSystemGraphic's
  // comparison.
  return System2GraphicName.empty() ? Base().System2Graphic : System2GraphicName;
}

int32_t TLcfgSystem::GetWindowBackMode() const {
  // The graphic's name decides, not the mode, because 0 is a valid mode and can't mark a missing
  // override.
  return SystemGraphicName.empty() ? Base().WindowBackMode : WindowBackMode;
}

int32_t TLcfgSystem::GetFontKind() const { return SystemGraphicName.empty() ? Base().FontKind : FontKind; }

void TLcfgSystem::SetSystemGraphic(const std::string& name, int32_t mode, int32_t font) {
  // The three values form one override: the database's graphic and mode with another font stores
  // all three. Storing just the font would leave the name empty, and the getters would then ignore
  // it.
  if (name == Base().SystemGraphic && mode == Base().WindowBackMode && font == Base().FontKind) {
    SystemGraphicName.clear();
    WindowBackMode = 0;
    FontKind = 0;
  } else {
    SystemGraphicName = name;
    WindowBackMode = mode;
    FontKind = font;
  }
  ApplySystemGraphic();
}

void TLcfgSystem::ApplySystemGraphic() {
  // Works from the getters' results, so it has to run after the override fields change. An empty
  // frame name is passed when the database turns the frame off.
  SystemGraphic->LoadGraphics(GetSystemGraphicName(), GetSystem2GraphicName(),
                              Base().ShowFrame != 0 ? Base().FramePicture : std::string());
  SystemGraphic->BackgroundMode = GetWindowBackMode();
  SystemGraphic->SetFontFace(GetFontKind());
}

void TLcfgSystem::RefreshFace() {
  // Leaves a blank sheet, so that the former face does not remain when no new one is loaded.
  FaceSheet.SetSize(kFaceSize, kFaceSize);
  // Cells past the picture (or before it) read nothing; the offsets stay far inside 32 bits.
  auto offset = [](int64_t cell) {
    // The product is formed in 64 bits: index 2147483647 gives row 536870911, and 48 times that no
    // longer fits in 32 bits, so it is held at the limit.
    return static_cast<int32_t>(std::clamp<int64_t>(cell * kFaceSize, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  // The picture has four cells to a row: index 5 is column 1, row 1, read from (48, 48). A
  // negative index such as -1 gives (-48, 0), before the picture.
  const TPoint at{offset(FaceIndex % 4), offset(FaceIndex / 4)};
  LoadMaterialSheetIfFound(FaceSheet, "FaceSet", FaceName, at);
  // Mirroring flips the sheet in place, so it must follow the load; as the cell is loaded afresh
  // here, repeated refreshes don't flip it back.
  if (FaceMirrored != 0) FaceSheet.Mirror();
}

// Both conditions are needed: a face chosen by an event stays stored but is not shown while the
// message flag is other than 1.
bool TLcfgSystem::IsFaceShown() const { return !FaceName.empty() && MessageFromEvent == 1; }

}  // namespace kestrel
