// The loudness meter on signals whose loudness and true peak are known: the K-weighting against
// the coefficients BS.1770 publishes for 48 kHz, EBU's reference levels, both gates, the true peak
// between samples, and the one gain that levels a clip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loudness_meter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved frames: each channel its own sine (0 amplitude: silent). fadeSeconds: a raised-cosine
// fade in and out, so the true peak is the sine's own (a sine cut in or off abruptly rings above it
// once band-limited, as any reconstruction shows).
std::vector<float> Sines(double rate, double seconds, const std::vector<double>& amplitudes, double freq,
                         double phase = 0, double fadeSeconds = 0) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  const size_t fade = static_cast<size_t>(fadeSeconds * rate);
  std::vector<float> out(frames * amplitudes.size());
  for (size_t n = 0; n < frames; ++n) {
    const size_t edge = std::min(n, frames - 1 - n);
    const double envelope = edge < fade ? 0.5 - 0.5 * std::cos(kPi * edge / fade) : 1.0;
    for (size_t c = 0; c < amplitudes.size(); ++c)
      out[n * amplitudes.size() + c] =
          static_cast<float>(envelope * amplitudes[c] * std::sin(2 * kPi * freq * n / rate + phase));
  }
  return out;
}

double Amplitude(double dbfs) { return std::pow(10.0, dbfs / 20); }

audio::Loudness Measure(double rate, unsigned channels, const std::vector<std::vector<float>>& pieces,
                        size_t feed = 1000) {
  audio::LoudnessMeter meter(rate, channels);
  for (const std::vector<float>& piece : pieces) {
    // Fed in uneven slices, as reads of a decoder come.
    for (size_t at = 0; at < piece.size() / channels; at += feed) {
      const size_t count = std::min(feed, piece.size() / channels - at);
      meter.Add(piece.data() + at * channels, count);
    }
  }
  return meter.Result();
}

TEST(KWeighting, At48kHzGivesTheCoefficientsBs1770Publishes) {
  const audio::Biquad shelf = audio::KWeightingShelf(48000);
  EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
  const audio::Biquad highPass = audio::KWeightingHighPass(48000);
  EXPECT_NEAR(highPass.b0, 1.0, 1e-12);
  EXPECT_NEAR(highPass.b1, -2.0, 1e-12);
  EXPECT_NEAR(highPass.b2, 1.0, 1e-12);
  EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
}

TEST(LoudnessMeter, ReadsSinesAtTheirReferenceLoudnessAtEveryRate) {
  // EBU Tech 3341: a 1 kHz sine at -23 dBFS in both channels reads -23 LUFS; in one channel alone,
  // 3 LU less. A mono clip counts once, like one channel.
  struct Case {
    double rate;
    std::vector<double> amplitudes;
    double lufs;
  };
  const double a = Amplitude(-23);
  const Case cases[] = {
      {48000, {a, a}, -23.0},
      {44100, {a, a}, -23.0},
      {22050, {a, a}, -23.0},
      {96000, {a, a}, -23.0},
      {48000, {a, 0}, -26.0},
      {44100, {a}, -26.0},
      {48000, {Amplitude(-33), Amplitude(-33)}, -33.0},
      {8000, {a, a}, -23.0},
  };
  for (const Case& c : cases) {
    const unsigned channels = static_cast<unsigned>(c.amplitudes.size());
    const audio::Loudness l = Measure(c.rate, channels, {Sines(c.rate, 3, c.amplitudes, 1000)});
    EXPECT_NEAR(l.integratedLufs, c.lufs, 0.1) << c.rate << " Hz, " << channels << " channels";
  }
}

