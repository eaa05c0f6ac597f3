#pragma once
// A shared library opened the first time one of its functions is asked for,
// so that commands which never call it do not pay for mapping and relocating
// it at start-up.

#include <dlfcn.h>

#include <mutex>

#include "ns/Log.h"

namespace ns {

class LazyLibrary {
 public:
  // `failure` is logged, with the loader's reason as its one argument, when
  // the library cannot be opened.
  LazyLibrary(const char* soname, const char* failure) : soname_(soname), failure_(failure) {}

  // The library's own definition of `name`, or nullptr without the library.
  template <class F>
  F symbol(const char* name) {
    std::call_once(once_, [this] {
      handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
      if (!handle_) Log(failure_, ::dlerror());
    });
    return handle_ ? reinterpret_cast<F>(::dlsym(handle_, name)) : nullptr;
  }

 private:
  const char* soname_;
  const char* failure_;
  std::once_flag once_;
  void* handle_ = nullptr;
};

}  // namespace ns
