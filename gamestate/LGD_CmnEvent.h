#pragma once
// The live side of the database's common events: one record per common event with its own parallel
// interpreter. Auto-start common events are taken by the map's foreground interpreter; parallel ones
// run a frame of their script each field frame. Chunk 114 of a save file.
#include <cstdint>
#include <memory>

#include "database/Catalog.h"
#include "database/LD_CmnEvent.h"
#include "gamestate/LGD_Scripter.h"

namespace kestrel {

class TLcfgCommonEventItem : public TCatalogItem {
public:
  TLcfgCommonEventItem(TLcfgSaveData& save, int32_t id);
  ~TLcfgCommonEventItem() override;

  const TCatalogFields& Fields() const override;

  // The database's common event of this ID, or nullptr.
  const TLcfCommonEventItem* Definition() const;
  // Its condition switch (when it has one) is on, it starts by itself and its script is more than
  // the end line.
  bool IsAutoStart() const;
  // A parallel common event whose switch allows it runs a frame of its script (started when it does
  // not run); otherwise it keeps its place.
  void UpdateParallel();

  std::unique_ptr<TLcfgRegularScripter> Scripter;  // 1

private:
  // The condition switch, when the common event has one, is on.
  bool SwitchAllows(const TLcfCommonEventItem& definition) const;

  TLcfgSaveData& save_;
};

class TLcfgCommonEvent : public TCatalogOf<TLcfgCommonEventItem> {
public:
  explicit TLcfgCommonEvent(TLcfgSaveData& save);

  // One record per database common event, with the same IDs.
  void Reset();
  // Only while the party's database save count is the database's: the saved records of database
  // common events (others are passed over); then every missing record is made.
  void LoadFromStream(TStream& stream) override;
  // Raises "Event script referenced a common event that does not exist.".
  TLcfgCommonEventItem* GetItem(int32_t index) const;

private:
  // A record for every database common event that has none.
  void AddMissing();

  TLcfgSaveData& save_;
};

}  // namespace kestrel
