#pragma once
// A scene over fake services: the window fixture's System picture and sounds, the save data on a
// database the test fills, and the scene services pointing at both.
#include <memory>

#include "gamestate/SaveData.h"
#include "tests/scenes/WindowFixture.h"

namespace kestrel::test {

class SceneTest : public WindowTest {
protected:
  ~SceneTest() override {
    scene_.reset();
    save_.reset();
  }

  // The save data, reset, in that scene state and code page.
  void MakeSave(uint8_t sceneState, int codePage = 1252) {
    fake_.GameCodePage = CodePage(codePage);
    save_ = std::make_unique<TLcfgSaveData>(fake_.Services);
    save_->Reset();
    save_->LcfgSystem->SceneState = sceneState;
    scene_ = std::make_unique<TSceneServices>(TSceneServices{fake_.Services, *save_->LcfgSystem, nullptr});
    scene_->SaveData = save_.get();
    calls_.clear();
  }
  // A frame of the scene with these presses (trigger and repeat) latched.
  template <class Scene>
  void Frame(Scene& scene, uint32_t pressed = 0) {
    Keys(pressed);
    scene.Update();
  }

  TLcfgSystem& State() { return *save_->LcfgSystem; }
  TLcfSystemGraphic& Graphic() { return *save_->LcfgSystem->SystemGraphic; }
  TSceneServices& Scene() { return *scene_; }

  std::unique_ptr<TLcfgSaveData> save_;
  std::unique_ptr<TSceneServices> scene_;
};

}  // namespace kestrel::test
