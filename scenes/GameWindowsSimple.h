#pragma once
// The small windows built on the window base: the party's gold, the one-line help text, and the
// item and skill lists of the menu and the battle.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/GameWindows.h"

namespace kestrel {

// The party's gold and the currency term, shown once the window has finished opening.
class TLcfGoldWindow : public TLcfWindow {
public:
  // gold answers the party's gold.
  TLcfGoldWindow(TSceneServices& services, std::function<int32_t()> gold);

  void Refresh() override;
  void Update() override;

private:
  std::function<int32_t()> gold_;
};

// One line of text; spaces of single-byte text are drawn as half-width gaps.
class TLcfHelpWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  // Redraws only when the text changes.
  void SetText(std::string_view text);
  void Refresh() override;
  void Hide() override;

  std::string Text;
};

class TLcfgSaveData;
class TLcfgPlayerItem;
class TLcfSkillItem;

// The party's items (the menu) or a hero's battle item list (the battle), two to a row, with the
// description of the item under the cursor in a help window above.
class TLcfItemWindow : public TLcfWindow {
public:
  TLcfItemWindow(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  // heroId 0 or less: the inventory.
  void Setup(int32_t heroId);
  // The item under the cursor; 0 past the list.
  int32_t CurrentItemId() const;
  // The item may be chosen: an item id above 0 with the cursor on a shown entry.
  bool CanSelect(int32_t itemId) const;

  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;
  void Draw() override;
  void Hide() override;

  TLcfHelpWindow Help;
  int32_t HeroId = 0;
  int32_t ShownCount = 0;

private:
  int32_t ItemIdAt(int32_t index) const;
  void UpdateHelp();

  TLcfgSaveData& save_;
};

// A hero's skills with their SP costs, two to a row; in the battle a skill-subset command shows
// only its own kind. The menu adds a line of the hero's state above, the battle an SP window.
class TLcfSkillWindow : public TLcfWindow {
public:
  TLcfSkillWindow(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  // commandId is the battle command chosen (only a skill-subset command matters).
  void Setup(int32_t heroId, int32_t commandId);
  // The skill shown at a position; nullptr outside the list.
  const TLcfSkillItem* SkillAt(int32_t index) const;
  const TLcfSkillItem* CurrentSkill() const { return SkillAt(Index); }
  // Moves the cursor to the shown skill of that id (the last one when it is there twice); nothing
  // when it is not shown.
  void SelectSkill(int32_t skillId);

  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;
  void Draw() override;
  void Hide() override;

  TLcfHelpWindow Help;
  TLcfWindow HeroWindow;
  std::vector<int32_t> SubsetList;
  bool Filtered = false;
  TLcfWindow SpWindow;
  int32_t HeroId = 0;

private:
  TLcfgPlayerItem& Hero() const;
  // The skill ids shown, in order.
  std::vector<int32_t> ShownSkills() const;
  void DrawHeroLine();
  void UpdateHelp();

  TLcfgSaveData& save_;
};

// Every space byte at a single-byte position becomes HalfSpace; double-byte characters are left
// whole, and a lead byte that ends the text counts as a single-byte character.
std::string HalfSpaced(std::string_view text, const CodePage& codePage);

}  // namespace kestrel
