/*
 * Plugs a Spanish variant into the shared language framework: one half corrects words after the
 * phonetic step, the other turns number-like tokens into spoken words. spm_init registers the
 * hooks and the symbol table; phn2_pre_spm then runs PostPhonetize_SPM over the word list,
 * repairing stress and fitting a final nasal to the next word. spm_says_init registers the
 * readers, which build text keys for creatNumItem or hand the token to the Spanish module's
 * readers, with local steps passed as function pointers. The symbol codes must be set up before
 * PostPhonetize_SPM runs, since it fetches them from the context by position.
 */
#include "lang/nlpe_spm/nlpe_spm.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// The order must match kSymbols, because postPhoCode_gen is asked for a code by this position;
// SPM_CODES stays last so that it gives the table size.
enum SpmCode { SPM_m, SPM_n, SPM_s, SPM_jj, SPM_CODES };
const char* const kSymbols[SPM_CODES] = {"m", "n", "s", "jj"};

bool among(int v, std::initializer_list<int> values) {
  for (int x : values) {
    if (v == x) return true;
  }
  return false;
}

// An absent code matches nothing, so callers can pass looked-up codes unchecked; a null phoneme is
// accepted too.
bool isCode(const NLPE_Phoneme* p, std::uint16_t code) { return p && code != PHOCODE_ABSENT && p->code == code; }

// The vowel letter the written accent stands on, counted from the word's end; 0 without an accent.
int accentFromEnd(const char* text, const char* vowels) {
  const auto n = static_cast<int>(std::strlen(text));
  int count = 0, recorded = 0;
  // Walking from the end makes the count independent of what precedes the accent: in "máquina" a
  // is 1, i is 2, the u after q is skipped and á gives 3. With several accents the leftmost one
  // wins, since it overwrites the earlier result.
  for (int k = n - 1; k >= 0; --k) {
    const char ch = text[k];
    bool counts = std::strchr(vowels, ch) != nullptr;
    if (ch == 'u' || ch == 'U') {
      // "qu" and "gue", "gui" write a silent "u".
      counts = k == 0 || (!std::strchr("qQ", text[k - 1]) &&
                          (!std::strchr("gG", text[k - 1]) || k == n - 1 || !std::strchr("iIeE", text[k + 1])));
    }
    if (!counts) continue;
    ++count;
    if (std::strchr("\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA", ch)) recorded = count;
  }
  return recorded;
}

}  // namespace

void spmStressWord(NLPE_Context*, NLPE_Word* w, const char* vowelLetters, std::uint16_t jj, std::uint16_t n,
                   std::uint16_t s) {
  if (!w->firstPhoneme || w->phonemeCount == 0) return;
  const NLPE_WordIn* t = w->wordIn;
  const int nature = natureOf(w);
  if (nature == 53 || nature == 10 || !t || !t->text || among(t->type, {0, 4, 5, 6, 7, 9, 10, 13})) return;
  NLPE_Phoneme* last = w->firstPhoneme;
  // Both the next pointer and phonemeCount bound the walk, so it stops inside this word even where
  // the phoneme chain runs on into the following one.
  for (int i = 1; last->next && i < w->phonemeCount; ++i) last = last->next;
  int vowels = 0, stressed = 0;
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
    if (p->cls <= 4) ++vowels;
    // Only none, one or several matters below, so the count stops at 2.
    if (p->stress != 0 && stressed < 2) ++stressed;
  }
  // Wider than the plain vowel count: class 12 and jj count as well, so that positions line up
  // with the written vowel letters counted by accentFromEnd.
  auto nucleus = [&](const NLPE_Phoneme* q) { return q->cls < 5 || q->cls == 12 || isCode(q, jj); };
  if (stressed >= 2) {
    // Words containing "mente" keep all their stresses.
    if (!w->text || BBANSI_strstr(w->text, "mente")) return;
    const int g = accentFromEnd(w->text, vowelLetters);
    int seen = 0;
    bool kept = false;
    p = last;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->previous) {
      if (!nucleus(p)) continue;
      ++seen;
      // The nucleus at the accent's position must carry stress, and other nuclei with stress 1
      // lose it. Without a written accent (g is 0) the first stressed nucleus met from the end is
      // kept and the earlier ones are cleared.
      if (g > 0 && seen == g) {
        if (p->stress == 0) spsStress(p);
      } else if (p->stress == 1) {
        if (g > 0 || kept) spsUnstress(p);
        kept = true;
      }
    }
    return;
  }
  if (stressed != 0 || vowels == 0 || FunctionWord(w) == 1 || nature == 23) return;
  // Default rule for a word with no stress: a last phoneme of class 6 or higher, other than n and
  // s, puts it on the last vowel, anything else on the second last. A word ending in r thus gets
  // wanted = 1, one ending in a vowel or in n gets 2. A single vowel forces 1, so the wanted vowel
  // exists.
  const bool finalStress = last->cls >= 6 && !isCode(last, n) && !isCode(last, s);
  const int wanted = finalStress || vowels == 1 ? 1 : 2;
  int seen = 0;
  p = last;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->previous) {
    if (p->cls <= 4 && ++seen == wanted) {
      spsStress(p);
      return;
    }
  }
}

