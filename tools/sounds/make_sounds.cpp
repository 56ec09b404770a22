// Writes every sound of the game as a 16-bit mono WAV file at 22050 Hz into one folder
// (data/sounds/ of the repository). Everything is synthesised here from sine partials, filtered
// noise and envelopes, with a fixed noise seed, so a run always writes the same bytes.
//
//   wabah-make-sounds [output-folder]      (default: data/sounds)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

using Sound = std::vector<float>;

size_t SamplesFor(double seconds) { return static_cast<size_t>(std::lround(seconds * kSampleRate)); }

// A sound of `seconds` whose sample at time t is voice(t).
Sound Render(double seconds, const std::function<double(double)>& voice) {
  Sound sound(SamplesFor(seconds));
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<float>(voice(static_cast<double>(i) / kSampleRate));
  return sound;
}

// Deterministic white noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double operator()() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483647.5 - 1.0;
  }

 private:
  uint32_t state_;
};

class OnePoleLowpass {
 public:
  explicit OnePoleLowpass(double cutoff) : a_(1 - std::exp(-kTwoPi * cutoff / kSampleRate)) {}
  double operator()(double x) { return z_ += a_ * (x - z_); }

 private:
  double a_;
  double z_ = 0;
};

// Band-pass with 0 dB at its centre, whose centre may move every sample (for sweeps).
class Bandpass {
 public:
  explicit Bandpass(double q) : q_(q) {}
  double operator()(double x, double centre) {
    double w = kTwoPi * std::min(centre, 0.45 * kSampleRate) / kSampleRate;
    double alpha = std::sin(w) / (2 * q_);
    double a0 = 1 + alpha;
    double b0 = alpha / a0, b2 = -alpha / a0;
    double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    double y = b0 * x + b2 * x2_ - a1 * y1_ - a2 * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double q_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double Attack(double t, double time) { return t >= time ? 1 : t / time; }
double Decay(double t, double tau) { return std::exp(-t / tau); }
// Rises over `attack`, holds, and falls over `release` to reach zero at `length`.
double Gate(double t, double attack, double release, double length) {
  return Attack(t, attack) * std::clamp((length - t) / release, 0.0, 1.0);
}

// Mixes `sound` into `into` from time `at`; a looping track wraps what runs past its end to its
// start, so the loop point has no seam.
void Mix(Sound& into, const Sound& sound, double at, double gain, bool wrap = false) {
  size_t start = SamplesFor(at);
  for (size_t i = 0; i < sound.size(); ++i) {
    size_t j = start + i;
    if (j >= into.size()) {
      if (!wrap) break;
      j %= into.size();
    }
    into[j] += static_cast<float>(sound[i] * gain);
  }
}

void Normalise(Sound& sound, double peak) {
  float loudest = 0;
  for (float s : sound) loudest = std::max(loudest, std::fabs(s));
  if (loudest == 0) return;
  for (float& s : sound) s = static_cast<float>(s * peak / loudest);
}

// A short fade at the end, so a one-shot never stops on a click.
void FadeOut(Sound& sound, double seconds = 0.02) {
  size_t n = std::min(sound.size(), SamplesFor(seconds));
  for (size_t i = 0; i < n; ++i) sound[sound.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// ---- Voices ----------------------------------------------------------------------------------

struct Partial {
  double ratio;
  double amplitude;
  double decayScale;  // the partial's decay time as a share of the voice's
};

// A struck metal bar (saron, peking, gender): inharmonic partials of a free bar, high ones dying
// first, played by two instruments tuned a few hertz apart so that the pair beats ("ombak").
Sound Bar(double freq, double seconds, double tau, double brightness, double beat = 2.5, uint32_t seed = 7) {
  const Partial partials[] = {{1, 1, 1}, {2.76, 0.45 * brightness, 0.35}, {5.40, 0.2 * brightness, 0.15},
                              {8.93, 0.08 * brightness, 0.08}};
  Noise noise(seed);
  Bandpass strike(2);
  return Render(seconds, [&](double t) {
    double v = 0;
    for (const Partial& p : partials) {
      double env = p.amplitude * Decay(t, tau * p.decayScale);
      v += env * 0.5 * (std::sin(kTwoPi * freq * p.ratio * t) + std::sin(kTwoPi * (freq + beat) * p.ratio * t));
    }
    double mallet = t < 0.006 ? strike(noise(), freq * 4) * 0.3 * brightness * (1 - t / 0.006) : 0;
    return (v + mallet) * Attack(t, 0.002);
  });
}

// A hanging gong: a strong fundamental that swells just after the stroke and beats slowly against
// its twin, with a few partials above it so that small speakers still hear its pitch.
Sound Gong(double freq, double seconds, double tau, uint32_t seed = 11) {
  const Partial partials[] = {{1, 1, 1}, {2.0, 0.5, 0.7}, {2.92, 0.3, 0.45}, {4.18, 0.16, 0.3}, {5.6, 0.08, 0.2}};
  Noise noise(seed);
  OnePoleLowpass thump(300);
  return Render(seconds, [&](double t) {
    double v = 0;
    for (const Partial& p : partials) {
      double f = freq * p.ratio;
      double env = p.amplitude * Decay(t, tau * p.decayScale);
      v += env * (0.6 * std::sin(kTwoPi * f * t) + 0.4 * std::sin(kTwoPi * (f + 1.3) * t));
    }
    double swell = 0.75 + 0.25 * Attack(t, 0.25);
    double mallet = t < 0.04 ? thump(noise()) * (1 - t / 0.04) : 0;
    return (v * swell + mallet) * Attack(t, 0.012);
  });
}

// A hollow wooden knock: a few quickly dying partials and a click of noise.
Sound Wood(double freq, double tau, uint32_t seed = 3) {
  const Partial partials[] = {{1, 1, 1}, {2.57, 0.5, 0.6}, {4.1, 0.25, 0.4}};
  Noise noise(seed);
  Bandpass click(1.5);
  return Render(tau * 7, [&](double t) {
    double v = 0;
    for (const Partial& p : partials) v += p.amplitude * Decay(t, tau * p.decayScale) * std::sin(kTwoPi * freq * p.ratio * t);
    double tick = t < 0.005 ? click(noise(), 3000) * 0.8 * (1 - t / 0.005) : 0;
    return v + tick;
  });
}

// A hand drum: the skin's pitch drops quickly after the stroke, under a puff of low noise. The
// skin's higher modes and the slap of the hand carry the drum on small speakers, which barely
// reproduce its fundamental.
Sound Drum(double fromHz, double toHz, double tau, uint32_t seed = 5) {
  Noise noise(seed);
  OnePoleLowpass body(500);
  Bandpass slap(1.5);
  double phase = 0;
  return Render(tau * 5, [&](double t) {
    double f = toHz + (fromHz - toHz) * Decay(t, 0.04);
    phase += kTwoPi * f / kSampleRate;
    double skin = std::sin(phase) * Decay(t, tau) + 0.5 * std::sin(1.59 * phase) * Decay(t, tau * 0.5) +
                  0.3 * std::sin(2.14 * phase) * Decay(t, tau * 0.35);
    double puff = body(noise()) * Decay(t, 0.02) * 0.8;
    double hand = slap(noise(), 1200) * Decay(t, 0.006) * 0.6;
    return (skin + puff + hand) * Attack(t, 0.002);
  });
}

// A brass note: harmonics falling off as 1/n that open up one after another in the attack, with
// a vibrato that sets in once the note is held.
Sound Brass(double freq, double seconds, double brightness = 1) {
  return Render(seconds, [&](double t) {
    double vibrato = 1 + 0.004 * std::sin(kTwoPi * 5.5 * t) * Attack(std::max(0.0, t - 0.15), 0.2);
    double v = 0;
    for (int n = 1; n <= 10; ++n) {
      double open = Attack(t, 0.015 + 0.008 * n);
      v += std::pow(brightness, n - 1) / n * open * std::sin(kTwoPi * freq * n * vibrato * t);
    }
    return v * Gate(t, 0.02, 0.08, seconds);
  });
}

// A soft, hollow tone (odd harmonics only) for slow melodies.
Sound Soft(double freq, double seconds) {
  return Render(seconds, [&](double t) {
    double vibrato = 1 + 0.003 * std::sin(kTwoPi * 4.5 * t);
    double v = 0;
    for (int n : {1, 3, 5, 7}) v += std::sin(kTwoPi * freq * n * vibrato * t) / (n * n);
    return v * Gate(t, 0.05, 0.25, seconds) * (0.7 + 0.3 * Decay(t, 0.6));
  });
}

// Noise through a band-pass whose centre glides from `fromHz` to `toHz`: a card sliding.
Sound Swish(double seconds, double fromHz, double toHz, uint32_t seed) {
  Noise noise(seed);
  Bandpass band(1.2);
  return Render(seconds, [&](double t) {
    double x = t / seconds;
    double centre = fromHz * std::pow(toHz / fromHz, x);
    double env = std::sin(kPi * std::pow(x, 0.6));
    return band(noise(), centre) * env * env;
  });
}

// ---- The clips -------------------------------------------------------------------------------

// Slendro: five nearly equal steps to the octave. Degrees are named 1 2 3 5 6 as gamelan players
// write them.
double Slendro(char degree, int octave = 0) {
  static const double cents[] = {0, 231, 474, 717, 955};
  const char* names = "12356";
  int index = static_cast<int>(std::strchr(names, degree) - names);
  return 262.0 * std::pow(2.0, (cents[index] + 1200.0 * octave) / 1200.0);
}

double Note(const char* name) {
  // Equal-tempered notes for the fanfare and the defeat phrase: "A4", "C#5".
  static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  int step = steps[name[0] - 'A'];
  int i = 1;
  if (name[i] == '#') ++step, ++i;
  if (name[i] == 'b') --step, ++i;
  int octave = name[i] - '0';
  int midi = 12 * (octave + 1) + step;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Sound StackCube() {
  Sound s(SamplesFor(0.15));
  Mix(s, Wood(1150, 0.018, 21), 0, 1);
  // The cube settles with a second, lighter tick.
  Mix(s, Wood(1400, 0.012, 22), 0.045, 0.35);
  return s;
}

Sound BuildingHospital() {
  Sound s(SamplesFor(1.0));
  for (int i = 0; i < 3; ++i) {
    Mix(s, Wood(430, 0.03, 30 + i), 0.16 * i, 0.8);
    Mix(s, Drum(190, 115, 0.05, 40 + i), 0.16 * i, 0.5);
  }
  // Done: a bright bell.
  Mix(s, Bar(1318.5, 0.5, 0.3, 1.2, 3, 50), 0.5, 0.7);
  Mix(s, Bar(1975.5, 0.5, 0.25, 1.0, 4, 51), 0.5, 0.4);
  return s;
}

Sound MoveByBoat() {
  const double length = 1.6;
  Sound s(SamplesFor(length));
  // Waves: low rumbling noise that swells twice, with fizz on top.
  Noise noise(60);
  OnePoleLowpass low(380);
  Bandpass fizz(0.8);
  Mix(s, Render(length, [&](double t) {
        double swell = 0.5 - 0.5 * std::cos(kTwoPi * t / (length / 2));
        return (low(noise()) * 2.2 + fizz(noise(), 2600) * 0.25) * swell * Gate(t, 0.05, 0.2, length);
      }),
      0, 0.8);
  // The ship's horn: a low open fifth.
  Mix(s, Brass(98, 0.9, 0.75), 0.1, 0.6);
  Mix(s, Brass(147, 0.9, 0.7), 0.1, 0.4);
  return s;
}

Sound MoveByTrain() {
  const double length = 1.6;
  Sound s(SamplesFor(length));
  // Steam chuffs, strong and weak in turn, speeding up a little.
  Noise noise(70);
  double t = 0, gap = 0.2;
  for (int i = 0; t < length - 0.1; ++i) {
    OnePoleLowpass lp(1300);
    Sound chuff = Render(0.12, [&](double u) { return lp(noise()) * Attack(u, 0.004) * Decay(u, 0.035); });
    Mix(s, chuff, t, i % 2 == 0 ? 1.0 : 0.55);
    t += gap;
    gap = std::max(0.14, gap * 0.95);
  }
  // The whistle: two pipes a third apart, breathy, bending up to pitch.
  Noise breath(71);
  Bandpass air(3);
  Sound whistle = Render(0.7, [&](double u) {
    double bend = 1 - 0.03 * Decay(u, 0.05);
    double pipes = std::sin(kTwoPi * 740 * bend * u) + 0.8 * std::sin(kTwoPi * 932 * bend * u);
    return (pipes + air(breath(), 840) * 1.5) * Gate(u, 0.04, 0.15, 0.7);
  });
  Mix(s, whistle, 0.0, 0.35);
  return s;
}

Sound RisingOutbreak() {
  const double length = 0.8;
  Sound s(SamplesFor(length));
  // A tense glide upwards with a fast tremolo, over a low hit.
  double phase = 0;
  Mix(s, Render(length, [&](double t) {
        double f = 196 * std::pow(2.0, std::min(t / 0.6, 1.0));
        phase += kTwoPi * f / kSampleRate;
        double v = 0;
        for (int n = 1; n <= 5; ++n) v += std::sin(n * phase) / n;
        double tremolo = 0.6 + 0.4 * std::sin(kTwoPi * 12 * t);
        return v * tremolo * Gate(t, 0.03, 0.2, length) * (0.5 + 0.5 * Attack(t, 0.6));
      }),
      0, 0.6);
  Mix(s, Drum(150, 70, 0.15, 80), 0, 0.9);
  return s;
}

Sound Research() {
  Sound s(SamplesFor(1.1));
  // A rising chime over the slendro degrees, ringing on.
  const char degrees[] = {'1', '2', '3', '5', '6'};
  for (int i = 0; i < 5; ++i) Mix(s, Bar(Slendro(degrees[i], 2), 1.1 - 0.1 * i, 0.45, 1.1, 3, 90 + i), 0.1 * i, 0.5);
  Mix(s, Bar(Slendro('1', 3), 0.6, 0.35, 0.8, 4, 99), 0.5, 0.35);
  return s;
}

Sound DrawCard() {
  Sound s(SamplesFor(0.35));
  Mix(s, Swish(0.3, 1200, 4500, 100), 0, 1);
  return s;
}

Sound DiscardCard() {
  Sound s(SamplesFor(0.35));
  Mix(s, Swish(0.28, 4200, 900, 110), 0, 1);
  // The card lands on the pile.
  Mix(s, Wood(330, 0.012, 111), 0.25, 0.3);
  return s;
}

Sound ShuffleCard() {
  const double length = 0.8;
  Sound s(SamplesFor(length));
  // A riffle: dozens of card edges flicking past each other, fast in the middle.
  Noise noise(120);
  const int flicks = 46;
  for (int i = 0; i < flicks; ++i) {
    double x = static_cast<double>(i) / flicks;
    double at = 0.05 + 0.55 * (x + 0.05 * std::sin(kTwoPi * x));
    Bandpass edge(2);
    double centre = 2500 + 1500 * noise();
    Sound flick = Render(0.012, [&](double u) { return edge(noise(), centre) * Decay(u, 0.0025); });
    Mix(s, flick, at, 0.6 + 0.3 * noise());
  }
  // The halves are squared up with a soft knock.
  Mix(s, Wood(260, 0.02, 121), 0.66, 0.5);
  return s;
}

Sound EndTurn() {
  Sound s(SamplesFor(0.7));
  // Two low strokes of a hand drum: "dhung ... dhung".
  Mix(s, Drum(190, 96, 0.16, 130), 0, 1);
  Mix(s, Drum(165, 84, 0.2, 131), 0.22, 0.85);
  return s;
}

Sound Opening() {
  Sound s(SamplesFor(3.0));
  Mix(s, Gong(92, 3.0, 1.6, 140), 0, 1);
  Mix(s, Gong(Slendro('6', -1), 3.0, 0.9, 141), 0.02, 0.35);
  return s;
}

Sound WinningMusic() {
  Sound s(SamplesFor(3.2));
  // A brass call rising through the major chord, held on a full chord over a gong.
  struct Call {
    const char* note;
    double at, length;
  };
  const Call calls[] = {{"G4", 0.0, 0.15}, {"C5", 0.17, 0.15}, {"E5", 0.34, 0.15}, {"G5", 0.51, 0.38},
                        {"E5", 0.92, 0.14}, {"G5", 1.08, 0.14}, {"C6", 1.25, 1.5}};
  for (const Call& c : calls) Mix(s, Brass(Note(c.note), c.length, 0.8), c.at, 0.5);
  for (const char* chord : {"C4", "E4", "G4", "C5"}) Mix(s, Brass(Note(chord), 1.5, 0.7), 1.25, 0.22);
  Mix(s, Gong(92, 1.95, 1.2, 150), 1.25, 0.8);
  Mix(s, Bar(Note("C6"), 1.9, 0.5, 1.0, 3, 151), 1.25, 0.3);
  return s;
}

Sound LoseMusic() {
  Sound s(SamplesFor(3.2));
  // Down through A minor, slowing, to a low A over a dull gong.
  struct Step {
    const char* note;
    double at, length;
  };
  const Step steps[] = {{"E5", 0.0, 0.42}, {"D5", 0.4, 0.42}, {"C5", 0.8, 0.48}, {"B4", 1.25, 0.55}, {"A4", 1.8, 1.4}};
  for (const Step& st : steps) Mix(s, Soft(Note(st.note), st.length), st.at, 0.6);
  Mix(s, Soft(Note("A3"), 1.4), 1.8, 0.35);
  Mix(s, Soft(Note("C4"), 1.4), 1.8, 0.25);
  Mix(s, Gong(Note("A2"), 1.4, 0.8, 160), 1.8, 0.6);
  return s;
}

// A gamelan loop: the core melody (balungan) on saron and demung, the peking doubling it at twice
// the speed an octave up, kenong, kempul and kethuk marking the phrase, the gong closing each
// cycle, and a light hand drum.
Sound MainMusic() {
  const double beat = 0.5;
  const char* balungan = "35323532565321262126212635616532";
  const int beats = static_cast<int>(std::strlen(balungan));
  const double cycle = beat * beats;
  Sound s(SamplesFor(cycle));
  for (int i = 0; i < beats; ++i) {
    char d = balungan[i];
    double at = beat * i;
    Mix(s, Bar(Slendro(d), 1.2, 0.55, 1.0, 2.5, 200 + i), at, 0.5, true);
    Mix(s, Bar(Slendro(d, -1), 1.5, 0.8, 0.7, 1.8, 300 + i), at, 0.35, true);
    // Peking: each note twice, the first anticipating the beat.
    Mix(s, Bar(Slendro(d, 1), 0.5, 0.22, 1.1, 3.5, 400 + i), std::fmod(at - beat / 2 + cycle, cycle), 0.18, true);
    Mix(s, Bar(Slendro(d, 1), 0.5, 0.22, 1.1, 3.5, 500 + i), at, 0.2, true);
    int inCycle = i % 16;
    if (inCycle % 4 == 3) Mix(s, Gong(Slendro(d), 1.6, 0.9, 600 + i), at, 0.28, true);
    if (inCycle == 5 || inCycle == 9 || inCycle == 13) Mix(s, Gong(Slendro(d, -1), 2.0, 1.1, 700 + i), at, 0.3, true);
    if (inCycle % 2 == 0) Mix(s, Gong(Slendro('2'), 0.3, 0.05, 800 + i), at, 0.12, true);
    if (inCycle == 15) Mix(s, Gong(92, 4.0, 2.0, 900 + i), at, 0.9, true);
    if (i % 4 == 1) Mix(s, Wood(700, 0.015, 1000 + i), at + beat / 2, 0.15, true);
    if (i % 4 == 3) Mix(s, Drum(120, 80, 0.12, 1100 + i), at, 0.3, true);
  }
  return s;
}

// The calm loop of one's own turn: half as many notes on a soft gender, each echoed quietly an
// octave up, one kenong and a soft gong.
Sound MoveWait() {
  const double beat = 0.7;
  const char* balungan = ".6.5.3.5.2.3.2.1";
  const int beats = static_cast<int>(std::strlen(balungan));
  Sound s(SamplesFor(beat * beats));
  for (int i = 0; i < beats; ++i) {
    char d = balungan[i];
    if (d == '.') continue;
    double at = beat * i;
    Mix(s, Bar(Slendro(d), 2.2, 1.1, 0.45, 1.5, 1200 + i), at, 0.5, true);
    Mix(s, Bar(Slendro(d, 1), 1.2, 0.6, 0.4, 2.0, 1300 + i), at + beat, 0.14, true);
    if (i == 7) Mix(s, Gong(Slendro(d), 2.0, 1.0, 1400 + i), at, 0.22, true);
    if (i == beats - 1) Mix(s, Gong(92, 4.5, 2.2, 1500 + i), at, 0.55, true);
  }
  return s;
}

// ---- Output ----------------------------------------------------------------------------------

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, const Sound& sound) {
  const uint32_t dataBytes = static_cast<uint32_t>(sound.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);                // format chunk size
  PutLe(out, 1, 2);                 // PCM
  PutLe(out, 1, 2);                 // mono
  PutLe(out, kSampleRate, 4);
  PutLe(out, kSampleRate * 2, 4);   // bytes per second
  PutLe(out, 2, 2);                 // bytes per sample frame
  PutLe(out, 16, 2);                // bits per sample
  out += "data";
  PutLe(out, dataBytes, 4);
  for (float s : sound) {
    auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
    PutLe(out, static_cast<uint16_t>(v), 2);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

enum class Kind { Effect, Music, Loop };

struct Clip {
  const char* file;
  Sound (*make)();
  Kind kind;
};

const Clip kClips[] = {
    {"main_music.wav", MainMusic, Kind::Loop},
    {"move_wait.wav", MoveWait, Kind::Loop},
    {"winning_music.wav", WinningMusic, Kind::Music},
    {"lose_music.wav", LoseMusic, Kind::Music},
    {"opening.wav", Opening, Kind::Effect},
    {"stack_cube.wav", StackCube, Kind::Effect},
    {"building_hospital.wav", BuildingHospital, Kind::Effect},
    {"move_by_boat.wav", MoveByBoat, Kind::Effect},
    {"move_by_train.wav", MoveByTrain, Kind::Effect},
    {"rising_outbreak.wav", RisingOutbreak, Kind::Effect},
    {"research.wav", Research, Kind::Effect},
    {"discard_card.wav", DiscardCard, Kind::Effect},
    {"draw_card.wav", DrawCard, Kind::Effect},
    {"shuffle_card.wav", ShuffleCard, Kind::Effect},
    {"end_turn.wav", EndTurn, Kind::Effect},
};

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = "data/sounds";
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::printf("usage: %s [output-folder]\n"
                "Writes the game's sounds (16-bit mono WAV, %d Hz) into output-folder, data/sounds by default.\n",
                argv[0], kSampleRate);
    return argc > 2 ? 2 : 0;
  }
  if (argc == 2) folder = argv[1];

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  size_t total = 0;
  for (const Clip& clip : kClips) {
    Sound sound = clip.make();
    // Background loops sit under the effects; one-shots end without a click, loops wrap instead.
    Normalise(sound, clip.kind == Kind::Loop ? 0.55 : clip.kind == Kind::Music ? 0.8 : 0.89);
    if (clip.kind != Kind::Loop) FadeOut(sound);
    std::filesystem::path path = folder / clip.file;
    if (!WriteWav(path, sound)) {
      std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
      return 1;
    }
    size_t bytes = 44 + sound.size() * 2;
    total += bytes;
    std::printf("%-24s %6.2f s %8zu bytes\n", clip.file, static_cast<double>(sound.size()) / kSampleRate, bytes);
  }
  std::printf("%-24s %17zu bytes\n", "total", total);
  return 0;
}
