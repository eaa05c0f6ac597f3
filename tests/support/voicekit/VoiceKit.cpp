/*
 * Builds test speech in memory as 16-bit samples, measures such samples, and turns audio and voice
 * descriptions into bytes and files. A vowel goes from a formant table through one normalised
 * pitch period to whole repeats of it; noise and silence can be joined on with append. The
 * measures only read their samples and no state is kept between calls, so they can run in any
 * order. The binary formats share the little-endian helpers, and the WAV and voice folder writers
 * both end in writeFile, whose failure they return as false.
 */
#include "support/voicekit/VoiceKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace speech::kit {

std::vector<Formant> vowelFormants(char vowel) {
  switch (vowel) {
    case 'a': return {{730, 90, 1.0}, {1090, 110, 0.5}, {2440, 160, 0.25}};
    case 'e': return {{530, 70, 1.0}, {1840, 110, 0.45}, {2480, 160, 0.25}};
    case 'i': return {{270, 60, 1.0}, {2290, 120, 0.35}, {3010, 180, 0.2}};
    case 'o': return {{570, 70, 1.0}, {840, 90, 0.6}, {2410, 160, 0.2}};
    case 'u': return {{300, 60, 1.0}, {870, 90, 0.4}, {2240, 160, 0.15}};
    default: return {};
  }
}

Samples vowelPeriod(double f0, int rate, const std::vector<Formant>& formants, double peak) {
  if (f0 <= 0 || rate <= 0) return {};
  // The period is a whole number of samples, so the real pitch is rate / n: 16000 Hz at f0 = 150
  // gives 107 samples, about 149.5 Hz.
  const auto n = static_cast<std::size_t>(std::lround(rate / f0));
  std::vector<double> sum(n, 0.0);
  for (const Formant& f : formants) {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      // Each sinusoid starts at phase zero and decays by exp(-pi * bandwidth * t), so a wider
      // formant dies out sooner within the period.
      sum[i] += f.amplitude * std::exp(-std::numbers::pi * f.bandwidth * t) *
                std::sin(2 * std::numbers::pi * f.frequency * t);
    }
  }
  double top = 0;
  for (double v : sum) top = std::max(top, std::fabs(v));
  Samples out(n, 0);
  // With no formants, or a period of one sample, the sum is all zero and must not be divided by
  // its peak.
  if (top == 0) return out;
  // peak must stay within 0 to 1, or the scaled value no longer fits 16 bits.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(std::lround(sum[i] / top * peak * 32767));
  return out;
}

Samples vowel(double f0, int rate, const std::vector<Formant>& formants, std::size_t samples, double peak) {
  const Samples period = vowelPeriod(f0, rate, formants, peak);
  Samples out;
  // An empty period would never lengthen out, and the loop below would not end.
  if (period.empty()) return out;
  while (out.size() < samples) append(&out, period);
  return out;
}

Samples noise(std::uint32_t seed, std::size_t samples, double peak) {
  // Xorshift maps zero to zero for ever, so a zero seed is replaced by a fixed non-zero one.
  std::uint32_t x = seed ? seed : 0x9E3779B9u;
  Samples out(samples);
  for (auto& v : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double u = static_cast<double>(x) / 4294967295.0 * 2.0 - 1.0;
    v = static_cast<std::int16_t>(std::lround(u * peak * 32767));
  }
  return out;
}

Samples silence(std::size_t samples) { return Samples(samples, 0); }

// more must not be *to itself, as a vector cannot insert its own range.
void append(Samples* to, const Samples& more) { to->insert(to->end(), more.begin(), more.end()); }

double estimateF0(const Samples& s, int rate, double minF0, double maxF0) {
  if (s.empty() || rate <= 0 || minF0 <= 0 || maxF0 <= minF0) return 0;
  const auto minLag = static_cast<std::size_t>(std::floor(rate / maxF0));
  const auto maxLag = static_cast<std::size_t>(std::ceil(rate / minF0));
  // Lags up to maxLag + 1 are read, so the input must be longer than that: 16000 Hz with a 50 Hz
  // minimum gives maxLag 320 and needs at least 323 samples.
  if (maxLag + 2 >= s.size() || minLag < 1) return 0;
  auto corr = [&s](std::size_t lag) {
    double sum = 0, e0 = 0, e1 = 0;
    for (std::size_t i = 0; i + lag < s.size(); ++i) {
      sum += static_cast<double>(s[i]) * s[i + lag];
      e0 += static_cast<double>(s[i]) * s[i];
      e1 += static_cast<double>(s[i + lag]) * s[i + lag];
    }
    // Dividing by the energy of both overlapping parts keeps the value within -1 to 1 whatever the
    // loudness or lag; a silent part gives 0.
    return e0 > 0 && e1 > 0 ? sum / std::sqrt(e0 * e1) : 0.0;
  };
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0;
  for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    r[lag] = corr(lag);
    // The lag after maxLag is computed only as a right-hand neighbour for the peak test and cannot
    // become the best.
    if (lag <= maxLag) best = std::max(best, r[lag]);
  }
  if (best < 0.3) return 0;
  // The first lag near the best one, so a multiple of the period is not taken for it.
  for (std::size_t lag = std::max<std::size_t>(minLag, 1); lag <= maxLag; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double denom = a - 2 * b + c;
      // A parabola through the three points places the peak between whole lags: 0.8, 1.0, 0.9
      // around lag 80 shift it by 0.17, so 16000 Hz gives about 199.6 Hz instead of 200.
      const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
      return rate / (static_cast<double>(lag) + shift);
    }
  }
  return 0;
}

