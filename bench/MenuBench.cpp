// The main menu.
//
// MainMenuFrame: one frame (Update and Draw) of the main menu with four members, their faces, the
// command list and the gold.
//
// PreviewStep: one step of the equipment preview as the list's cursor moves: the highlighted weapon
// tried on, the stats part's preview redrawn, and the worn ids written back.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Menu.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

void Pattern(TLumenSheet& sheet, int32_t width, int32_t height) {
  sheet.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 254);
  }
  for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 90);
  sheet.UpdatePalette();
}

// A save data in the menu with four heroes of faces and names, and weapons in the bag.
struct MenuBench {
  MenuBench() {
    TLcfDataBase& db = base.fake.DataBase;
    db.LcfSystem.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
    db.LcfSystem.MenuCommandCount = 8;
    TLcfVocabulary& terms = db.LcfVocabulary;
    const std::string word = "Command";
    for (std::string* term : {&terms.Term106, &terms.Term107, &terms.Term108, &terms.Term110, &terms.Term112,
                              &terms.Term118, &terms.Term119, &terms.Term120, &terms.Term121, &terms.Term122}) {
      *term = word;
    }
    terms.Term128 = std::string("L");
    terms.Term129 = std::string("HP");
    terms.Term130 = std::string("SP");
    for (int32_t id = 1; id <= 6; ++id) {
      TLcfItemItem& item = *db.LcfItem.AddNext();
      item.Name = "Blade " + std::to_string(id);
      item.Type = 1;
      item.AttackBonus = 5 * id;
      item.TwoHanded = id == 4 ? 1 : 0;
    }
    for (int32_t id = 1; id <= 4; ++id) {
      TLcfPlayerItem& hero = *db.LcfPlayer.AddNext();
      hero.Name = "Hero " + std::to_string(id);
      hero.Title = std::string("Title");
      InitStatCurves(hero.StatCurves);
    }
    save = std::make_unique<TLcfgSaveData>(base.fake.Services);
    save->Reset();
    save->LcfgSystem->SceneState = ssMenu;
    Pattern(save->LcfgSystem->SystemGraphic->SystemSheet, 160, 80);
    TLcfgPartyInfo& party = *save->LcfgPartyInfo;
    while (party.MemberCount > 0) party.RemoveMember(party.GetMemberId(0));
    for (int32_t id = 1; id <= 4; ++id) {
      party.AddMember(id);
      Pattern(*party.GetFaceSheet(id - 1), 48, 48);
      save->LcfgPlayer->GetHero(id)->Equipment = {1, 0, 0, 0, 0};
    }
    for (int32_t id = 1; id <= 6; ++id) party.AddItem(id, 3);
    party.Gold = 12345;
    services = std::make_unique<TSceneServices>(TSceneServices{base.fake.Services, *save->LcfgSystem, nullptr});
    services->SaveData = save.get();
    scene = std::make_unique<TLcfMenuScene>(*services);
    scene->Update();
  }

  test::TWindowServices base;
  std::unique_ptr<TLcfgSaveData> save;
  std::unique_ptr<TSceneServices> services;
  std::unique_ptr<TLcfMenuScene> scene;
};

void BM_MainMenuFrame(benchmark::State& state) {
  MenuBench bench;
  for (auto _ : state) {
    ++bench.save->LcfgSystem->FrameCount;
    bench.scene->Update();
    bench.scene->Draw();
    benchmark::DoNotOptimize(bench.base.fake.Draw.Board.GetBits());
  }
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_PreviewStep(benchmark::State& state) {
  MenuBench bench;
  TLcfEquipWindow& equip = bench.scene->EquipWindow;
  equip.Setup(1);
  TLcfgPlayerItem& hero = *bench.save->LcfgPlayer->GetHero(1);
  int32_t row = 0;
  for (auto _ : state) {
    row = (row + 1) % 6;
    TEquipPreview preview(hero);
    preview.Show(0, hero.GetEquipChoice(0, row));
    equip.Stats.DrawPreview();
    benchmark::DoNotOptimize(equip.Stats.FrameSheet.Pixels());
  }
}
BENCHMARK(BM_PreviewStep)->Unit(benchmark::kMicrosecond);

}  // namespace
