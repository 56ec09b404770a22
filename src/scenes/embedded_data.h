#pragma once

#include <optional>
#include <string_view>

namespace wabah::scenes {

// The text of data/<name> (for example "menu_scene.json") as it was at build time; every
// data/*.json is compiled in, so both builds read their configuration without a file system.
std::optional<std::string_view> EmbeddedDataFile(std::string_view name);

}  // namespace wabah::scenes
