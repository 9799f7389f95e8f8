#pragma once

#include <string>
#include <string_view>

#include "engine/Asset.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Runtime.h"

// Base of a data asset that exists once among the application's resources and is found on
// first use. T derives from ScriptableObjectSingleton<T> and names itself in T::kTypeName.
// The found asset is cached as a weak reference: once it is unloaded (or its runtime is gone)
// the next access searches again.
template <class T>
class ScriptableObjectSingleton : public engine::Asset {
 public:
  // The asset, or nullptr (with an error log) when none is registered.
  static T* Instance() {
    if (T* cached = instance.get()) return cached;
    if (!engine::Runtime::Exists()) {
      LogNotFound();
      return nullptr;
    }
    auto found = engine::Runtime::Current().resources().template LoadAll<T>("");
    if (found.empty()) {
      LogNotFound();
      return nullptr;
    }
    if (found.size() > 1) {
      engine::Log::Error("Multiple scriptable object singletons of " + std::string(T::kTypeName) + " was found." +
                         " Using first of them: " + found.front()->name());
    }
    instance = found.front();
    return found.front();
  }

 protected:
  explicit ScriptableObjectSingleton(std::string name) : engine::Asset(std::move(name)) {}

 private:
  static void LogNotFound() {
    engine::Log::Error("Scriptable object singleton of " + std::string(T::kTypeName) + " was not found in resources folder");
  }

  static inline engine::Ref<T> instance;
};
