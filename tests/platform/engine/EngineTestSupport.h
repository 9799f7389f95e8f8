#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"

namespace enginetest {

// Records every lifecycle callback of its object into a shared journal.
class Recorder : public engine::Component {
 public:
  explicit Recorder(std::vector<std::string>& journal, std::string tag = "r") : journal_(journal), tag_(std::move(tag)) {}

  std::string fieldSeenAtAwake;
  std::string field;

 protected:
  void Awake() override {
    fieldSeenAtAwake = field;
    Note("Awake");
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

 private:
  void Note(const char* what) { journal_.push_back(tag_ + "." + what); }
  std::vector<std::string>& journal_;
  std::string tag_;
};

// A runtime stepped by hand at 10 frames per second, and a journal that outlives it (the
// runtime's teardown still writes destruction callbacks into it).
struct EngineFixture {
  std::vector<std::string> journal;
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
};

}  // namespace enginetest
