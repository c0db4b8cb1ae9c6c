#pragma once
// A battle on fake services: a game folder for the pictures the test draws, a database to fill, the
// save data with recording links that find its live heroes, and the recording battle scene plugged
// in while the scene id is the battle's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/Bitmap.h"
#include "graphics/LumenPng.h"
#include "platform/Stream.h"
#include "sound/Cantor.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"
#include "tests/support/RecordingGameLinks.h"

namespace kestrel::test {

// Recording links that find the save data's own live heroes.
class BattleLinks : public TRecordingGameLinks {
public:
  IPartyHero* FindHero(int32_t heroId) override { return Save ? Save->FindHero(heroId) : nullptr; }
  TLcfgSaveData* Save = nullptr;
};

// Palette entry i of the test pictures: 565 red i for i below 32, so small indexes differ.
inline TPaletteEntry TestColor(int32_t i) {
  return TPaletteEntry{static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)};
}

// An 8-bit PNG whose pixel (x, y) is index(x, y), with the test palette.
inline std::vector<uint8_t> TestPicture(int32_t width, int32_t height,
                                        const std::function<uint8_t(int32_t, int32_t)>& index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  for (int32_t i = 0; i < 256; ++i) bitmap.Palette[static_cast<size_t>(i)] = TestColor(i);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = index(x, y);
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

// A drawn colour over another: channel = (S x (o + 1) + D x (256 - o)) shr 8 for each 5/6/5 channel.
inline uint16_t Blend(uint16_t source, uint16_t dest, int32_t opacity) {
  const auto channel = [&](int shift, int mask) {
    const int s = (source >> shift) & mask;
    const int d = (dest >> shift) & mask;
    return ((s * (opacity + 1) + d * (256 - opacity)) >> 8) << shift;
  };
  return static_cast<uint16_t>(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

class BattleFieldTest : public GameFolderTest {
protected:
  BattleFieldTest() {
    for (TCatalog* catalog : std::initializer_list<TCatalog*>{
             &db.LcfPlayer, &db.LcfMonster, &db.LcfMonGroup, &db.LcfStatus, &db.LcfSkill, &db.LcfItem,
             &db.LcfAnimation, &db.LcfAnimation2, &db.LcfAttrib}) {
      catalog->Clear();
    }
    // No starting party: each test forms its own.
    db.LcfSystem.PartyCount = 0;
    db.LcfSystem.Party.clear();
    TLcfStatusItem& death = *db.LcfStatus.AddNext();
    death.Name = "Death";
    death.Priority = 100;
    death.Restriction = 1;
    death.Field2 = 1;
  }
  ~BattleFieldTest() override { CantorSetCallLog(nullptr); }

  // The save data over the database as it stands, in battle, with an empty party.
  void Start() {
    save = std::make_unique<TLcfgSaveData>(fake.Services, &links);
    links.Save = save.get();
    save->LcfgSystem->SceneState = ssBattle;
    save->Hooks.BattleScene = &battle;
    troop = save->LcfgMonster.get();
    heroes = save->LcfgPlayer.get();
    party = save->LcfgPartyInfo.get();
    party->Initialize();
  }

  // A picture file of the game folder, such as "Monster/Slime.png".
  void Picture(const std::string& relative, int32_t width, int32_t height,
               const std::function<uint8_t(int32_t, int32_t)>& index) {
    game_.WriteFile(relative, TestPicture(width, height, index));
  }

  TLcfMonsterItem& Monster(const std::string& name, int32_t maxHp = 100, int32_t maxSp = 50) {
    TLcfMonsterItem& m = *db.LcfMonster.AddNext();
    m.Name = name;
    m.MaxHp = maxHp;
    m.MaxSp = maxSp;
    m.Actions.Clear();
    return m;
  }
  TLcfMonGroupItem& Group() { return *db.LcfMonGroup.AddNext(); }
  static TLcfMonGroupMonsterItem& Member(TLcfMonGroupItem& group, int32_t monsterId, int32_t x, int32_t y,
                                         bool hidden = false) {
    TLcfMonGroupMonsterItem& m = *group.Members.AddNext();
    m.MonsterID = monsterId;
    m.X = x;
    m.Y = y;
    m.Hidden = hidden ? 1 : 0;
    return m;
  }
  // A hero with max HP 100 + level and SP 50 at every level, agility 10.
  TLcfPlayerItem& Hero(const std::string& name) {
    TLcfPlayerItem& h = *db.LcfPlayer.AddNext();
    h.Name = name;
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      const size_t at = static_cast<size_t>(level - 1);
      h.StatCurves[0 * kMaxLevel + at] = 100;
      h.StatCurves[1 * kMaxLevel + at] = 50;
      h.StatCurves[5 * kMaxLevel + at] = 10;
    }
    return h;
  }
  // An animation of the given frames (one empty cell each), without a picture.
  TLcfAnimationItem& Animation(int32_t frames) {
    TLcfAnimationItem& a = *db.LcfAnimation.AddNext();
    a.Frames.Clear();
    for (int32_t i = 0; i < frames; ++i) a.Frames.AddNext();
    return a;
  }
  static TLcfAnimationTimingItem& Timing(TLcfAnimationItem& animation, int32_t frame) {
    TLcfAnimationTimingItem& t = *animation.Timings.AddNext();
    t.Frame = frame;
    return t;
  }
  // Party places of the given heroes.
  void Join(std::initializer_list<int32_t> heroIds) {
    for (int32_t id : heroIds) party->AddMember(id);
  }
  TLcfgPlayerItem& HeroAt(int32_t place) { return *heroes->Member(place); }

  // Sound calls logged from now on.
  void LogSounds() {
    CantorSetCallLog([this](const std::string& call) {
      if (call.rfind("CantorPlaySoundEx", 0) == 0) sounds.push_back(call);
    });
  }

  TFakeGameServices fake;
  TLcfDataBase& db = fake.DataBase;
  BattleLinks links;
  FakeBattleScene battle;
  std::unique_ptr<TLcfgSaveData> save;
  TLcfgMonster* troop = nullptr;
  TLcfgPlayer* heroes = nullptr;
  TLcfgPartyInfo* party = nullptr;
  std::vector<std::string> sounds;
};

}  // namespace kestrel::test
