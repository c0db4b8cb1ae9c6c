/*
 * Maps the game-wide settings and the battle-test party to numbered chunks and adds the few rules
 * the tables cannot hold. Saving raises a counter that is itself one of the stored chunks, while
 * copying one settings record to another runs through a memory stream and bypasses that counter.
 * The party and menu lists are read through accessors that check the index against the stored
 * count, so the lists and their counts must be changed together.
 */
#include "database/LD_System.h"

namespace kestrel {

const TCatalogFields& TLcfTestPlayerItem::Fields() const {
  // By these defaults a new test member is hero 1 at level 1 with item ID 0 in all five slots.
  static const TCatalogFields fields{
      field::Int<&TLcfTestPlayerItem::HeroID>(1, 1),
      field::Int<&TLcfTestPlayerItem::Level>(2, 1),
      field::Int<&TLcfTestPlayerItem::WeaponID>(11, 0),
      field::Int<&TLcfTestPlayerItem::ShieldID>(12, 0),
      field::Int<&TLcfTestPlayerItem::ArmourID>(13, 0),
      field::Int<&TLcfTestPlayerItem::HelmetID>(14, 0),
      field::Int<&TLcfTestPlayerItem::AccessoryID>(15, 0),
  };
  return fields;
}

// Slot n reads the field of chunk 11 + n, so slot 3 gives the helmet of chunk 14.
int32_t TLcfTestPlayerItem::GetEquip(int32_t slot) const {
  switch (slot) {
    case 0: return WeaponID;
    case 1: return ShieldID;
    case 2: return ArmourID;
    case 3: return HelmetID;
    case 4: return AccessoryID;
    default: return 0;
  }
}

const TCatalogFields& TLcfSystem::Fields() const {
  using S = TLcfSystem;
  // The counts in chunks 21 and 26 belong to the lists in 22 and 27 and default to 1, which
  // matches the single entries set up by Initialize().
  static const TCatalogFields fields{
      field::Int<&S::Setting10>(10, 2000),
      field::String<&S::BoatSprite>(11),
      field::String<&S::ShipSprite>(12),
      field::String<&S::AirshipSprite>(13),
      field::Int<&S::BoatSpriteIndex>(14, 0),
      field::Int<&S::ShipSpriteIndex>(15, 0),
      field::Int<&S::AirshipSpriteIndex>(16, 0),
      field::String<&S::TitlePicture>(17),
      field::String<&S::GameOverPicture>(18),
      field::String<&S::SystemGraphic>(19),
      field::String<&S::System2Graphic>(20),
      field::Int<&S::PartyCount>(21, 1),
      field::Block<&S::Party, &S::PartyCount>(22),
      field::Int<&S::MenuCommandCount>(26, 1),
      field::Block<&S::MenuCommands, &S::MenuCommandCount>(27),
      field::Item<&S::TitleMusic>(31),
      field::Item<&S::BattleMusic>(32),
      field::Item<&S::VictoryMusic>(33),
      field::Item<&S::InnMusic>(34),
      field::Item<&S::BoatMusic>(35),
      field::Item<&S::ShipMusic>(36),
      field::Item<&S::AirshipMusic>(37),
      field::Item<&S::GameOverMusic>(38),
      field::Item<&S::CursorSound>(41),
      field::Item<&S::DecisionSound>(42),
      field::Item<&S::CancelSound>(43),
      field::Item<&S::BuzzerSound>(44),
      field::Item<&S::BattleStartSound>(45),
      field::Item<&S::EscapeSound>(46),
      field::Item<&S::EnemyAttackSound>(47),
      field::Item<&S::EnemyDamageSound>(48),
      field::Item<&S::AllyDamageSound>(49),
      field::Item<&S::EvasionSound>(50),
      field::Item<&S::EnemyDefeatSound>(51),
      field::Item<&S::ItemUseSound>(52),
      field::Fixed<&S::TeleportEraseTransition>(61),
      field::Fixed<&S::TeleportShowTransition>(62),
      field::Fixed<&S::BattleStartEraseTransition>(63),
      field::Fixed<&S::BattleStartShowTransition>(64),
      field::Fixed<&S::BattleEndEraseTransition>(65),
      field::Fixed<&S::BattleEndShowTransition>(66),
      field::Int<&S::WindowBackMode>(71, 0),
      field::Int<&S::FontKind>(72, 0),
      field::Int<&S::Setting81>(81, 1),
      field::Fixed<&S::Setting82>(82),
      field::String<&S::TestBackdrop>(84),
      field::Catalog<&S::TestParty>(85),
      field::Int<&S::SaveCount>(91, 0),
      field::Int<&S::Setting94>(94, 1),
      field::Int<&S::Setting95>(95, 0),
      field::Int<&S::Setting96>(96, 0),
      field::Int<&S::ItemsByClass>(97, 0),
      field::Int<&S::Setting98>(98, 0),
      field::Int<&S::ShowFrame>(99, 0),
      field::String<&S::FramePicture>(100),
      field::Byte<&S::MirrorAnimations>(101, 0),
  };
  return fields;
}

void TLcfSystem::Initialize() {
  TCatalogBaseItem::Initialize();
  // The arguments are the length and then the value: one slot holding hero 1. The next line makes
  // one slot holding command 0.
  Party.assign(1, 1);
  MenuCommands.assign(1, 0);
  // The table entry for chunk 82 names no default, so the starting value is set here.
  Setting82 = 1;
}

void TLcfSystem::SaveToStream(TStream& stream) const {
  // A stamp compared only for equality: past the largest value it wraps instead of overflowing.
  SaveCount = static_cast<int32_t>(static_cast<uint32_t>(SaveCount) + 1u);
  // The count is raised before this call, so chunk 91 holds the same number that stays in memory.
  TCatalogBaseItem::SaveToStream(stream);
}

void TLcfSystem::Assign(const TCatalogBaseItem& source) {
  // Without this check, the reset below would wipe the source before it could be written out.
  if (&source == this) return;
  if (dynamic_cast<const TLcfSystem*>(&source) == nullptr) {
    TCatalogBaseItem::Assign(source);
    return;
  }
  // A copy goes through the stored form without counting as a save of the source.
  Initialize();
  // The reset above matters because the writer can leave out a chunk whose value equals its
  // default; such a field would otherwise keep this record's old value.
  TMemoryStream buffer;
  // The qualified name calls the base writer directly instead of the override above. A source with
  // SaveCount 7 stays at 7, and the copy also gets 7.
  source.TCatalogBaseItem::SaveToStream(buffer);
  // Writing leaves the position at the end of the buffer, and the load has to begin at its start.
  buffer.SetPosition(0);
  LoadFromStream(buffer);
}

int32_t TLcfSystem::GetPartyMember(int32_t index) const { return EntryOr<uint16_t>(Party, PartyCount, index, 0); }

// A result of 0 is ambiguous, because 0 is also a command code that Initialize() stores. Compare
// the index with MenuCommandCount to tell an absent slot from a real one.
int32_t TLcfSystem::GetMenuCommand(int32_t index) const {
  return EntryOr<uint16_t>(MenuCommands, MenuCommandCount, index, 0);
}

}  // namespace kestrel
