#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {

// A data asset among the application's resources (sprites, clips, configuration objects).
class Asset : public Object {
 public:
  Asset() = default;
  explicit Asset(std::string name) : name_(std::move(name)) {}

  const std::string& name() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  friend class Resources;
  std::string name_;
};

// The application's resources: assets registered by the content code, found by type.
class Resources {
 public:
  Resources() = default;
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  // Registers an asset under a path ("cards/KingOfHearts"); returns it.
  template <class T>
  T& Add(std::string path, std::unique_ptr<T> asset) {
    T& added = *asset;
    entries_.push_back(Entry{std::move(path), std::move(asset)});
    return added;
  }

  // Every live asset of type T whose path starts with `pathPrefix` ("" for all), in
  // registration order.
  template <class T>
  std::vector<T*> LoadAll(std::string_view pathPrefix = "") const {
    std::vector<T*> found;
    for (const auto& entry : entries_) {
      if (!entry.asset->IsAlive() || !std::string_view(entry.path).starts_with(pathPrefix)) continue;
      if (auto* typed = dynamic_cast<T*>(entry.asset.get())) found.push_back(typed);
    }
    return found;
  }

  template <class T>
  T* Load(std::string_view path) const {
    for (const auto& entry : entries_) {
      if (entry.asset->IsAlive() && entry.path == path) {
        if (auto* typed = dynamic_cast<T*>(entry.asset.get())) return typed;
      }
    }
    return nullptr;
  }

  // The asset reads as absent at once; its memory lives as long as the resources.
  void Unload(Asset& asset);
  std::size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<Asset> asset;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
