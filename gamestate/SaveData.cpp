/*
 * Saves and restores a whole game as a header string followed by chunks, each with an id, a length
 * and a body. One object owns the state objects behind the chunks and hands each body to the
 * object its id selects. A full load first runs on a separate save data, then on the live one with
 * a snapshot to fall back on, while a header-only load touches just the header. The short
 * functions at the end are links through which the state objects reach each other; they test for
 * null because the objects are created and destroyed one by one.
 */
#include "gamestate/SaveData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "database/DataFileHeader.h"
#include "database/Folders.h"
#include "database/StreamUtils.h"
#include "graphics/LumenSheet.h"
#include "graphics/MaterialSheet.h"
#include "platform/Files.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Panorama.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"

namespace kestrel {

// ---- the save header

const TCatalogFields& TLcfgSaveHeader::Fields() const {
  using H = TLcfgSaveHeader;
  // Built once and shared by every header. Face n, counted from 1, has its name at id 19 + 2n and
  // its index at 20 + 2n, so face 3 uses 25 and 26.
  static const TCatalogFields fields{
      field::Double<&H::SaveTime>(1),      field::String<&H::LeaderName>(11), field::Int<&H::LeaderLevel>(12),
      field::Int<&H::LeaderHp>(13),        field::String<&H::FaceName1>(21),  field::Int<&H::FaceIndex1>(22),
      field::String<&H::FaceName2>(23),    field::Int<&H::FaceIndex2>(24),    field::String<&H::FaceName3>(25),
      field::Int<&H::FaceIndex3>(26),      field::String<&H::FaceName4>(27),  field::Int<&H::FaceIndex4>(28),
  };
  return fields;
}

// Initialize comes first so that values of an earlier, larger party do not stay in places this
// party leaves free. A null member leaves its own place unfilled and does not move the later ones
// up; if it is the first, no leader is recorded.
void TLcfgSaveHeader::Fill(const TLcfgSaveData& save, double now) {
  Initialize();
  SaveTime = now;
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  // The tables let the loop reach the separately named face members by party position.
  std::string* names[kSaveFaceCount] = {&FaceName1, &FaceName2, &FaceName3, &FaceName4};
  int32_t* indexes[kSaveFaceCount] = {&FaceIndex1, &FaceIndex2, &FaceIndex3, &FaceIndex4};
  for (int32_t i = 0; i < kSaveFaceCount && i < party.MemberCount; ++i) {
    const IPartyHero* hero = party.GetMember(i);
    if (!hero) continue;
    if (i == 0) {
      LeaderName = hero->GetName();
      LeaderLevel = hero->GetLevel();
      LeaderHp = hero->GetHp();
    }
    *names[i] = hero->GetFaceName();
    *indexes[i] = hero->GetFaceIndex();
  }
}

std::string TLcfgSaveHeader::GetFaceName(int32_t i) const {
  switch (i) {
    case 0:
      return FaceName1;
    case 1:
      return FaceName2;
    case 2:
      return FaceName3;
    case 3:
      return FaceName4;
    default:
      return {};
  }
}

int32_t TLcfgSaveHeader::GetFaceIndex(int32_t i) const {
  switch (i) {
    case 0:
      return FaceIndex1;
    case 1:
      return FaceIndex2;
    case 2:
      return FaceIndex3;
    case 3:
      return FaceIndex4;
    default:
      return 0;
  }
}

// The sheet is sized and cleared before anything can fail, so a missing name, a missing or
// unreadable picture or a cell outside it leaves a blank 48 x 48 face and throws nothing from the
// picture load.
void TLcfgSaveHeader::LoadFace(int32_t i, TLumenSheet& sheet) const {
  constexpr int32_t kFace = 48;
  sheet.SetSize(kFace, kFace);
  sheet.Clear();
  const std::string name = GetFaceName(i);
  const int32_t index = GetFaceIndex(i);
  // Four cells a row; a cell before the picture is outside it whatever its size.
  if (name.empty() || index < 0) return;
  // Index 6 is column 2 of row 1, so x is 96 and y is 48.
  const int64_t x = int64_t{index % 4} * kFace;
  const int64_t y = int64_t{index / 4} * kFace;
  // A huge index gives a y beyond 32 bits, and y is narrowed to int32_t for the row lookup below.
  if (y > INT32_MAX) return;
  TLumenSheet whole;
  whole.AutoSize = true;
  try {
    if (!LoadMaterialSheetIfFound(whole, "FaceSet", name)) return;
  } catch (const std::exception&) {
    return;
  }
  // The whole cell must lie inside the picture, or the copy would read past its rows: index 6
  // needs at least 144 x 96 pixels.
  if (x + kFace > whole.Width() || y + kFace > whole.Height()) return;
  for (int32_t row = 0; row < kFace; ++row) {
    std::memcpy(sheet.GetScanLine(row), whole.GetScanLine(static_cast<int32_t>(y) + row) + x, kFace);
  }
  // The copied bytes are palette indexes, one per pixel, so they show the right colours only
  // together with the palette of the picture they came from.
  sheet.Palette = whole.Palette;
  sheet.UpdatePalette();
}

// ---- the save data

namespace {

// A chunk of a save file: its id and where its body lies.
struct TSaveChunk {
  int32_t Id;
  // A position in the whole stream, so the bodies can be read later in another order than the
  // file's.
  int64_t Start;
  int32_t Length;
};

// A file whose frame reads but that holds no game to enter.
constexpr const char* kDamagedSaveText = "This file is not a valid save file.";

bool IsSaveChunk(int32_t id) { return id >= kSaveHeaderChunk && id <= kLastSaveChunk; }

// The header string, then every chunk frame to the end (in header-only mode, up to chunk 100).
std::vector<TSaveChunk> ReadChunkFrames(TStream& stream, bool headerOnly) {
  // Just the frames are collected here and no body is interpreted, so the caller can filter, sort
  // and check the list before any state changes.
  ReadDataFileHeader(stream, kSaveDataHeader);
  std::vector<TSaveChunk> chunks;
  const int64_t size = stream.Size();
  while (stream.Position() < size) {
    const int32_t id = ReadVarInt(stream);
    const int32_t length = ReadVarLength(stream);
    const int64_t start = stream.Position();
    chunks.push_back({id, start, length});
    // Jumping by the stored length passes over chunks whose id is unknown as well.
    stream.SetPosition(start + length);
    // The frame is already in the list at this point. WriteSave puts the header first, so listing
    // a slot does not have to walk the rest of the file.
    if (headerOnly && id == kSaveHeaderChunk) break;
  }
  return chunks;
}

// Must pair each id with the same object as LoadChunkBody. The troop and the battle interpreter
// have no case in either, so battle state is not part of a save. An id without a case leaves the
// body empty.
void WriteChunkBody(const TLcfgSaveData& save, int32_t id, TStream& body) {
  switch (id) {
    case 100:
      save.LcfgSaveHeader->SaveToStream(body);
      break;
    case 101:
      save.LcfgSystem->SaveToStream(body);
      break;
    case 102:
      save.LcfgScreen->SaveToStream(body);
      break;
    case 103:
      save.LcfgPicture->SaveToStream(body);
      break;
    case 104:
      save.LcfgParty->SaveToStream(body);
      break;
    case 105:
      save.LcfgBoat->SaveToStream(body);
      break;
    case 106:
      save.LcfgShip->SaveToStream(body);
      break;
    case 107:
      save.LcfgAirship->SaveToStream(body);
      break;
    case 108:
      save.LcfgPlayer->SaveToStream(body);
      break;
    case 109:
      save.LcfgPartyInfo->SaveToStream(body);
      break;
    case 110:
      save.LcfgTeleport->SaveToStream(body);
      break;
    case 111:
      save.LcfgMap->SaveToStream(body);
      break;
    case 112:
      save.LcfgPanorama->SaveToStream(body);
      break;
    case 113:
      save.LcfgScripter->SaveToStream(body);
      break;
    case 114:
      save.LcfgCommonEvent->SaveToStream(body);
      break;
    default:
      break;
  }
}

void LoadChunkBody(TLcfgSaveData& save, int32_t id, TStream& body) {
  switch (id) {
    case 100:
      save.LcfgSaveHeader->LoadFromStream(body);
      break;
    case 101:
      save.LcfgSystem->LoadFromStream(body);
      break;
    case 102:
      save.LcfgScreen->LoadFromStream(body);
      break;
    case 103:
      save.LcfgPicture->LoadFromStream(body);
      break;
    case 104:
      save.LcfgParty->LoadFromStream(body);
      break;
    case 105:
      save.LcfgBoat->LoadFromStream(body);
      break;
    case 106:
      save.LcfgShip->LoadFromStream(body);
      break;
    case 107:
      save.LcfgAirship->LoadFromStream(body);
      break;
    case 108:
      save.LcfgPlayer->LoadFromStream(body);
      break;
    case 109:
      save.LcfgPartyInfo->LoadFromStream(body);
      break;
    case 110:
      save.LcfgTeleport->LoadFromStream(body);
      break;
    case 111:
      save.LcfgMap->LoadFromStream(body);
      break;
    case 112:
      save.LcfgPanorama->LoadFromStream(body);
      break;
    case 113:
      save.LcfgScripter->LoadFromStream(body);
      break;
    case 114:
      save.LcfgCommonEvent->LoadFromStream(body);
      break;
    default:
      break;
  }
}

void ApplyChunk(TLcfgSaveData& save, TStream& stream, const TSaveChunk& chunk) {
  LoadBounded(stream, chunk.Start, chunk.Length, [&](TStream& body) { LoadChunkBody(save, chunk.Id, body); });
}

// Reset, the bodies in the order given, then what depends on the whole load.
void ApplySave(TLcfgSaveData& save, TStream& stream, const std::vector<TSaveChunk>& chunks) {
  // Without the reset, a chunk absent from the file would leave the previous game's values in
  // place. An exception from a later step leaves the save partly loaded; ReadSave deals with that.
  save.Reset();
  for (const TSaveChunk& chunk : chunks) ApplyChunk(save, stream, chunk);
  // The leader may have changed after the party's chunk: the sprite the next frame draws is the one
  // the whole load leaves, and its sheet must be there.
  save.LcfgParty->RefreshSprite();
  TLcfgScreen& screen = *save.LcfgScreen;
  // The setter is given the values just loaded, so this has to follow the chunk loop; before it
  // they would still be those of the reset.
  screen.SetWeather(screen.WeatherKind, screen.WeatherStrength);
  screen.RestoreAnimation();
}

// A save data of its own that a save is read into before the live one: its own map with its own
// graphics attached, and its own random generator; the read-only services shared.
class TSaveProbe {
public:
  // The services are filled by position: the map, the random generator and the two graphics sets
  // are the probe's own, the rest come from the live game.
  explicit TSaveProbe(const TGameServices& live)
      : map_(0, &live.DataBase.LcfChipSet),
        services_{live.GameClock,  live.DataBase,       live.MapTree, map_,
                  live.GameDraw,   live.GameInput,      random_,      chipSets_,
                  charSets_,       live.Glyphs,         live.GameCodePage, live.ProgramResources,
                  live.MessagePool, live.Dates},
        save_(services_) {
    // As the live map does: entering loads its tile set picture and its events' sprites.
    map_.AttachGraphics(&chipSets_, &charSets_);
  }
  // The map is declared before the two graphics sets and so outlives them; detaching here keeps it
  // from holding pointers to destroyed objects.
  ~TSaveProbe() { map_.AttachGraphics(nullptr, nullptr); }

