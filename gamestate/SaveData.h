#pragma once
// The owner of the live game objects: it builds them with the game's services in their order, keeps
// them for the life of the game, resets them for a new game and frees them in reverse order. It
// also answers the links between them from the objects it owns; until an object of the links
// exists, the answer is neutral.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/Catalog.h"
#include "gamestate/GameLinks.h"
#include "gamestate/GameServices.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {

class TLcfgSystem;
class TLcfgSaveData;
class TLumenSheet;
class TLcfgScreen;
class TLcfgPicture;
class TLcfgParty;
class TLcfgShip;
class TLcfgPlayer;
class TLcfgPartyInfo;
class TLcfgTeleport;
class TLcfgMap;
class TLcfgPanorama;
class TLcfgScripter;
class TLcfgCommonEvent;
class TLcfgMonster;
class TLcfgBattleScripter;

inline constexpr std::string_view kSaveDataHeader = "LcfSaveData";
inline constexpr const char* kNoStartPositionText = "You must set a starting party position.";
// The save chunks: the header, then one per live object.
inline constexpr int32_t kSaveHeaderChunk = 100;
inline constexpr int32_t kSavePartyChunk = 104;
inline constexpr int32_t kLastSaveChunk = 114;
// The members whose faces a save shows.
inline constexpr int32_t kSaveFaceCount = 4;

// What a save slot shows: when it was saved, the party leader, the faces of the members (chunk 100).
class TLcfgSaveHeader : public TCatalogBaseItem {
public:
  TLcfgSaveHeader() { Initialize(); }
  const TCatalogFields& Fields() const override;

  // Initialize, then the save time, and from the party: the leader's name, level and HP, and the
  // face of each member (the hero's own, else the database hero's).
  void Fill(const TLcfgSaveData& save, double now);

  // Face of member i (0-3); empty and 0 for other i.
  std::string GetFaceName(int32_t i) const;
  int32_t GetFaceIndex(int32_t i) const;
  // The sheet := 48 x 48, cleared, then the face of member i from "FaceSet". It stays empty without a
  // face, when the picture cannot be had, and when the cell lies outside the picture.
  void LoadFace(int32_t i, TLumenSheet& sheet) const;

  // Days since 30 December 1899; the fraction is the time of day.
  double SaveTime = 0;      // 1
  std::string LeaderName;   // 11
  int32_t LeaderLevel = 0;  // 12
  int32_t LeaderHp = 0;     // 13
  std::string FaceName1;    // 21
  int32_t FaceIndex1 = 0;   // 22
  std::string FaceName2;    // 23
  int32_t FaceIndex2 = 0;   // 24
  std::string FaceName3;    // 25
  int32_t FaceIndex3 = 0;   // 26
  std::string FaceName4;    // 27
  int32_t FaceIndex4 = 0;   // 28
};

class TLcfgSaveData : public IGameLinks {
public:
  // Creates the live objects in order: save header, system, screen, pictures, party, boat, ship, airship, heroes,
  // party info, teleport list, map, panorama, map interpreter, common events, troop, battle interpreter.
  // links (not owned) answers in place of the save data's own links, for tests; nullptr: the save
  // data answers.
  explicit TLcfgSaveData(TGameServices& services, IGameLinks* links = nullptr);
  ~TLcfgSaveData() override;
  TLcfgSaveData(const TLcfgSaveData&) = delete;
  TLcfgSaveData& operator=(const TLcfgSaveData&) = delete;

  // Every object reset, in the order of creation (the save header cleared, pictures 1..50 made anew, one hero per database
  // hero, the teleport list to its escape point, one record per database common event, an empty troop).
  void Reset();