int InitPostPhonetize_SPM(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, SPM_CODES); }

int spm_init(NLPE_Context* c) {
  // Slots not assigned below stay zero. The tone slot takes the generic hook here, not the Spanish
  // module's own.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_spm;
  hooks[LNG_SLOT_GRA_POST] = gra_post_spm;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_spm;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_gen;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_SPM, hooks, spm_free);
}

int spm_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_spm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_spm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return postword_spanish(c, s); }

int phn2_pre_spm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_SPM(c, s); }

// Stress is set for each word before the test on its neighbour, so the last word, which has no
// neighbour, is still treated.
int PostPhonetize_SPM(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  const std::uint16_t m = postPhoCode_gen(c, SPM_m), n = postPhoCode_gen(c, SPM_n);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // Plain u and U are left out of the letter list because accentFromEnd decides on them itself,
    // by the letters around them.
    spmStressWord(c, w, "aeio\xE1\xE9\xED\xF3\xFAyAEIO\xC1\xC9\xCD\xD3\xDAY", postPhoCode_gen(c, SPM_jj), n,
                  postPhoCode_gen(c, SPM_s));
    if (!w->next || !w->firstPhoneme || !w->next->firstPhoneme) continue;
    NLPE_Phoneme* last = w->firstPhoneme;
    for (int i = 1; last->next && i < w->phonemeCount; ++i) last = last->next;
    // The change depends on two words at once: the last phoneme of this one must be n, and the
    // first phoneme of the next must have attribute bit 0x04.
    if (isCode(last, n) && (attributeOf(w->next->firstPhoneme) & 0x04)) putPhoCode_gen(c, last, m);
  }
  return 1;
}

// ---- Readers ----

namespace {

// True only when a word was really made; sayTime_spm relies on this to fall back to the ordinary
// reading.
bool say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature = 0) {
  return creatNumItem(c->layerArena, c, s, key.c_str(), nature) > 0;
}

bool present(const char* t) { return t && t[0]; }

std::string two(const char* text) {
  char out[3];
  format2Digits(text, out);
  return out;
}

// Reads the group as a bare integer: no decimals, currency, suffix or scale word, and no gender.
void readPart(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const std::string& digitText, bool pause) {
  if (pause) spsPauseWord(c, s);
  sayNum_sps(arena, c, s, digitText.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, '_');
}

}  // namespace

int sayNumber_spm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumber_sps(s, c, wi); }

int sayFraction_spm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayFraction_sps(s, c, wi); }

// The split follows count, not the text's length, so digitText must hold at least count
// characters; substr throws when a part would start past the end. Four digits "1234" become 12,
// 34; seven "1234567" become 123, 45, 67; eight become four pairs.
int sayTeleph_spm(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitText, int count) {
  if (!c || !s || !digitText || count <= 3) return 0;
  const std::string d = digitText;
  spsPauseWord(c, s);
  // The group's own pause stands before its first part.
  if (count == 4) {
    readPart(arena, c, s, d.substr(0, 2), false);
    readPart(arena, c, s, d.substr(2, 2), true);
  } else if (count == 7) {
    readPart(arena, c, s, d.substr(0, 3), false);
    readPart(arena, c, s, d.substr(3, 2), true);
    readPart(arena, c, s, d.substr(5, 2), true);
  } else if (count == 8) {
    for (int k = 0; k < 4; ++k) readPart(arena, c, s, d.substr(static_cast<std::size_t>(2 * k), 2), k > 0);
  } else {
    // Five, six, nine or more digits have no grouping and are read one at a time, with no pause
    // between them.
    for (char ch : d) spsSayDigit(c, s, ch);
  }
  return 1;
}

int sayTel_spm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return spsSayTelWith(s, c, wi, sayTeleph_spm); }

// Expects the hour to be spoken already. With no marker, unit word or second minutes it takes the
// short form: the hour word, then the minutes if not zero, so "7:00" ends after the hour word.
// Otherwise it uses the long form with a closing minutes word, and says nothing when minutes are
// missing.
int SayTimeMin_spm(NLPE_Context* c, DLSTTS* s, const SpsTime& t) {
  if (!present(t.morning) && !present(t.afternoon) && !present(t.unit) && !present(t.minutes2)) {
    say(c, s, "P#HR#h");
    // The hour word alone would make 7:05 sound as 7:00: the minutes follow it.
    if (present(t.minutes) && std::atoi(t.minutes) != 0) say(c, s, "P#TI#MIN" + two(t.minutes), SAYS_NATURE_NUMBER);
    return 1;
  }
  if (!present(t.minutes)) return 1;
  say(c, s, std::atoi(t.minutes) == 0 ? "P#HR#HM0" : "P#HR#HM");
  say(c, s, "P#TI#MIN" + two(t.minutes), SAYS_NATURE_NUMBER);
  say(c, s, "P#HR#MINUTES");
  return 1;
}

