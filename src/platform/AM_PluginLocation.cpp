#include "AM_PluginLocation.h"

#include <dlfcn.h>

#include <system_error>

#include "AM_ServiceSlot.h"

namespace AM_Platform {

namespace fs = std::filesystem;

std::optional<fs::path> PluginLocation::moduleFolder() {
  const auto file = moduleFile();
  if (!file || file->empty()) return std::nullopt;
  std::error_code ec;
  fs::path absolute = fs::absolute(*file, ec);
  if (ec) return std::nullopt;
  fs::path folder = absolute.lexically_normal().parent_path();
  if (folder.empty()) return std::nullopt;
  // A trailing separator, so that callers can append a file name directly.
  folder /= "";
  return folder;
}

namespace {
// Any address inside this object will do; a function of our own is the usual choice.
void locationAnchor() {}
}  // namespace

std::optional<fs::path> DlPluginLocation::moduleFile() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&locationAnchor), &info) == 0 || !info.dli_fname ||
      !*info.dli_fname)
    return std::nullopt;
  return fs::path(info.dli_fname);
}

namespace {
DlPluginLocation gDl;
ServiceSlot<PluginLocation, &gDl> gPluginLocation;
}  // namespace

PluginLocation& pluginLocation() { return gPluginLocation.get(); }

void installPluginLocation(PluginLocation* provider) { gPluginLocation.install(provider); }

std::optional<fs::path> processExecutableFile() {
  std::error_code ec;
  fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec || executable.empty()) return std::nullopt;
  return executable;
}

}  // namespace AM_Platform
