/*
 * Fills the game database from one file made of a header and a run of top-level chunks. Loading by
 * path first decides from the file's size and date whether the held data must be reset, then
 * copies the file into memory and parses it there. The parser looks up each chunk id, first among
 * the catalogs and then among the single records, and lets the object found read its own body. The
 * size and date stamp is shared between loads, and both a reset and a failed load set it to zero.
 */
#include "database/DataBaseObj.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>

#include "database/DataFileHeader.h"
#include "database/Folders.h"
#include "database/StreamUtils.h"
#include "platform/Files.h"

namespace kestrel {

// LcfGround is declared before LcfBattle, so it is already constructed when its address is passed.
// The limits are set before Reset creates the first items.
TLcfDataBase::TLcfDataBase() : LcfBattle(&LcfGround) {
  LcfPlayer.SetIdListLimits(this);
  LcfSkill.SetIdListLimits(this);
  LcfItem.SetIdListLimits(this);
  LcfMonster.SetIdListLimits(this);
  LcfJob.SetIdListLimits(this);
  Reset();
}

void TLcfDataBase::ResetCatalog(TCatalog& catalog, int32_t count) { catalog.Reset(count); }

void TLcfDataBase::Reset() {
  using Catalogs = std::initializer_list<TCatalog*>;
  for (TCatalog* catalog : Catalogs{&LcfPlayer, &LcfJob, &LcfSkill, &LcfItem, &LcfMonster, &LcfMonGroup, &LcfGround,
                                    &LcfAttrib, &LcfStatus, &LcfAnimation, &LcfChipSet}) {
    ResetCatalog(*catalog, 1);
  }
  LcfVocabulary.Initialize();
  LcfSystem.Initialize();
  for (TCatalog* catalog : Catalogs{&LcfSwitch, &LcfVariable, &LcfCommonEvent, &LcfAnimation2}) {
    ResetCatalog(*catalog, 1);
  }
  LcfBattle.Initialize();
  FileSize = 0;
  FileDate = 0;
}

const TCatalog* TLcfDataBase::CatalogOf(int32_t chunkId) const {
  switch (chunkId) {
    case cPlayer: return &LcfPlayer;
    case cSkill: return &LcfSkill;
    case cItem: return &LcfItem;
    case cMonster: return &LcfMonster;
    case cMonGroup: return &LcfMonGroup;
    case cGround: return &LcfGround;
    case cAttrib: return &LcfAttrib;
    case cStatus: return &LcfStatus;
    case cAnimation: return &LcfAnimation;
    case cChipSet: return &LcfChipSet;
    case cSwitch: return &LcfSwitch;
    case cVariable: return &LcfVariable;
    case cCommonEvent: return &LcfCommonEvent;
    case cJob: return &LcfJob;
    case cAnimation2: return &LcfAnimation2;
    default: return nullptr;
  }
}

const TCatalogBaseItem* TLcfDataBase::RecordOf(int32_t chunkId) const {
  switch (chunkId) {
    case cVocabulary: return &LcfVocabulary;
    case cSystem: return &LcfSystem;
    case cBattle: return &LcfBattle;
    default: return nullptr;
  }
}

void TLcfDataBase::LoadFromStream(TStream& stream) {
  ReadDataFileHeader(stream, kDataBaseHeader);
  while (stream.Remaining() > 0) {
    const int32_t id = ReadVarInt(stream);
    const int32_t length = ReadVarLength(stream);
    const int64_t start = stream.Position();
    TCatalog* catalog = CatalogOf(id);
    // Ids 21, 22 and 29 are records, so they miss in CatalogOf and are found here; an id such as
    // 26 misses in both.
    TCatalogBaseItem* record = catalog ? nullptr : RecordOf(id);
    if (catalog) {
      LoadBounded(stream, start, length, [&](TStream& body) { catalog->LoadFromStream(body); });
    } else if (record) {
      LoadBounded(stream, start, length, [&](TStream& body) { record->LoadFromStream(body); });
    }
    // Moves to the chunk's end however much of the body was read; this also skips unknown ids.
    stream.SetPosition(start + length);
  }
}

void TLcfDataBase::LoadFromFile(const std::string& path) {
  const std::string resolved = TFolderUnit::GetFiles().Resolve(path);
  TFileStream file(resolved, TFileMode::OpenRead);
  const int64_t size = file.Size();
  std::error_code error;
  const auto written = std::filesystem::last_write_time(resolved, error);
  const int64_t date =
      error ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  // After a reset the stamp is 0 and 0, so a file of 5000 bytes differs and resets again. The
  // stamp is stored after Reset, which would otherwise clear it.
  if (size != FileSize || date != FileDate) {
    Reset();
    FileSize = size;
    FileDate = date;
  }
  TMemoryStream bytes;
  bytes.CopyFrom(file, -1);
  bytes.SetPosition(0);
  try {
    LoadFromStream(bytes);
  } catch (...) {
    // What failed to load must not pass for the file's contents at the next load.
    FileSize = 0;
    FileDate = 0;
    throw;
  }
}

void TLcfDataBase::Load() { LoadFromFile(GameFolder + "Kestrel.ldb"); }

}  // namespace kestrel
