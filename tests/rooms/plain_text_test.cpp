#include "rooms/plain_text.h"

#include <gtest/gtest.h>

namespace wabah::rooms {
namespace {

TEST(PlainTextTest, OtherPeersTextBecomesOneTrimmedLineWithinItsLimits) {
  struct Case {
    std::string in;
    TextLimit limit;
    std::string out;
  };
  const TextLimit roomy{100, 100};
  const std::vector<Case> cases{
      {"Sari", roomy, "Sari"},
      {"  Sari  ", roomy, "Sari"},
      {"Sari\nAyu\r\tDewi", roomy, "Sari Ayu  Dewi"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       roomy, "a b c"},                                // line and paragraph separators
      {"\x01Sa\x1Bri\x7F\xC2\x85x", roomy, "Sari x"},  // C0, DEL; NEL is a line break
      {"\xE2\x80\xAE"
       "Sari\xE2\x80\xAC",
       roomy, "Sari"},  // right-to-left override, pop
      {"\xE2\x81\xA6"
       "a\xE2\x81\xA9\xE2\x80\x8F\xEF\xBB\xBF",
       roomy, "a"},                                                     // isolate, mark, byte order mark
      {"<b>Sari</b>", roomy, "<b>Sari</b>"},                            // markup is shown as it is
      {"S\xFFri", roomy, "S\xEF\xBF\xBDri"},                            // not UTF-8
      {"\xC0\xAF", roomy, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", roomy, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", roomy, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
      {"Sekar Ayu", {5, 100}, "Sekar"},
      {"Sekar Ayu", {6, 100}, "Sekar"},  // no blank left at the end
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
       {10, 7},
       "\xE2\x82\xAC\xE2\x82\xAC"},  // never half a character
      {"Ana", {0, 0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.in, c.limit), c.out) << c.in;
}

}  // namespace
}  // namespace wabah::rooms
