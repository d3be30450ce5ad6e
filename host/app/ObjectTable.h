// Host objects handed to plug-ins as opaque pointers (handles, descriptors,
// references). Every pointer a plug-in passes back is looked up here first,
// so a stale or made-up pointer is refused instead of followed.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace plughost {

template <typename T>
class ObjectTable {
 public:
  // Takes ownership; the returned pointer identifies the object.
  T* add(std::unique_ptr<T> object) {
    T* p = object.get();
    objects_[p] = std::move(object);
    return p;
  }
  T* find(const void* p) const {
    auto it = objects_.find(const_cast<void*>(p));
    return it == objects_.end() ? nullptr : it->second.get();
  }
  std::unique_ptr<T> take(const void* p) {
    auto it = objects_.find(const_cast<void*>(p));
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> o = std::move(it->second);
    objects_.erase(it);
    return o;
  }
  bool remove(const void* p) { return objects_.erase(const_cast<void*>(p)) > 0; }
  size_t size() const { return objects_.size(); }
  std::vector<const void*> ids() const {
    std::vector<const void*> v;
    v.reserve(objects_.size());
    for (const auto& [p, o] : objects_) v.push_back(p);
    return v;
  }
  void clear() { objects_.clear(); }

 private:
  std::unordered_map<void*, std::unique_ptr<T>> objects_;
};

}  // namespace plughost
