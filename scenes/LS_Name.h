#pragma once
// Scene 4: a hero's name typed by picking characters from a table of 2 pages x 9 rows x 10 columns,
// beside the hero's face.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/SceneHooks.h"
#include "graphics/LumenSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/LS_Base.h"

namespace kestrel {

inline constexpr int32_t kNamePages = 2;
inline constexpr int32_t kNameRows = 9;
inline constexpr int32_t kNameColumns = 10;
// The two label cells of the last row.
inline constexpr int32_t kNamePageColumn = 6;
inline constexpr int32_t kNameDoneColumn = 8;
inline constexpr int32_t kNameLabelRow = 8;

// The entry of the character table; "" for the empty second cell of a label, and outside the table.
std::string_view NameTableEntry(int32_t page, int32_t row, int32_t column);

// The pieces of a name, each one byte, a double-byte character of the code page, or a "$" pair:
// the byte offset where each begins.
std::vector<size_t> NamePieces(std::string_view name, const CodePage& codePage);

// The name typed so far, one piece at x = 48 + 16 (k div 2) + 6 (k mod 2) for its first byte k.
class TLcfNameViewWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  void SetupView();
  void Refresh() override;
  // Stores the name, puts the cursor on the cell after it and redraws.
  void SetName(std::string_view name);

  std::string Name;
};

// One page of the table with a one-cell cursor (three cells wide on a label).
class TLcfNameInputWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  void SetupInput();
  void Refresh() override;
  void Update() override;
  // Shows the page.
  void SetPage(int32_t page);
  // Puts the cursor on a cell.
  void MoveTo(int32_t column, int32_t row);
  std::string_view Current() const { return NameTableEntry(Page, Row, Column); }

  int32_t Column = 0;
  int32_t Row = 0;
  int32_t Page = 0;
};

class TLcfNameScene : public TLcfScene, public INameScene {
public:
  // Plugs itself into the save data's hooks (when the services have one).
  explicit TLcfNameScene(TSceneServices& services);
  ~TLcfNameScene() override;

  void SetupName(const TNameSetup& setup) override;
  void Reset() override;
  void Update() override;
  void Draw() override;

  bool Started = false;
  TLcfWindow FaceWindow;
  TLcfNameViewWindow NameView;
  TLcfNameInputWindow NameInput;
  TLumenSheet FaceSheet;
  int32_t HeroId = 0;
  int32_t Page = 0;
  bool ShowCurrentName = false;

private:
  // A hero the database lacks raises before anything changes.
  void Start();
  void Finish();
  void Decide();
  void Erase();
  TLcfgSaveData& Save() const { return *services_.SaveData; }
};

}  // namespace kestrel
