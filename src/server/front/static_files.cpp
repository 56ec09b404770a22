/*
 * Maps request targets to files below one canonical root and tells how a found file can be served.
 * Resolve cuts off the query, decodes the rest, rebuilds the path segment by segment and then
 * checks where the result really lies on disk. Precompressed repeats that last check for the gzip
 * copy of a file. The constructor sets the root once, and an empty root makes both lookups find
 * nothing. The content type and hash tests look at the name alone.
 */
#include "server/front/static_files.h"

#include <array>
#include <system_error>
#include <utility>

namespace wabah::server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each escape once: "%41" gives 4 * 16 + 1 = 65, an "A", while "%2541" gives "%41" and
// stops there. A "+" stays a plus. None when an escape is cut short or has a digit that is not
// hexadecimal.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

bool IsUnder(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root) {
  std::error_code error;
  // IsUnder compares against resolved paths, so the root has to be resolved too; a root reached
  // through a link would otherwise match none of its own files.
  if (std::filesystem::is_directory(root, error)) root_ = std::filesystem::canonical(root, error);
  if (error) root_.clear();
}

std::optional<std::filesystem::path> StaticFiles::Resolve(std::string_view target) const {
  if (root_.empty()) return std::nullopt;
  // The cut comes before decoding, so an escaped "%3F" stays part of the file name instead of
  // starting a query.
  if (const auto query = target.find_first_of("?#"); query != std::string_view::npos) {
    target = target.substr(0, query);
  }
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto decoded = PercentDecode(target);
  if (!decoded) return std::nullopt;
  if (decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) {
    return std::nullopt;
  }

  std::filesystem::path relative;
  size_t start = 1;
  // Splitting the decoded text means "%2e%2e" is seen as ".." and "%2F" separates segments like a
  // plain slash. Empty and "." segments are dropped: "/a//./b" becomes a/b, and "/" leaves the
  // path empty, which names the root folder itself.
  while (start <= decoded->size()) {
    size_t end = decoded->find('/', start);
    if (end == std::string::npos) end = decoded->size();
    const std::string_view segment(decoded->data() + start, end - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") relative /= std::string(segment);
    start = end + 1;
  }

  std::error_code error;
  auto file = root_ / relative;
  if (std::filesystem::is_directory(file, error)) file /= "index.html";
  // Resolving links as well keeps a link inside the folder from reaching files outside it.
  auto resolved = std::filesystem::canonical(file, error);
  // canonical also fails for a file that does not exist, so a missing file ends here as well.
  if (error || !IsUnder(resolved, root_)) return std::nullopt;
  if (!std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
  return resolved;
}

std::optional<std::filesystem::path> StaticFiles::Precompressed(const std::filesystem::path& file) const {
  if (root_.empty()) return std::nullopt;
  std::error_code error;
  auto candidate = file;
  // += extends the file name itself, app.js to app.js.gz, where /= would look for a child of the
  // file.
  candidate += ".gz";
  auto resolved = std::filesystem::canonical(candidate, error);
  if (error || !IsUnder(resolved, root_) || !std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
  return resolved;
}

bool StaticFiles::NameCarriesHash(const std::filesystem::path& file) {
  // The part between the last two dots of the name: at least eight hexadecimal digits.
  const std::string stem = file.stem().string();
  const auto dot = stem.rfind('.');
  // For wabah.1f2e3d4c.wasm the stem is wabah.1f2e3d4c: 14 characters with the dot at 5, which
  // leaves 14 - 5 - 1 = 8 digits, just enough. A name like app.js has no dot left in its stem.
  if (dot == std::string::npos || stem.size() - dot - 1 < 8) return false;
  for (size_t i = dot + 1; i < stem.size(); ++i) {
    if (HexValue(stem[i]) < 0) return false;
  }
  return true;
}

std::string_view StaticFiles::ContentType(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const std::string extension = file.extension().string();
  for (const auto& [suffix, type] : kTypes) {
    if (extension.size() == suffix.size()) {
      bool same = true;
      for (size_t i = 0; i < suffix.size() && same; ++i) {
        const char c = extension[i];
        // Only ASCII capitals are folded, independent of the locale, so .PNG finds the .png entry;
        // the suffixes in the table must therefore be lower case.
        same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == suffix[i];
      }
      if (same) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace wabah::server
