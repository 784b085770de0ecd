// Writes the presentation's sound, brox.wav: a four-bar chiptune (a pulse
// arpeggio over a triangle bass with a noise hat, A minor - F - C - G, then
// a last A minor) as 8-bit unsigned mono PCM at 11025 samples a second in a
// 44-byte RIFF/WAVE header. The output is the same on every run.
//
// To regenerate the shipped file:
//   cmake --build build --target make_sound
//   build/tools/make_sound assets/brox.wav

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/outputs/wav_file.hpp"

namespace {

constexpr uint32_t kRateHz = 11025;
constexpr double kBarSeconds = 1.0;
constexpr int kStepsPerBar = 16;
constexpr double kStepSeconds = kBarSeconds / kStepsPerBar;
constexpr double kTailSeconds = 0.5;

struct Chord {
  int bass;                  // MIDI note of the bass root
  std::array<int, 4> notes;  // MIDI notes of the arpeggio
};

// A minor, F, C, G, and A minor again for the tail.
constexpr std::array<Chord, 5> kChords = {{
    {45, {69, 72, 76, 81}},
    {41, {65, 69, 72, 77}},
    {48, {72, 76, 79, 84}},
    {43, {67, 71, 74, 79}},
    {45, {69, 72, 76, 81}},
}};

// The pulse's duty cycle per bar: the tone thins and fills out as the
// progression moves.
constexpr std::array<double, 5> kDuty = {0.5, 0.25, 0.125, 0.25, 0.5};

double frequencyOf(int midi_note) {
  return 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
}

// Without a DC offset whatever the duty, and peaking at 1.
double pulse(double phase, double duty) {
  const double high = 1.0 - duty;
  return (phase < duty ? high : -duty) / std::fmax(high, duty);
}

double triangle(double phase) {
  return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

// A short click-free attack, then an exponential decay.
double envelope(double since_start, double decay_seconds) {
  const double attack = std::fmin(since_start / 0.003, 1.0);
  return attack * std::exp(-since_start / decay_seconds);
}

// A 15-bit noise register as sound chips have it: deterministic hiss.
class Noise {
 public:
  double next() {
    const uint16_t bit = (state_ ^ (state_ >> 1)) & 1;
    state_ = static_cast<uint16_t>((state_ >> 1) | (bit << 14));
    return (state_ & 1) ? 1.0 : -1.0;
  }

 private:
  uint16_t state_ = 0x4001;
};

std::vector<uint8_t> synthesise() {
  const double total_seconds = 4 * kBarSeconds + kTailSeconds;
  const int total = static_cast<int>(total_seconds * kRateHz);
  std::vector<uint8_t> samples;
  samples.reserve(static_cast<std::size_t>(total));
  double arp_phase = 0;
  double bass_phase = 0;
  Noise noise;
  for (int i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kRateHz;
    const int bar = std::min(static_cast<int>(t / kBarSeconds), 4);
    const Chord& chord = kChords[static_cast<std::size_t>(bar)];
    const int step = static_cast<int>(t / kStepSeconds);
    const double in_step = t - step * kStepSeconds;
    const double in_eighth = t - std::floor(t / (2 * kStepSeconds)) * 2 * kStepSeconds;

    // The arpeggio walks up and down the chord, one note a step; the tail
    // lets the last chord ring in place.
    static constexpr std::array<int, 6> kWalk = {0, 1, 2, 3, 2, 1};
    const int note =
        bar < 4 ? chord.notes[static_cast<std::size_t>(kWalk[static_cast<std::size_t>(step % 6)])]
                : chord.notes[0];
    arp_phase = std::fmod(arp_phase + frequencyOf(note) / kRateHz, 1.0);
    const double arp_decay = bar < 4 ? 0.06 : 0.25;
    const double arp = pulse(arp_phase, kDuty[static_cast<std::size_t>(bar)]) *
                       envelope(bar < 4 ? in_step : t - 4 * kBarSeconds, arp_decay);

    // The bass jumps between the root and its octave every eighth; in the
    // tail it holds the root.
    const int eighth = step / 2;
    const int bass_note = chord.bass + (bar < 4 && eighth % 2 ? 12 : 0);
    bass_phase = std::fmod(bass_phase + frequencyOf(bass_note) / kRateHz, 1.0);
    const double bass = triangle(bass_phase) *
                        (bar < 4 ? envelope(in_eighth, 0.12) : envelope(t - 4 * kBarSeconds, 0.3));

    // A hat on every off-beat eighth.
    const double hat = (bar < 4 && eighth % 2) ? noise.next() * envelope(in_eighth, 0.012) : 0.0;

    double mix = 0.32 * arp + 0.5 * bass + 0.14 * hat;
    const double to_end = total_seconds - t;
    if (to_end < 0.05) mix *= to_end / 0.05;
    const long value = std::lround(128.0 + 127.0 * std::fmax(-1.0, std::fmin(1.0, mix)));
    samples.push_back(static_cast<uint8_t>(value));
  }
  return samples;
}

std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples) {
  const auto header = morvo::host::wavHeader({kRateHz, 1}, static_cast<uint32_t>(samples.size()));
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "brox.wav";
  const std::vector<uint8_t> file = wavFile(synthesise());
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::fprintf(stderr, "make_sound: cannot write %s\n", path);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "make_sound: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
