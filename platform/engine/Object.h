#pragma once

#include <memory>
#include <string>

namespace engine {

// Shared liveness flag of one engine object; weak handles (Ref) read it.
struct LifeToken {
  bool alive = true;
};

// Root of every engine object (scene objects, components, assets). An object is alive from
// construction until it is destroyed; once destroyed, every Ref to it reads as absent, while
// its memory stays valid until the end of the frame.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const std::string& name() const = 0;
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

 protected:
  void MarkDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<LifeToken> life_;
};

}  // namespace engine
