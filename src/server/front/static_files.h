#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wabah::server {

// The web client's files under one folder. A request target maps to a file only when it stays
// under that folder: ".." segments, NUL bytes, backslashes, bad percent escapes and links that
// point outside are refused.
class StaticFiles {
 public:
  // A missing folder is allowed: every request then finds nothing.
  explicit StaticFiles(const std::filesystem::path& root);

  const std::filesystem::path& Root() const { return root_; }

  // The file a request target (path and optional query) names, or none. A folder stands for
  // its index.html.
  std::optional<std::filesystem::path> Resolve(std::string_view target) const;

  // The gzip copy made beside `file` at build time (`file` plus ".gz"), when there is one.
  std::optional<std::filesystem::path> Precompressed(const std::filesystem::path& file) const;

  static std::string_view ContentType(const std::filesystem::path& file);
  // Whether the file's name carries a hash of its content (`wabah.1f2e3d4c.wasm`): such a file
  // never changes under its name, so browsers may keep it for good.
  static bool NameCarriesHash(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;  // canonical; empty when the folder does not exist
};

}  // namespace wabah::server