// Says what follows the hour when seconds may be there. The joining word depends on the hour when
// both parts exist (hour 1 has its own key), and another key covers seconds without minutes;
// minutes alone get no joining word.
int SayTimeSec_spm(NLPE_Context* c, DLSTTS* s, const SpsTime& t) {
  const bool minutes = present(t.minutes), seconds = present(t.seconds);
  if (seconds && minutes) {
    say(c, s, t.hour && std::atoi(t.hour) == 1 ? "P#HR#HM1" : "P#HR#HMS");
    say(c, s, "P#TI#MIN" + two(t.minutes), SAYS_NATURE_NUMBER);
  } else if (seconds) {
    say(c, s, "P#HR#HMS0");
  } else if (minutes) {
    say(c, s, "P#TI#MIN" + two(t.minutes), SAYS_NATURE_NUMBER);
  }
  if (seconds) {
    say(c, s, "P#NU#CHIFF2PL#" + two(t.seconds), SAYS_NATURE_NUMBER);
    // Exactly one second takes the singular key.
    say(c, s, std::atoi(t.seconds) == 1 ? "P#HR#SECOND" : "P#HR#SECONDS");
  }
  return 1;
}

int sayTime_spm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->text) return 1;
  char* parts[9] = {};
  for (int k = 0; k < 8; ++k) parts[k] = spsPiece(c, wi, k);
  // Entry 8, the trailing word, is not fetched, so slot 8 holds entry 9.
  parts[8] = spsPiece(c, wi, 9);
  // The order here is the struct's, not the entries': marker comes from slot 8 and unit from slot
  // 7.
  SpsTime t{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[8], parts[7], nullptr};
  // These strings own the text that spsBareTime may point t at, so they must live as long as t is
  // used.
  std::string hourText, minuteText;
  spsBareTime(wi, t, hourText, minuteText);
  const int h = t.hour ? std::atoi(t.hour) : 0;
  const bool markers = present(t.morning) || present(t.afternoon);
  bool done = false;
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  if ((!present(t.minutes) || std::atoi(t.minutes) == 0) && !present(t.seconds) && !present(t.hour2)) {
    if (h == 12 && !markers && !present(t.unit)) {
      done = say(c, s, "P#HR#NOON");
    } else if (h == 0 && present(t.hour)) {
      // h is also 0 when the hour is missing, hence the test that it is present.
      done = say(c, s, "P#HR#MIDNIGHT");
    }
  }
  if (!done && present(t.hour2)) {
    // A range reads each end as a time of its own, the start's minutes (and seconds, written before the
    // second hour) before the hyphen and the end's after its hour; its period or unit word comes last.
    const bool startSeconds = present(t.seconds) && wi->match && wi->match->start[2] < wi->match->start[3];
    SpsTime start = t, end = t;
    // With minutes2 cleared, SayTimeMin_spm can choose its short form for this end of the range.
    start.hour2 = start.minutes2 = nullptr;
    if (!startSeconds) start.seconds = nullptr;
    say(c, s, "P#TI#HOUR" + two(t.hour));
    if (startSeconds) {
      SayTimeSec_spm(c, s, start);
    } else if (present(start.minutes)) {
      SayTimeMin_spm(c, s, start);
    }
    say(c, s, "P#HR#HYPHEN");
    say(c, s, "P#TI#HOUR" + two(t.hour2));
    end.hour = t.hour2;
    end.minutes = t.minutes2;
    end.minutes2 = nullptr;
    if (startSeconds) end.seconds = nullptr;
    // The numbers come from end, while the day marks come from the whole token t.
    spsSayTimeRest(c, s, end, t, SayTimeSec_spm, SayTimeMin_spm);
  } else if (!done) {
    say(c, s, "P#TI#HOUR" + two(t.hour));
    spsSayTimeRest(c, s, t, t, SayTimeSec_spm, SayTimeMin_spm);
  }
  // Freed last, in reverse order of fetching, because t and its copies point into these pieces.
  for (int k = 8; k >= 0; --k) spsFree(c, parts[k]);
  return 0;
}

int spm_says_init(NLPE_Context* c) {
  // The position in the list assigns each reader to its token kind; dates go straight to the
  // Spanish module's reader.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_spm, sayTel_spm, sayDate_sps, sayTime_spm, sayFraction_spm}));
}

}  // namespace speech
