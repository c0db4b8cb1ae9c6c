#pragma once
// A hero as the party inventory, the party walker and the save header read it. The live heroes
// implement it; the links find them by database hero id.
#include <cstdint>
#include <string>

namespace kestrel {

class TLcfItemItem;
class TLcfSystem;

// Equipment slots: weapon, shield (or second weapon), armour, helmet, accessory.
inline constexpr int32_t kEquipmentSlots = 5;

class IPartyHero {
public:
  virtual ~IPartyHero() = default;

  // The database hero id.
  virtual int32_t GetHeroId() const = 0;
  virtual std::string GetName() const = 0;
  virtual int32_t GetLevel() const = 0;
  // The effective agility.
  virtual int32_t GetAgility() const = 0;
  virtual int32_t GetHp() const = 0;
  virtual int32_t GetSp() const = 0;
  virtual int32_t GetMaxHp() const = 0;
  virtual int32_t GetMaxSp() const = 0;
  // The face picture (folder "FaceSet") and its cell, the hero's own or the database's.
  virtual std::string GetFaceName() const = 0;
  virtual int32_t GetFaceIndex() const = 0;
  // The map sprite (folder "CharSet"), its character and its transparency (0 or 3).
  virtual std::string GetCharSetName() const = 0;
  virtual int32_t GetCharSetIndex() const = 0;
  virtual int32_t GetCharSetTransparency() const = 0;
  // Item id of an equipment slot 0-4; 0 when empty or outside.
  virtual int32_t GetEquipment(int32_t slot) const = 0;
  // The class in force; 0 without one.
  virtual int32_t GetClassId() const = 0;
  virtual bool CanAct() const = 0;
};

// May a hero of this id and class use or equip the item: by the class when the database decides by
// class, else by the hero. The class list is read at position classId + 1.
bool HeroMayUseItem(const TLcfItemItem& item, const TLcfSystem& system, int32_t heroId, int32_t classId);

}  // namespace kestrel