  TLcfgSaveData& Save() { return save_; }

private:
  // The declaration order matters: members are built from top to bottom, services_ takes the four
  // above it and save_ takes services_. Destruction runs the other way, so the save data goes
  // first.
  TLcfMap map_;
  TLcfChipSetGraphic chipSets_;
  TLcfCharSetGraphic charSets_;
  // Numbers drawn while a save is tried out do not advance the live game's sequence.
  SeededRandom random_{1};
  TGameServices services_;
  TLcfgSaveData save_;
};

}  // namespace

// Most objects receive this save data while the ones after them are still null, so a link called
// during construction must cope with a missing target.
TLcfgSaveData::TLcfgSaveData(TGameServices& services, IGameLinks* links) : Services(services), links_(links) {
  LcfgSaveHeader = std::make_unique<TLcfgSaveHeader>();
  LcfgSystem = std::make_unique<TLcfgSystem>(services);
  LcfgScreen = std::make_unique<TLcfgScreen>(*this);
  LcfgPicture = std::make_unique<TLcfgPicture>(*this);
  LcfgParty = std::make_unique<TLcfgParty>(*this);
  LcfgBoat = std::make_unique<TLcfgShip>(*this, kBoat);
  LcfgShip = std::make_unique<TLcfgShip>(*this, kShip);
  LcfgAirship = std::make_unique<TLcfgShip>(*this, kAirship);
  LcfgPlayer = std::make_unique<TLcfgPlayer>(*this);
  LcfgPartyInfo = std::make_unique<TLcfgPartyInfo>(*this);
  LcfgTeleport = std::make_unique<TLcfgTeleport>(*this);
  LcfgMap = std::make_unique<TLcfgMap>(*this);
  LcfgPanorama = std::make_unique<TLcfgPanorama>(*this);
  LcfgScripter = std::make_unique<TLcfgScripter>(*this);
  LcfgCommonEvent = std::make_unique<TLcfgCommonEvent>(*this);
  LcfgMonster = std::make_unique<TLcfgMonster>(*this);
  // The hook only borrows the pointer; ownership stays with LcfgMonster, and the destructor
  // withdraws it.
  Hooks.Enemies = LcfgMonster.get();
  LcfgBattleScripter = std::make_unique<TLcfgBattleScripter>(*this);
}

TLcfgSaveData::~TLcfgSaveData() {
  // Reverse order of creation.
  LcfgBattleScripter.reset();
  // Must come before the troop is released: afterwards get() returns null, the comparison fails
  // and the hook would keep a dangling pointer. A hook that points elsewhere by now is left alone.
  if (Hooks.Enemies == LcfgMonster.get()) Hooks.Enemies = nullptr;
  LcfgMonster.reset();
  LcfgCommonEvent.reset();
  LcfgScripter.reset();
  LcfgPanorama.reset();
  LcfgMap.reset();
  LcfgTeleport.reset();
  LcfgPartyInfo.reset();
  LcfgPlayer.reset();
  LcfgAirship.reset();
  LcfgShip.reset();
  LcfgBoat.reset();
  LcfgParty.reset();
  LcfgPicture.reset();
  LcfgScreen.reset();
  LcfgSystem.reset();
  LcfgSaveHeader.reset();
}

// The objects are reset in place and not created anew, so pointers to them, such as the enemies
// hook, stay valid. It also clears the troop and the battle interpreter, which no chunk would
// overwrite.
void TLcfgSaveData::Reset() {
  LcfgSaveHeader->Initialize();
  LcfgSystem->Initialize();
  LcfgScreen->Initialize();
  LcfgPicture->Reset();
  LcfgParty->Initialize();
  LcfgBoat->Initialize();
  LcfgShip->Initialize();
  LcfgAirship->Initialize();
  LcfgPlayer->ResetHeroes();
  LcfgPartyInfo->Initialize();
  LcfgTeleport->Reset();
  LcfgMap->Initialize();
  LcfgPanorama->Initialize();
  LcfgScripter->Initialize();
  LcfgCommonEvent->Reset();
  LcfgMonster->Clear();
  LcfgBattleScripter->Initialize();
}

void TLcfgSaveData::WriteSave(TStream& stream) {
  // The header object is refreshed from the live party before the loop, because its chunk is the
  // first one written.
  LcfgSaveHeader->Fill(*this, Services.Dates.Now());
  WriteLenString(stream, std::string(kSaveDataHeader));
  // The length stands before the body and is known only once the body has been written, so each
  // body goes through this buffer, which is emptied and used again for the next id.
  TMemoryStream body;
  for (int32_t id = kSaveHeaderChunk; id <= kLastSaveChunk; ++id) {
    body.Clear();
    WriteChunkBody(*this, id, body);
    WriteVarInt(stream, static_cast<uint32_t>(id), false);
    WriteVarInt(stream, static_cast<uint32_t>(body.Size()), false);
    stream.Write(body.Bytes().data(), body.Bytes().size());
  }
}

// HeaderOnly, set by the caller, selects the mode. A full load throws EReadError when the party
// chunk is missing or the party's map is not in the map tree, in both cases before the live game
// is changed.
void TLcfgSaveData::ReadSave(TStream& stream) {
  std::vector<TSaveChunk> chunks = ReadChunkFrames(stream, HeaderOnly != 0);
  std::erase_if(chunks, [](const TSaveChunk& chunk) { return !IsSaveChunk(chunk.Id); });

  if (HeaderOnly) {
    // Read into a local header and assigned only at the end, so a failure halfway leaves the
    // member as it was.
    TLcfgSaveHeader header;
    for (const TSaveChunk& chunk : chunks) {
      if (chunk.Id != kSaveHeaderChunk) continue;
      LoadBounded(stream, chunk.Start, chunk.Length, [&](TStream& body) { header.LoadFromStream(body); });
    }
    LcfgSaveHeader->Assign(header);
    return;
  }

  // Without the party there is no map to enter.
  if (std::none_of(chunks.begin(), chunks.end(), [](const TSaveChunk& c) { return c.Id == kSavePartyChunk; })) {
    throw EReadError(kDamagedSaveText);
  }
  // Id order whatever the file's: the party enters its map before the map state is read, and the
  // map state, the interpreter and the common events compare the save counts the party carries.
  std::stable_sort(chunks.begin(), chunks.end(), [](const TSaveChunk& a, const TSaveChunk& b) { return a.Id < b.Id; });

  // Everything is read once into a save data of its own; a failure there leaves the game untouched.
  {
    // The trial takes all the chunks, duplicates too, so a body that fails to read rejects the
    // file even if a later chunk of the same id would replace it. The block ends the probe's life
    // before the live load starts.
    TSaveProbe probe(Services);
    ApplySave(probe.Save(), stream, chunks);
    if (!Services.MapTree.Find(probe.Save().LcfgParty->MapId)) throw EReadError(kDamagedSaveText);
  }

  // The later of two chunks of one id wins.
  std::vector<TSaveChunk> last;
  // Equal ids are neighbours after the sort, and its stability kept them in file order, so
  // replacing the last entry is enough: 101, 104 first, 104 second becomes 101, 104 second.
  for (const TSaveChunk& chunk : chunks) {
    if (!last.empty() && last.back().Id == chunk.Id) {
      last.back() = chunk;
    } else {
      last.push_back(chunk);
    }
  }
  // The snapshot is an ordinary save in memory, so the frame reader and ApplyChunk can read it
  // back. It is taken only after the trial has passed, since WriteSave refills the live header.
  TMemoryStream before;
  WriteSave(before);
  try {
    ApplySave(*this, stream, last);
  } catch (...) {
    // Only what changed since the check (a file removed meanwhile) gets here: the game goes back to
    // what it was as far as it can.
    before.SetPosition(0);
    std::vector<TSaveChunk> own = ReadChunkFrames(before, false);
    Reset();
    for (const TSaveChunk& chunk : own) {
      // Each chunk has its own handler, so one that cannot be restored does not keep the others
      // from coming back.
      try {
        ApplyChunk(*this, before, chunk);
      } catch (const std::exception&) {
      }
    }
    // The inner handlers have ended by now, so this passes on the failure of the load itself, even
    // when the restore went well.
    throw;
  }
}

// Does not set HeaderOnly: the mode is whatever LoadSlot or LoadSlotHeader chose before.
void TLcfgSaveData::LoadFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  stream.SetPosition(0);
  ReadSave(stream);
}

