#pragma once
// The menu's two hero screens: equipment, with the stats an item under the cursor would give, and
// the status screen.
#include <cstdint>
#include <memory>

#include "scenes/EquipPreview.h"
#include "scenes/GameWindows.h"
#include "scenes/GameWindowsSimple.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfgPlayerItem;
class TLcfEquipWindow;

// The slot words of a hero: weapon, shield (weapon again for a two-weapon hero), armour, helmet,
// accessory.
const std::string& EquipSlotWord(const TLcfDataBase& dataBase, const TLcfgPlayerItem& hero, int32_t slot);

// The hero's name and four stats, with the values the highlighted item gives beside them.
class TLcfEquipSubWindow1 : public TLcfWindow {
public:
  TLcfEquipSubWindow1(TSceneServices& services, TLcfEquipWindow& owner);

  using TLcfWindow::Setup;
  void Setup();
  void Refresh() override;
  // The current values against Before, in colour 2 above, 3 below, 0 equal.
  void DrawPreview();

  TEquipStats Before;

private:
  TLcfEquipWindow& owner_;
};

// The five slots and what they hold.
class TLcfEquipSubWindow2 : public TLcfWindow {
public:
  TLcfEquipSubWindow2(TSceneServices& services, TLcfEquipWindow& owner);

  using TLcfWindow::Setup;
  void Setup();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;

private:
  TLcfEquipWindow& owner_;
};

// The equipment screen: this window is the list of choices for the current slot.
class TLcfEquipWindow : public TLcfWindow {
public:
  // fade runs the scene's fades (a step above 0 fades in, below 0 fades out by its size).
  TLcfEquipWindow(TSceneServices& services, TLcfgSaveData& save, TLcfScene& scene);
  ~TLcfEquipWindow() override;

  using TLcfWindow::Setup;
  void Setup(int32_t heroId);
  // The list for the current slot, cursor and top row 0.
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;
  void Draw() override;
  // Also takes back a try-on.
  void Hide() override;

  TLcfgPlayerItem& Hero() const;
  // The choice under the list's cursor (0: take off).
  int32_t CurrentChoice() const;
  bool Previewing() const { return Preview != nullptr; }

  int32_t HeroId = 0;
  int32_t CurrentSlot = 0;
  // What the hero wore when the list was entered; written back on every way out.
  std::unique_ptr<TEquipPreview> Preview;
  int32_t LastPreviewRow = -1;
  TLcfHelpWindow Help;
  TLcfEquipSubWindow1 Stats;
  TLcfEquipSubWindow2 Slots;

private:
  bool Pressed(TInputButton button) const;
  bool Fixed() const;
  void RefreshAll();
  void UpdateHelp();
  void UpdateSlots();
  void UpdateList();
  void EndPreview();
  void ShowPreview();

  TLcfgSaveData& save_;
  TLcfScene& scene_;
};

class TLcfStatusViewWindow;

// HP, SP and experience.
class TLcfStatusViewHpWindow : public TLcfWindow {
public:
  TLcfStatusViewHpWindow(TSceneServices& services, TLcfStatusViewWindow& owner);
  using TLcfWindow::Setup;
  void Setup();

private:
  TLcfStatusViewWindow& owner_;
};

// Attack, defense, spirit and agility.
class TLcfStatusViewAbirityWindow : public TLcfWindow {
public:
  TLcfStatusViewAbirityWindow(TSceneServices& services, TLcfStatusViewWindow& owner);
  using TLcfWindow::Setup;
  void Setup();

private:
  TLcfStatusViewWindow& owner_;
};

// The five slots.
class TLcfStatusViewEquipWindow : public TLcfWindow {
public:
  TLcfStatusViewEquipWindow(TSceneServices& services, TLcfStatusViewWindow& owner);
  using TLcfWindow::Setup;
  void Setup();

private:
  TLcfStatusViewWindow& owner_;
};

// The status screen: face, row, name, class, title, condition and level, with three parts beside.
class TLcfStatusViewWindow : public TLcfWindow {
public:
  TLcfStatusViewWindow(TSceneServices& services, TLcfgSaveData& save, TLcfScene& scene);

  using TLcfWindow::Setup;
  void Setup(int32_t heroId);
  void Update() override;
  void Draw() override;
  void Hide() override;

  TLcfgPlayerItem& Hero() const;

  int32_t HeroId = 0;
  TLcfStatusViewHpWindow HpPart;
  TLcfStatusViewAbirityWindow AbilityPart;
  TLcfStatusViewEquipWindow EquipPart;

private:
  void DrawMain();

  TLcfgSaveData& save_;
  TLcfScene& scene_;
};

// The party member after (step 1) or before (step -1) the hero, cyclically; the hero itself when
// it is not a member.
int32_t NextMemberId(const TLcfgSaveData& save, int32_t heroId, int32_t step);

}  // namespace kestrel
