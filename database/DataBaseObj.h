#pragma once
// The game database: every catalog and settings record of "Kestrel.ldb", loaded once at start and
// only read afterwards. The program holds one and hands it to whoever reads game data.
#include <cstdint>
#include <string>
#include <utility>

#include "database/IdLists.h"
#include "database/LD_Animation.h"
#include "database/LD_Attrib.h"
#include "database/LD_Battle.h"
#include "database/LD_BattleMyCharacter.h"
#include "database/LD_ChipSet.h"
#include "database/LD_CmnEvent.h"
#include "database/LD_Ground.h"
#include "database/LD_Item.h"
#include "database/LD_Job.h"
#include "database/LD_MonGroup.h"
#include "database/LD_Monster.h"
#include "database/LD_Player.h"
#include "database/LD_Skill.h"
#include "database/LD_Status.h"
#include "database/LD_Switch.h"
#include "database/LD_System.h"
#include "database/LD_Variable.h"
#include "database/LD_Vocabulary.h"
#include "platform/Stream.h"

namespace kestrel {

class TLcfDataBase : public TIdListLimits {
public:
  // Top-level chunk ids of the database file.
  enum TChunk : int32_t {
    cPlayer = 11, cSkill = 12, cItem = 13, cMonster = 14, cMonGroup = 15, cGround = 16, cAttrib = 17,
    cStatus = 18, cAnimation = 19, cChipSet = 20, cVocabulary = 21, cSystem = 22, cSwitch = 23,
    cVariable = 24, cCommonEvent = 25, cBattle = 29, cJob = 30, cAnimation2 = 32,
  };

  // Every catalog and record, then Reset.
  TLcfDataBase();
  TLcfDataBase(const TLcfDataBase&) = delete;
  TLcfDataBase& operator=(const TLcfDataBase&) = delete;

  // Clears the catalog and fills it with items 1..count.
  static void ResetCatalog(TCatalog& catalog, int32_t count);
  // One default item with ID 1 in every catalog, every record initialised, no file stamp.
  void Reset();
  // The header "LcfDataBase", then top-level chunks up to the end of the stream; ids without an
  // object are skipped by their length. Each chunk is read within its length.
  void LoadFromStream(TStream& stream);
  // Loads a file (found whatever the case of its name); an unchanged file (same size and date as
  // the last one loaded) is loaded over what is held, any other after a Reset.
  void LoadFromFile(const std::string& path);
  // The game folder's "Kestrel.ldb".
  void Load();

  // Condition and attribute lists of records are never saved longer than these.
  int32_t ConditionCount() const override { return LcfStatus.Count(); }
  int32_t AttributeCount() const override { return LcfAttrib.Count(); }

  // The catalog or record of a top-level chunk id; nullptr for ids the database does not hold.
  const TCatalog* CatalogOf(int32_t chunkId) const;
  const TCatalogBaseItem* RecordOf(int32_t chunkId) const;
  TCatalog* CatalogOf(int32_t chunkId) { return const_cast<TCatalog*>(std::as_const(*this).CatalogOf(chunkId)); }
  TCatalogBaseItem* RecordOf(int32_t chunkId) {
    return const_cast<TCatalogBaseItem*>(std::as_const(*this).RecordOf(chunkId));
  }

  TLcfPlayer LcfPlayer;
  TLcfSkill LcfSkill;
  TLcfItem LcfItem;
  TLcfMonster LcfMonster;
  TLcfMonGroup LcfMonGroup;
  TLcfGround LcfGround;
  TLcfAttrib LcfAttrib;
  TLcfStatus LcfStatus;
  TLcfAnimation LcfAnimation;
  TLcfChipSet LcfChipSet;
  TLcfVocabulary LcfVocabulary;
  TLcfSystem LcfSystem;
  TLcfSwitch LcfSwitch;
  TLcfVariable LcfVariable;
  TLcfCommonEvent LcfCommonEvent;
  TLcfJob LcfJob;
  TLcfAnimation2 LcfAnimation2;
  TLcfBattle LcfBattle;

  // Stamp of the last file loaded (size in bytes, modification time in nanoseconds); 0 after a reset.
  int64_t FileSize = 0;
  int64_t FileDate = 0;
};

}  // namespace kestrel