// The save is complete in memory before the disk is touched, so an exception while a chunk is
// being written leaves an existing file as it was.
void TLcfgSaveData::SaveFile(const std::string& path) {
  TMemoryStream stream;
  WriteSave(stream);
  const std::filesystem::path target(path);
  // The save folder may not exist yet; a bare file name has no parent to create.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  ReplaceFile(target, std::span<const uint8_t>(stream.Bytes()));
}

std::string TLcfgSaveData::SaveFileName(int32_t slot) const {
  char name[32];
  // At least two digits: slot 3 gives Save03.lsd, slot 12 Save12.lsd and slot 100 Save100.lsd.
  std::snprintf(name, sizeof name, "Save%.2d.lsd", static_cast<int>(slot));
  // GameFolder is joined without a separator and so must already end with one; GameFolderName gets
  // its slash on the next line.
  if (!ExeIsReadOnly) return GameFolder + name;
  return GetPersonalFolder() + GameFolderName + "/" + name;
}

// False means only that the slot has no regular file. A file that cannot be loaded throws, so the
// caller has to handle both.
bool TLcfgSaveData::LoadSlot(int32_t slot) {
  // LoadSlotHeader leaves the mode at 1; without this line a load after the slot list was shown
  // would read just the header.
  HeaderOnly = 0;
  const std::string path = SaveFileName(slot);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  LoadFile(path);
  return true;
}

