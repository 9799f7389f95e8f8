#pragma once

#include <gtest/gtest.h>

#include "engine/Drivers.h"
#include "engine/Runtime.h"

// A running engine whose frames the test steps by hand; main-thread work runs in its drains.
class EngineFrames : public testing::Test {
 protected:
  // Steps frames until `done` holds; false if it still does not after `maxFrames`.
  template <class Predicate>
  bool StepUntil(Predicate done, long maxFrames = 10'000'000) {
    for (long frame = 0; frame < maxFrames; ++frame) {
      if (done()) return true;
      driver.Step();
    }
    return done();
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
};