  // A save: the header string, then chunks 100 to 114, each the body its object writes.
  void WriteSave(TStream& stream);
  // Reads a save held in memory. The whole file is read and checked first into objects of its own:
  // the header string, every chunk frame, every body inside exactly its length, chunk 104 (the
  // party) present, the party's map in the map tree and its file. Only then is the live state reset
  // and every body applied in id order (the later of two chunks of one id wins), then the party's
  // sprite taken from the leader the load ends with, the weather and the map's battle animation set
  // up again. A failure raises (EReadError for a damaged file, else the error of what the save
  // names) and leaves the live state as it was. With HeaderOnly set, only chunk 100 is read (into
  // the save header), up to where it stands.
  void ReadSave(TStream& stream);
  // ReadSave of the file's contents.
  void LoadFile(const std::string& path);
  // WriteSave, then the file replaced as a whole: a failure leaves the old file as it was. Missing
  // folders of the path are created.
  void SaveFile(const std::string& path);
  // "SaveNN.lsd" in the save folder: the game folder, or, when the program or its folder cannot be
  // written, the documents folder's subfolder named after the game folder.
  std::string SaveFileName(int32_t slot) const;
  // A full load of the slot: false when its file does not exist; errors pass to the caller.
  bool LoadSlot(int32_t slot);
  // Only the save header of the slot: false when the file does not exist or cannot be read.
  bool LoadSlotHeader(int32_t slot);
  void SaveSlot(int32_t slot);
  // Reset, then the party onto the map tree's start position through the field scene. Raises
  // kNoStartPositionText when there is none.
  void NewGame();

  // The links the live objects call.
  IGameLinks& Links() { return links_ ? *links_ : static_cast<IGameLinks&>(*this); }
  const IGameLinks& Links() const { return links_ ? *links_ : static_cast<const IGameLinks&>(*this); }

  // The links' answers: from the objects that exist, neutral for the others.
  bool IsInterpreterRunning() const override;
  void RefreshEventPages() override;
  void PartyChangedMap() override;
  int32_t GetShakeX() const override;
  int32_t GetShakeY() const override;
  TScreenTone GetScreenTone() const override;
  void FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) override;
  void ShakeScreen(int32_t power, int32_t speed, int32_t frames) override;
  void SetupPanorama(const TPanoramaSetup& setup) override;
  void LoadPanoramaPicture() override;
  void FollowMapScroll(int32_t scrollX, int32_t scrollY) override;
  void ShiftWithMapScroll(TScrollDirection direction, int32_t d) override;
  void RefreshPartySprite() override;
  void ResetPartyCamera() override;
  int32_t GetCameraOffsetX() const override;
  int32_t GetCameraOffsetY() const override;
  TLcfgCharacter* GetVehicle(int32_t kind) override;
  int32_t TeleportTargetCount() const override;
  int32_t EscapeMapId() const override;
  // The live hero.
  IPartyHero* FindHero(int32_t heroId) override;

  TGameServices& Services;
  // The battle scene and the enemy troop plug themselves in here.
  TSceneHooks Hooks;
  // Set while only slot headers are read.
  uint8_t HeaderOnly = 0;
  // Where saves go (set by the program start).
  bool ExeIsReadOnly = false;
  std::string GameFolderName;

  // In creation order; freed in reverse.
  std::unique_ptr<TLcfgSaveHeader> LcfgSaveHeader;
  std::unique_ptr<TLcfgSystem> LcfgSystem;
  std::unique_ptr<TLcfgScreen> LcfgScreen;
  std::unique_ptr<TLcfgPicture> LcfgPicture;
  std::unique_ptr<TLcfgParty> LcfgParty;
  std::unique_ptr<TLcfgShip> LcfgBoat;
  std::unique_ptr<TLcfgShip> LcfgShip;
  std::unique_ptr<TLcfgShip> LcfgAirship;
  std::unique_ptr<TLcfgPlayer> LcfgPlayer;
  std::unique_ptr<TLcfgPartyInfo> LcfgPartyInfo;
  std::unique_ptr<TLcfgTeleport> LcfgTeleport;
  std::unique_ptr<TLcfgMap> LcfgMap;
  std::unique_ptr<TLcfgPanorama> LcfgPanorama;
  std::unique_ptr<TLcfgScripter> LcfgScripter;
  std::unique_ptr<TLcfgCommonEvent> LcfgCommonEvent;
  // Never saved.
  std::unique_ptr<TLcfgMonster> LcfgMonster;
  std::unique_ptr<TLcfgBattleScripter> LcfgBattleScripter;

private:
  IGameLinks* links_;
};

}  // namespace kestrel
