#pragma once
// The live instances of the current map's events: one map character per map event, bound to its
// definition in the map file. An instance chooses its active page by the page conditions, takes the
// page's look and movement, is started by the party's touch or action or by itself, moves by its page's
// movement type and runs a parallel page in its own interpreter.
#include <cstdint>
#include <memory>

#include "database/Catalog.h"
#include "database/LD_Event.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Scripter.h"

namespace kestrel {

// How a page starts.
enum TLcfgEventTrigger : int32_t {
  etAction = 0,
  etPartyTouch = 1,
  etEventTouch = 2,
  etAutoStart = 3,
  etParallel = 4,
  etNoPage = 5,
};

// How a page moves its event.
enum TLcfgEventMoveType : int32_t {
  emFixed = 0,
  emRandom = 1,
  emUpDown = 2,
  emLeftRight = 3,
  emTowardParty = 4,
  emAwayFromParty = 5,
  emOwnRoute = 6,
};

class TLcfgEventItem : public TLcfgCharacter {
public:
  TLcfgEventItem(TLcfgSaveData& save, int32_t id);
  ~TLcfgEventItem() override;

  const TCatalogFields& Fields() const override;
  // The character's initial values, bound to the current map's event of the same ID, on its square
  // (no event of that ID: unbound, at 0, 0, without a page); then its page.
  void Initialize() override;
  // The chunk list over the character's initial values (not the page's), then bound again and its
  // page chosen (a page that still wins keeps the saved state).
  void LoadFromStream(TStream& stream) override;
  // The character's move; when no step started, the touch of the party ahead.
  void Move(int32_t direction) override;
  // The forced route, auto start, the party on the square, then the page's movement.
  void UpdateSelfMovement() override;
  // Only with a page whose animation does not turn in place.
  void UpdateFacing() override;
  // A parallel page runs a frame of its script first; nothing without a page or once updated.
  void Update() override;
  // Only with a page.
  void Draw() override;

  // The active page's ID, 0 without one; its trigger, etNoPage without one.
  int32_t GetPageId() const;
  int32_t GetTrigger() const;
  // True when a does NOT stand in the relation of op to b (0 =, 1 >=, 2 <=, 3 >, 4 <, 5 !=); an
  // operator outside 0-5 never holds.
  static bool Compare(int32_t op, int32_t a, int32_t b);
  // The highest page whose conditions hold becomes the active page.
  void SelectPage();
  // Marks the event to be run by the foreground interpreter, turned toward the party.
  void Start();
  // The touch checks: the party on this square, and this event bumping into the party.
  void CheckPartyOnSquare();
  void CheckBumpIntoParty();

  const TLcfEventItem* MapEvent = nullptr;
  const TLcfEventPageItem* Page = nullptr;
  uint8_t Starting = 0;                          // 101
  int32_t OwnRoutePosition = 0;                  // 102
  uint8_t StartedByAction = 0;                   // 103
  std::unique_ptr<TLcfgRegularScripter> Scripter;  // 108

private:
  bool PageQualifies(const TLcfEventPageItem& page) const;
  // The highest page whose conditions hold, or nullptr.
  const TLcfEventPageItem* WinningPage() const;
  // Starts the event when a touch may start it.
  void StartByTouch();
  // The movement of a page with a movement type.
  void MoveByType(int32_t moveType);

  // A load is filling the fields.
  bool loading_ = false;
};

class TLcfgEvent : public TCatalogOf<TLcfgEventItem> {
public:
  explicit TLcfgEvent(TLcfgSaveData& save);

  // Raise "Event script referenced an event that does not exist.".
  TLcfgEventItem* GetItem(int32_t index) const;
  TLcfgEventItem* GetEvent(int32_t id) const;
  // SelectPage of every instance in catalog order.
  void RefreshPages();
  // Only while the party's map save count is the current map's: the saved states go into the
  // instances of the same ID (saved IDs without an instance are passed over); otherwise the saved
  // catalog is passed over. Either way the instances stay.
  void LoadFromStream(TStream& stream) override;

private:
  TLcfgSaveData& save_;
};

}  // namespace kestrel