double goertzelEnergy(const Samples& s, int rate, double frequency) {
  if (s.empty() || rate <= 0) return 0;
  const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double s1 = 0, s2 = 0;
  for (std::int16_t x : s) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // A steady tone's power grows with the square of the length, so the result still grows with the
  // length; compare only inputs of equal length.
  return power / static_cast<double>(s.size());
}

double peakFrequency(const Samples& s, int rate, double lo, double hi, double step) {
  std::vector<double> f, e;
  // step must be above zero, or the loop does not end.
  for (double x = lo; x <= hi; x += step) {
    f.push_back(x);
    e.push_back(goertzelEnergy(s, rate, x));
  }
  if (f.empty()) return lo;
  // The strongest peak inside the band: a neighbouring formant's slope must not win at a band edge.
  std::size_t best = f.size();
  for (std::size_t i = 1; i + 1 < f.size(); ++i) {
    if (e[i] > e[i - 1] && e[i] >= e[i + 1] && (best == f.size() || e[i] > e[best])) best = i;
  }
  // With no inner peak, as on a steady slope, the strongest grid point wins, even at an edge;
  // equal energies give the lowest frequency.
  if (best == f.size()) best = static_cast<std::size_t>(std::max_element(e.begin(), e.end()) - e.begin());
  return f[best];
}

std::vector<double> rmsPerStretch(const Samples& s, std::size_t stretch) {
  std::vector<double> out;
  if (stretch == 0) return out;
  for (std::size_t at = 0; at < s.size(); at += stretch) {
    const std::size_t end = std::min(s.size(), at + stretch);
    double sum = 0;
    for (std::size_t i = at; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
    // The last stretch is divided by its own length: 250 samples in stretches of 100 give three
    // values, the third over 50 samples.
    out.push_back(std::sqrt(sum / static_cast<double>(end - at)));
  }
  return out;
}

namespace {

// Only the low 16 bits are stored; higher ones are dropped without an error.
void le16(std::vector<std::uint8_t>* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void text(std::vector<std::uint8_t>* b, const char* s) {
  while (*s) b->push_back(static_cast<std::uint8_t>(*s++));
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool writeWav(const std::string& path, const Samples& s, int rate) {
  if (rate <= 0) return false;
  const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
  std::vector<std::uint8_t> b;
  text(&b, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk, 8 for
  // the data header, then the samples. 100 samples give 236.
  le32(&b, 36 + dataBytes);
  text(&b, "WAVEfmt ");
  le32(&b, 16);
  le16(&b, 1);  // PCM
  le16(&b, 1);  // mono
  le32(&b, static_cast<std::uint32_t>(rate));
  le32(&b, static_cast<std::uint32_t>(rate) * 2);
  le16(&b, 2);
  le16(&b, 16);
  text(&b, "data");
  le32(&b, dataBytes);
  for (std::int16_t v : s) le16(&b, static_cast<std::uint16_t>(v));
  return writeFile(path, b);
}

std::vector<std::uint8_t> phonemeBytes(const Phoneme& p) {
  std::vector<std::uint8_t> b;
  text(&b, p.name.c_str());
  b.push_back(0x00);
  le16(&b, p.duration);
  // The count is one byte, so a phoneme can carry at most 255 pitch points. Name "a", 100 ms and
  // one point (50, 120) give 61 00 64 00 01 32 78 00.
  b.push_back(static_cast<std::uint8_t>(p.pitch.size()));
  for (const auto& [position, value] : p.pitch) {
    b.push_back(position);
    le16(&b, value);
  }
  return b;
}

std::vector<std::uint8_t> infoBytes(std::uint16_t type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b = {';', ';'};
  le16(&b, type);
  // The length field has 16 bits, so data must not exceed 65535 bytes.
  le16(&b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::string VoiceFolder::iniText() const {
  std::string out;
  // Values are written without escaping, so they must not contain quotes or line breaks.
  for (const auto& [key, value] : keys) out += key + " = \"" + value + "\"\n";
  for (const Database& db : databases) {
    out += db.tag + " \"" + db.file + "\"";
    if (!db.mode.empty()) out += " [" + db.mode + "]";
    out += "\n";
  }
  return out;
}

std::string VoiceFolder::infText() const {
  const VoiceDescription& d = description;
  auto line = [](const char* key, const std::string& value) { return std::string(key) + " = \"" + value + "\"\n"; };
  auto num = [&line](const char* key, int value) { return line(key, std::to_string(value)); };
  return line("name", d.name) + line("speaker", d.speaker) + line("lang", d.lang) + line("version", d.version) +
         num("freq", d.freq) + num("type", d.type) + num("synth", d.synth) + num("gender", d.gender) +
         num("age", d.age) + line("dialect", d.dialect) + num("languid", d.languid) + num("sublanguid", d.sublanguid) +
         num("codepage", d.codepage) + num("charset", d.charset) + line("style", d.style) + num("speed", d.speed) +
         line("uid", d.uid) + line("ISOCode", d.isoCode) + num("MacRegionCode", d.regionCode);
}

bool VoiceFolder::write(const std::string& dir) const {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A directory that already exists is no error here.
  if (ec) return false;
  const std::string root = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  const std::string ini = iniText();
  const std::string inf = infText();
  if (!writeFile(root + base + ".ini", std::vector<std::uint8_t>(ini.begin(), ini.end()))) return false;
  if (!writeFile(root + base + ".inf", std::vector<std::uint8_t>(inf.begin(), inf.end()))) return false;
  for (const Database& db : databases) {
    // Files written before a failure stay on disk.
    if (!writeFile(root + db.file, db.bytes)) return false;
  }
  return true;
}

}  // namespace speech::kit
