/*
 * Reads the tutorial pages and help topics from JSON text into a HelpConfig, or refuses the text
 * with the reader's error. Parse walks the two top-level lists in turn, and each topic's own list
 * of pages inside the second. Every loop stops once the reader has failed, and the result is
 * decided at the end, so a partly filled config is never returned as a good one.
 */
#include "scenes/help_config.h"

namespace wabah::scenes {

ConfigResult<HelpConfig> HelpConfig::Parse(std::string_view text) {
  ConfigReader reader(std::string(kFileName), text);
  HelpConfig config;
  const auto& root = reader.Root();
  // Keys are compared only when the text itself could be read; otherwise the reader already holds
  // an error and root has nothing useful to check.
  if (reader.Ok()) reader.RejectUnknown(root, "", {"tutorial", "topics"});
  // Each entry of a list must be an object; returns it, or null after recording why not.
  auto entryAt = [&](const ConfigReader::Json& list, const std::string& entry,
                     size_t i) -> const ConfigReader::Json* {
    if (list[i].is_object()) return &list[i];
    reader.Fail(entry, "must be an object");
    return nullptr;
  };
  if (const auto* pages = reader.ReadArray(root, "", "tutorial")) {
    // BuildHelp shows page 0 at the start, so an empty list would leave the tutorial with its
    // buttons but no page.
    if (pages->empty()) reader.Fail("tutorial", "must hold at least one page");
    for (size_t i = 0; i < pages->size() && reader.Ok(); ++i) {
      const std::string entry = ConfigReader::EntryName("tutorial", i);
      const auto* item = entryAt(*pages, entry, i);
      if (!item) break;
      TutorialPage page;
      reader.RejectUnknown(*item, entry, {"title", "text", "picture"});
      reader.ReadText(*item, entry, "title", page.title);
      reader.ReadText(*item, entry, "text", page.text);
      reader.ReadText(*item, entry, "picture", page.picture);
      // The page is added even when one of its fields was refused; the loop condition then ends
      // the walk and the final check drops the whole config.
      config.tutorial.push_back(std::move(page));
    }
  }
  if (const auto* topics = reader.ReadArray(root, "", "topics")) {
    if (topics->empty()) reader.Fail("topics", "must hold at least one topic");
    for (size_t i = 0; i < topics->size() && reader.Ok(); ++i) {
      const std::string entry = ConfigReader::EntryName("topics", i);
      const auto* item = entryAt(*topics, entry, i);
      if (!item) break;
      Topic topic;
      reader.RejectUnknown(*item, entry, {"name", "tab", "tabSelected", "pages"});
      reader.ReadText(*item, entry, "name", topic.name);
      reader.ReadText(*item, entry, "tab", topic.tab);
      reader.ReadText(*item, entry, "tabSelected", topic.tabSelected);
      // The path grows with the nesting, from topic to "pages" to page index, so an error names
      // the exact entry, such as the second page of the first topic.
      const std::string pagesEntry = ConfigReader::EntryName(entry, "pages");
      if (const auto* pages = reader.ReadArray(*item, entry, "pages")) {
        // A caption per picture: a page without one would show the last topic's text.
        if (pages->empty()) reader.Fail(pagesEntry, "must hold at least one page");
        for (size_t p = 0; p < pages->size() && reader.Ok(); ++p) {
          const std::string pageEntry = ConfigReader::EntryName(pagesEntry, p);
          const auto* pageItem = entryAt(*pages, pageEntry, p);
          if (!pageItem) break;
          Page page;
          reader.RejectUnknown(*pageItem, pageEntry, {"picture", "caption"});
          reader.ReadText(*pageItem, pageEntry, "picture", page.picture);
          reader.ReadText(*pageItem, pageEntry, "caption", page.caption);
          topic.pages.push_back(std::move(page));
        }
      }
      config.topics.push_back(std::move(topic));
    }
  }
  // The single exit for failures from both lists, including those that only broke out of a loop.
  if (!reader.Ok()) return ConfigResult<HelpConfig>::Refused(reader.Error());
  return {std::move(config), {}};
}

ConfigResult<HelpConfig> HelpConfig::Embedded() { return ParseConfigText<HelpConfig>(EmbeddedConfigText(kFileName)); }

}  // namespace wabah::scenes
