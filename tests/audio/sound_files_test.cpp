/*
 * Reads the WAV file behind each clip name of the default catalog and checks its header fields,
 * loudness and size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "audio/sound_catalog.h"

namespace wabah::audio {
namespace {

// Reads a little-endian number by starting at its last byte: 22 56 00 00 in hex gives 0x5622,
// which is 22050. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended over the
// higher bits. The caller must make sure that at + count stays within the text.
uint32_t Le(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A file that cannot be opened gives an empty string, which the size check reports.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The files the default catalog names are the ones tools/sounds/make_sounds writes: 16-bit mono
// PCM at 22050 Hz, one plain header, something audible in them, and small enough for a phone.
TEST(SoundFilesTest, EveryClipOfTheDefaultCatalogIsAnAudibleWavFileInDataSounds) {
  const SoundCatalog catalog;
  std::set<Clip> distinct;
  size_t total = 0;
  for (const SoundCatalog::Field& field : SoundCatalog::Fields()) {
    const Clip& clip = catalog.*field.member;
    SCOPED_TRACE(std::string(field.name) + " = " + clip);
    EXPECT_TRUE(distinct.insert(clip).second) << "each clip has its own sound";

    std::string bytes = ReadFile(std::string(WABAH_SOURCE_DIR) + "/data/sounds/" + clip + ".wav");
    // Fatal, because the fixed offsets below read up to byte 43.
    ASSERT_GE(bytes.size(), 44u) << "missing or truncated";
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(bytes, 16, 4), 16u);
    EXPECT_EQ(Le(bytes, 20, 2), 1u) << "PCM";
    EXPECT_EQ(Le(bytes, 22, 2), 1u) << "mono";
    EXPECT_EQ(Le(bytes, 24, 4), 22050u);
    EXPECT_EQ(Le(bytes, 28, 4), 22050u * 2);
    EXPECT_EQ(Le(bytes, 32, 2), 2u);
    EXPECT_EQ(Le(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    uint32_t dataBytes = Le(bytes, 40, 4);
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    EXPECT_GT(dataBytes, 0u);

    int loudest = 0;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
      // The 16-bit cast restores the sign: FF FF reads as 65535 and becomes -1. abs works on an
      // int, so -32768 gives 32768 without overflow.
      loudest = std::max(loudest, std::abs(static_cast<int16_t>(Le(bytes, at, 2))));
    }
    EXPECT_GT(loudest, 8000) << "audible";
    total += bytes.size();
  }
  for (const Clip* loop : {&catalog.mainMusic, &catalog.moveWait}) {
    // The limit is 44 header bytes plus 16 seconds of 22050 two-byte samples, 705,644 bytes.
    EXPECT_LE(ReadFile(std::string(WABAH_SOURCE_DIR) + "/data/sounds/" + *loop + ".wav").size(), 44u + 16 * 22050 * 2)
        << *loop << ": background loops last at most 16 s";
  }
  EXPECT_LT(total, 2'000'000u) << "the browser downloads every clip";
}

}  // namespace
}  // namespace wabah::audio
