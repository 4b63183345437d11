/*
 * Gives PathLocks of equal path text one shared mutex, found through a registry of weak pointers
 * that does not itself keep the mutex alive.
 */
#include "core/path_lock.h"

#include <map>

namespace kv {

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<std::mutex>> registry;

}  // namespace

PathLock::PathLock(std::string path) : path_(std::move(path)) {
  {
    std::lock_guard<std::mutex> guard(registry_mutex);
    auto& slot = registry[path_];
    mutex_ = slot.lock();
    if (!mutex_) {
      mutex_ = std::make_shared<std::mutex>();
      slot = mutex_;
    }
  }
  mutex_->lock();
}

PathLock::~PathLock() {
  mutex_->unlock();
  std::lock_guard<std::mutex> guard(registry_mutex);
  // Released under the registry lock, so expired() tells whether another holder or waiter still
  // shares it.
  mutex_.reset();
  auto it = registry.find(path_);
  if (it != registry.end() && it->second.expired()) registry.erase(it);
}

}  // namespace kv