// Every failure becomes false here, so one damaged file cannot stop a list of slots. The header is
// cleared first, so after false it does not show the slot read before.
bool TLcfgSaveData::LoadSlotHeader(int32_t slot) {
  LcfgSaveHeader->Initialize();
  HeaderOnly = 1;
  try {
    // Without a home folder there is no save folder either: the slot shows empty.
    const std::string path = SaveFileName(slot);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    LoadFile(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TLcfgSaveData::SaveSlot(int32_t slot) { SaveFile(SaveFileName(slot)); }

void TLcfgSaveData::NewGame() {
  // Checked before the reset, so that a game without a start leaves the scene that asked as it was.
  const TLcfMapStartPosition& start = Services.MapTree.StartPosition;
  // Map id 0 means that no start position is set.
  if (start.PartyMapID == 0) throw Exception(kNoStartPositionText);
  Reset();
  IFieldScene& field = Hooks.Field();
  // The party enters the start map through the field scene's teleport, reserved and carried out at
  // once.
  field.ReserveTeleport(start.PartyMapID, start.PartyX, start.PartyY, 0);
  field.ExecuteTeleport();
}

bool TLcfgSaveData::IsInterpreterRunning() const { return LcfgScripter && LcfgScripter->IsRunning(); }

void TLcfgSaveData::RefreshEventPages() {
  if (LcfgMap) LcfgMap->Events.RefreshPages();
}

void TLcfgSaveData::PartyChangedMap() {
  if (LcfgScripter) LcfgScripter->ForgetEventIds();
}

void TLcfgSaveData::SetupPanorama(const TPanoramaSetup& setup) {
  if (LcfgPanorama) LcfgPanorama->Setup(setup);
}

void TLcfgSaveData::LoadPanoramaPicture() {
  if (LcfgPanorama) LcfgPanorama->LoadPicture();
}

void TLcfgSaveData::FollowMapScroll(int32_t scrollX, int32_t scrollY) {
  if (!LcfgPanorama) return;
  // Both scroll values are stored before FollowMap runs, as it gets no arguments of its own.
  LcfgPanorama->SetScrollX(scrollX);
  LcfgPanorama->SetScrollY(scrollY);
  LcfgPanorama->FollowMap();
}

void TLcfgSaveData::RefreshPartySprite() {
  if (LcfgParty) LcfgParty->RefreshSprite();
}

void TLcfgSaveData::ResetPartyCamera() {
  if (LcfgParty) LcfgParty->ResetCamera();
}

// Before the party exists the answer is the constant offset, so a caller does not need to test for
// it.
int32_t TLcfgSaveData::GetCameraOffsetX() const { return LcfgParty ? LcfgParty->CameraOffsetX : kCameraOffsetX; }

int32_t TLcfgSaveData::GetCameraOffsetY() const { return LcfgParty ? LcfgParty->CameraOffsetY : kCameraOffsetY; }

TLcfgCharacter* TLcfgSaveData::GetVehicle(int32_t kind) { return LcfgParty ? LcfgParty->Vehicle(kind) : nullptr; }

// Answers 1, not 0, while there is no teleport list, so a caller testing for zero does not take
// that state for an empty list.
int32_t TLcfgSaveData::TeleportTargetCount() const { return LcfgTeleport ? LcfgTeleport->Count() : 1; }

// 0 stands both for a missing teleport list and for an escape point that is not set.
int32_t TLcfgSaveData::EscapeMapId() const {
  const TLcfgTeleportItem* escape = LcfgTeleport ? LcfgTeleport->GetEscapePoint() : nullptr;
  return escape ? escape->TargetMapId : 0;
}

IPartyHero* TLcfgSaveData::FindHero(int32_t heroId) { return LcfgPlayer ? LcfgPlayer->Find(heroId) : nullptr; }

// ---- links answered by the screen effects, the pictures and the panorama

int32_t TLcfgSaveData::GetShakeX() const { return LcfgScreen ? LcfgScreen->ShakeX : 0; }

int32_t TLcfgSaveData::GetShakeY() const { return LcfgScreen ? LcfgScreen->ShakeY : 0; }

TScreenTone TLcfgSaveData::GetScreenTone() const { return LcfgScreen ? LcfgScreen->GetTone() : TScreenTone{}; }

void TLcfgSaveData::FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) {
  if (LcfgScreen) LcfgScreen->StartFlash(red, green, blue, strength, frames, 0);
}

void TLcfgSaveData::ShakeScreen(int32_t power, int32_t speed, int32_t frames) {
  if (LcfgScreen) LcfgScreen->StartShake(power, speed, frames, 0);
}

// The panorama moves on its own condition, while the pictures and the screen effects move together
// or not at all, so neither drifts from the other.
void TLcfgSaveData::ShiftWithMapScroll(TScrollDirection direction, int32_t d) {
  if (LcfgPanorama) LcfgPanorama->ScrollWithMap(direction, d);
  if (!LcfgScreen || !LcfgPicture) return;
  switch (direction) {
    case TScrollDirection::Right:
      LcfgPicture->ScrollRight(d);
      LcfgScreen->ScrollRight(d);
      break;
    case TScrollDirection::Left:
      LcfgPicture->ScrollLeft(d);
      LcfgScreen->ScrollLeft(d);
      break;
    case TScrollDirection::Down:
      LcfgPicture->ScrollDown(d);
      LcfgScreen->ScrollDown(d);
      break;
    case TScrollDirection::Up:
      LcfgPicture->ScrollUp(d);
      LcfgScreen->ScrollUp(d);
      break;
  }
}

}  // namespace kestrel
