/*
 * Parses the quoted key lines of a voice's description and fills either of two fixed-size records,
 * or looks up one value as a string. The public readers all go through forEachLine, which opens
 * the description, splits each line and hands key and value to a lambda that picks what it needs.
 * Nothing is cached, so each call reads the file again. Keys compare without regard to case,
 * unknown ones are passed over, and when a key occurs twice the later line wins.
 */
#include "core/front/ZedTTS_voiceInfo.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "core/support/BBANSI.h"
#include "ns/RegularFile.h"

namespace speech {

namespace {

// Zero is left out so that the skipping loops stop at the terminator. CR and LF count as white.
inline bool isWhite(unsigned char c) { return c >= 1 && c <= 32; }

// Calls fn(key, value) for every "key = "value"" line; false when the file does not open.
bool forEachLine(const char* iniPath, const std::function<void(const std::string&, const std::string&)>& fn) {
  // A null or empty path fails here, before a description path is made from it.
  if (!iniPath || !*iniPath) return false;
  std::FILE* f = ns::openRegularFileStream(ZedTTS_InfPath(iniPath));
  if (!f) return false;
  // A line has to fit in 255 characters with its newline, since fgets hands out a longer one in
  // pieces and each piece is parsed on its own.
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    const char* p = line;
    while (isWhite(static_cast<unsigned char>(*p))) ++p;
    const char* keyStart = p;
    while (*p && !isWhite(static_cast<unsigned char>(*p)) && *p != '=') ++p;
    // The key ends at white space or at the equals sign, so name="x" and name = "x" both give
    // "name".
    std::string key(keyStart, p);
    while (isWhite(static_cast<unsigned char>(*p))) ++p;
    if (key.empty() || *p != '=') continue;
    ++p;
    while (isWhite(static_cast<unsigned char>(*p))) ++p;
    // An unquoted value drops the whole line, which leaves the default in place.
    if (*p != '"') continue;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    // Blanks after the opening quote are skipped but those before the closing one stay: " Anna "
    // is read as "Anna ".
    const char* end = std::strchr(p, '"');
    if (!end) continue;
    fn(key, std::string(p, end));
  }
  std::fclose(f);
  return true;
}

// Cuts to size - 1 bytes and always terminates: 40 bytes into a 32-byte field keep the first 31.
// The size must be at least 1, or size - 1 wraps around.
void copyField(char* field, std::size_t size, const std::string& value) {
  const std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(field, value.data(), n);
  field[n] = 0;
}

bool is(const std::string& key, const char* name) { return BBANSI_stricmp(key.c_str(), name) == 0; }

}  // namespace

// Replaces the last character whatever it is, keeping the case of an "I": "a.INI" becomes "a.INF",
// "a.ini" becomes "a.inf".
std::string ZedTTS_InfPath(const char* iniPath) {
  std::string inf = iniPath ? iniPath : "";
  if (!inf.empty()) inf.back() = inf.back() == 'I' ? 'F' : 'f';
  return inf;
}

int ZedTTS_GetVoiceInfo(const char* iniPath, ZedTTS_VoiceInfo* info) {
  if (!info) return -10;
  *info = {};
  copyField(info->szName, sizeof info->szName, "name");
  copyField(info->szSpeaker, sizeof info->szSpeaker, "speaker");
  copyField(info->szLanguage, sizeof info->szLanguage, "lang");
  copyField(info->szVersion, sizeof info->szVersion, "1");
  info->Freq = 16;
  info->Type = 0;
  info->Synth = 1;
  info->Gender = 0;
  info->Age = 30;
  const bool opened = forEachLine(iniPath, [info](const std::string& key, const std::string& value) {
    if (is(key, "name"))
      copyField(info->szName, sizeof info->szName, value);
    else if (is(key, "speaker"))
      copyField(info->szSpeaker, sizeof info->szSpeaker, value);
    else if (is(key, "lang"))
      copyField(info->szLanguage, sizeof info->szLanguage, value);
    else if (is(key, "version"))
      copyField(info->szVersion, sizeof info->szVersion, value);
    else if (is(key, "freq"))
      info->Freq = BBANSI_atoi(value.c_str());
    else if (is(key, "type"))
      info->Type = BBANSI_atoi(value.c_str());
    else if (is(key, "synth"))
      info->Synth = BBANSI_atoi(value.c_str());
    else if (is(key, "gender"))
      info->Gender = BBANSI_atoi(value.c_str());
    else if (is(key, "age"))
      info->Age = BBANSI_atoi(value.c_str());
  });
  return opened ? 0 : -10;
}

int ZedTTS_GetVoiceInfoEx(const char* iniPath, ZedTTS_InstanceInfo* info) {
  if (!info) return -10;
  *info = {};
  copyField(info->m_szName, sizeof info->m_szName, "name");
  copyField(info->m_szLanguage, sizeof info->m_szLanguage, "lang");
  copyField(info->m_szDialect, sizeof info->m_szDialect, "dialect");
  copyField(info->m_szStyle, sizeof info->m_szStyle, "casual");
  copyField(info->m_szSapiGuid, sizeof info->m_szSapiGuid, "72527BD0-B42A-404e-9846-47F0F8A70852");
  info->m_dwCodePage = 1252;
  info->m_dwCharset = 0;
  info->m_dwSpeed = 180;
  // Collected apart because the two parts may come in either order; they are joined after the
  // reading.
  std::int32_t language = 0;
  std::int32_t subLanguage = 1;
  const bool opened = forEachLine(iniPath, [&](const std::string& key, const std::string& value) {
    if (is(key, "name"))
      copyField(info->m_szName, sizeof info->m_szName, value);
    else if (is(key, "lang"))
      copyField(info->m_szLanguage, sizeof info->m_szLanguage, value);
    else if (is(key, "dialect"))
      copyField(info->m_szDialect, sizeof info->m_szDialect, value);
    else if (is(key, "languid"))
      language = BBANSI_atoi(value.c_str());
    else if (is(key, "sublanguid"))
      subLanguage = BBANSI_atoi(value.c_str());
    else if (is(key, "codepage"))
      info->m_dwCodePage = static_cast<std::uint32_t>(BBANSI_atoi(value.c_str()));
    else if (is(key, "charset"))
      info->m_dwCharset = static_cast<std::uint32_t>(BBANSI_atoi(value.c_str()));
    else if (is(key, "style"))
      copyField(info->m_szStyle, sizeof info->m_szStyle, value);
    else if (is(key, "uid"))
      copyField(info->m_szSapiGuid, sizeof info->m_szSapiGuid, value);
    else if (is(key, "speed"))
      info->m_dwSpeed = static_cast<std::uint32_t>(BBANSI_atoi(value.c_str()));
  });
  // Language 9 with sub-language 1 gives 1 x 1024 + 9 = 1033. Both are cut to 8 bits and the sum
  // to 16, so only sub-languages up to 63 survive whole.
  info->m_wLangID = static_cast<std::uint16_t>((subLanguage & 0xFF) * 1024 + (language & 0xFF));
  return opened ? 0 : -10;
}

// The caller's string is written only when the key is found, so it keeps its old content on 1 and
// -10.
int ZedTTS_GetVoiceValue(const char* iniPath, const char* key, std::string* value) {
  if (!key || !value) return -10;
  bool found = false;
  const bool opened = forEachLine(iniPath, [&](const std::string& k, const std::string& v) {
    if (is(k, key)) {
      *value = v;
      found = true;
    }
  });
  if (!opened) return -10;
  return found ? 0 : 1;
}

}  // namespace speech
