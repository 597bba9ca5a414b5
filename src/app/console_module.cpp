#include "app/console_module.h"

#include <dlfcn.h>

#include <mutex>

#include "common/folders.h"

namespace app {

namespace {

constexpr const char* kModuleName = "classroom-console.so";
constexpr const char* kEntryName = "classroom_console_functions";

struct ConsoleModule {
  std::mutex mutex;
  bool tried = false;
  const console::ConsoleFunctions* functions = nullptr;
  std::string problem;
};

ConsoleModule& console_module() {
  static ConsoleModule module;
  return module;
}

// Loads the module and finds its entry; the module stays loaded for the process's life.
void load_module(ConsoleModule& module) {
  const std::string path = (common::executable_folder() / kModuleName).string();
  // Every symbol resolved now, so that a module that does not fit this executable fails here
  // rather than half way through the console's start.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    module.problem = error != nullptr ? error : path;
    return;
  }
  using Entry = const console::ConsoleFunctions* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, kEntryName));
  if (entry == nullptr) {
    module.problem = path + ": " + kEntryName + " missing";
    return;
  }
  module.functions = entry();
}

}  // namespace

const console::ConsoleFunctions* desktop_console() {
  ConsoleModule& module = console_module();
  std::lock_guard lock(module.mutex);
  if (!module.tried) {
    module.tried = true;
    load_module(module);
  }
  return module.functions;
}

std::string console_module_problem() {
  ConsoleModule& module = console_module();
  std::lock_guard lock(module.mutex);
  return module.problem;
}

void use_linked_console(const console::ConsoleFunctions& functions) {
  ConsoleModule& module = console_module();
  std::lock_guard lock(module.mutex);
  module.tried = true;
  module.functions = &functions;
  module.problem.clear();
}

}  // namespace app