TEST(LoudnessMeter, TheAbsoluteGateIgnoresSilenceAndTheRelativeGateQuietParts) {
  const double rate = 48000;
  const std::vector<float> silence(static_cast<size_t>(rate * 5) * 2, 0.0f);
  const std::vector<float> loud = Sines(rate, 4, {Amplitude(-20), Amplitude(-20)}, 1000);
  const std::vector<float> quiet = Sines(rate, 4, {Amplitude(-36), Amplitude(-36)}, 1000);
  // The 37 blocks inside the 4 s tone count, and so do the three on each side that hold 3/4, 1/2
  // and 1/4 of it with silence (or the quiet tone) for the rest: they pass both gates.
  const auto withEdges = [](double restPower) {
    double edges = 0;
    for (double f : {0.75, 0.5, 0.25}) edges += 2 * (f + (1 - f) * restPower);
    return -20.0 + 10 * std::log10((37 + edges) / 43);
  };
  // Long silences around the tone: the tone's level (and its edges'); the silence is not counted.
  EXPECT_NEAR(Measure(rate, 2, {silence, loud, silence, silence}).integratedLufs, withEdges(0), 0.05);
  // EBU Tech 3341 case 3: quiet, loud, quiet reads as the loud part alone, 16 LU below it is dropped.
  EXPECT_NEAR(Measure(rate, 2, {quiet, loud, quiet}).integratedLufs, withEdges(std::pow(10, -1.6)), 0.05);
  // Quiet parts above the relative gate (here 6 LU below the loud one) do count.
  const std::vector<float> near = Sines(rate, 4, {Amplitude(-26), Amplitude(-26)}, 1000);
  // Both count, as the mean of their powers (the -0.691 of each block and of the result cancel).
  const double meanPower = (std::pow(10, -2.0) + std::pow(10, -2.6)) / 2;
  EXPECT_NEAR(Measure(rate, 2, {near, loud}).integratedLufs, 10 * std::log10(meanPower), 0.15);
}

TEST(LoudnessMeter, SilenceAndClipsShorterThanOneBlockHaveNoLoudness) {
  const double rate = 44100;
  const std::vector<float> silence(static_cast<size_t>(rate * 2) * 2, 0.0f);
  const audio::Loudness silent = Measure(rate, 2, {silence});
  EXPECT_LE(silent.integratedLufs, audio::kNoLoudness);
  EXPECT_LE(silent.truePeakDb, audio::kNoLoudness);
  const audio::Loudness blip = Measure(rate, 2, {Sines(rate, 0.3, {0.5, 0.5}, 1000)});
  EXPECT_LE(blip.integratedLufs, audio::kNoLoudness);
  EXPECT_NEAR(blip.truePeakDb, 20 * std::log10(0.5), 0.05);
  // Below the absolute gate: -75 dBFS.
  EXPECT_LE(Measure(rate, 1, {Sines(rate, 2, {Amplitude(-75)}, 1000)}).integratedLufs, audio::kNoLoudness);
}

TEST(LoudnessMeter, TruePeakFindsTheCrestBetweenSamples) {
  struct Case {
    double rate, freq, phase, amplitude;
  };
  // A quarter of the rate at 45 degrees: every sample lies at 0.707 of a crest that falls between
  // two samples, so the sample peak reads 3 dB low. At 0 degrees the crest is a sample.
  const Case cases[] = {
      {48000, 12000, kPi / 4, 0.5}, {44100, 11025, kPi / 4, 0.8}, {48000, 12000, 0, 0.5},
      {48000, 997, 0.3, 0.25},      {44100, 3000, 1.0, 0.9},
  };
  for (const Case& c : cases) {
    const audio::Loudness l = Measure(c.rate, 1, {Sines(c.rate, 1, {c.amplitude}, c.freq, c.phase, 0.02)}, 777);
    EXPECT_NEAR(l.truePeakDb, 20 * std::log10(c.amplitude), 0.1) << c.freq << " Hz at " << c.phase;
  }
}

TEST(LevellingGain, TurnsDownToTheTargetAndUpOnlyAsFarAsThePeakAllows) {
  struct Case {
    double lufs, peak, gainDb;
  };
  const Case cases[] = {
      {-8, -0.5, -8},                // loud: down to -16
      {-30, -20, 14},                // quiet with headroom: up to -16
      {-30, -6, 5},                  // quiet, but the peak may only come up to -1 dBTP
      {-16, -3, 0},                  // already there
      {-20, -1, 0},                  // quiet, peak already at the ceiling
      {-14, 2, -3},                  // over full scale: the peak decides
      {audio::kNoLoudness, -10, 0},  // no loudness measured: left as it is
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(audio::LevellingGainDb({c.lufs, c.peak}), c.gainDb, 1e-9) << c.lufs << " LUFS, " << c.peak << " dBTP";
    EXPECT_NEAR(audio::LevellingGain({c.lufs, c.peak}), std::pow(10, c.gainDb / 20), 1e-9);
  }
}

}  // namespace
