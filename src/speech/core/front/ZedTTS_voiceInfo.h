#pragma once
// The voice description: the ".inf" file beside a voice's ".ini" database list (same name, last
// character f instead of i). Lines of a key, " = " and a quoted value; keys missing from the file keep
// their defaults. String values are cut to their fields (32 bytes unless said).

#include <cstdint>
#include <string>

namespace speech {

// The voice information ("name", "speaker", "lang", "version", "freq", "type", "synth", "gender", "age").
struct ZedTTS_VoiceInfo {
  char szName[32];
  char szSpeaker[32];
  char szLanguage[32];
  char szVersion[32];
  std::int32_t Freq;
  std::int32_t Type;
  std::int32_t Synth;
  std::int32_t Gender;  // 0 neuter, 1 female, 2 male
  std::int32_t Age;
};

// The instance information ("name", "lang", "dialect", "languid" and "sublanguid", "codepage",
// "charset", "style", "uid", "speed").
struct ZedTTS_InstanceInfo {
  char m_szName[32];
  char m_szLanguage[32];
  char m_szDialect[32];
  std::uint16_t m_wLangID;  // sub-language x 1024 + language
  std::uint32_t m_dwCodePage;
  std::uint32_t m_dwCharset;
  char m_szStyle[262];
  char m_szSapiGuid[40];
  std::uint32_t m_dwFeatures;
  std::uint32_t m_dwSpeed;
};

// The description's path for a ".ini" path.
std::string ZedTTS_InfPath(const char* iniPath);
// Defaults first, then the file. 0, or -10 when the description does not open (the record keeps the
// defaults) or an argument is null.
int ZedTTS_GetVoiceInfo(const char* iniPath, ZedTTS_VoiceInfo* info);
int ZedTTS_GetVoiceInfoEx(const char* iniPath, ZedTTS_InstanceInfo* info);
// The whole value of one key (keys the records do not hold, such as "ISOCode"). 0, 1 when the key is
// absent, -10 when the description does not open.
int ZedTTS_GetVoiceValue(const char* iniPath, const char* key, std::string* value);

}  // namespace speech
