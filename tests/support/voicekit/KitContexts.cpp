// What keeps a number's figures apart in a kit voice in every context its readers meet: the texts that bring
// the words a reader chooses by what the number stands in, and words whose shortened forms stay apart.
#include <string>
#include <vector>

#include "support/voicekit/LanguageKit.h"

namespace speech::kit {

std::vector<std::string> kitContextSweeps(const KitLanguage& l) {
  std::vector<std::string> texts;
  auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  const std::string euro(1, kitEuro(l.codePage));
  auto amount = [&](const std::string& whole, const std::string& cents) {
    if (l.english) return "$" + whole + (cents.empty() ? "" : "." + cents);
    return whole + (cents.empty() ? "" : "," + cents) + " " + euro;
  };
  // Before a word a reader may take other forms of a number's last tens and units: a short form after a
  // hundred, a gender by the word's first letter ("m", "f") or by its ending. Words that begin with "m", "f",
  // a vowel and another consonant, and that end in a consonant and in a vowel. The counts: every one to 199,
  // and the higher hundreds before the endings a count's form can follow (a reader's choice of form rests on
  // the last two digits and on whether, or which, hundreds stand before them).
  std::vector<int> counts;
  for (int n = 0; n < 200; ++n) counts.push_back(n);
  for (int h = 200; h < 1000; h += 100) {
    for (int rest : {0, 1, 2, 3, 5, 11, 12, 21, 22, 25, 99}) counts.push_back(h + rest);
  }
  const char* const words[] = {" mi", " fa", " amas", " sami"};
  for (const char* word : words) {
    for (int n : counts) texts.push_back(std::to_string(n) + word);
    // A decimal's digits, and an amount's whole part and cents.
    for (int n = 0; n < 100; ++n) {
      const std::string decimals = n < 10 ? std::to_string(n) : two(n);
      texts.push_back("7" + std::string(1, l.english ? '.' : ',') + decimals + word);
    }
    for (int n : counts) texts.push_back(amount(std::to_string(n), "") + word);
    for (int cents = 1; cents < 100; ++cents) {
      for (const char* whole : {"0", "107"}) texts.push_back(amount(whole, two(cents)) + word);
    }
  }
  // Amounts alone, and the years of a date in its last month.
  for (int n : counts) texts.push_back(amount(std::to_string(n), ""));
  for (int cents = 1; cents < 100; ++cents) {
    for (const char* whole : {"0", "7", "107"}) texts.push_back(amount(whole, two(cents)));
    // Where an amount is written with its currency after it, one with the sign before it too.
    if (!l.english) {
      for (const char* whole : {"0", "7", "107"}) texts.push_back("$" + std::string(whole) + "." + two(cents));
      texts.push_back(euro + "7," + two(cents));
    }
  }
  for (int year = 1900; year < 2100; ++year) {
    const std::string y = std::to_string(year);
    texts.push_back(l.english ? "12/14/" + y : "14.12." + y);
  }
  // Every minute of a morning hour and of the last hour, and every hour at the half and at its last minute.
  for (int minute = 0; minute < 60; ++minute) {
    for (const char* hour : {"7:", "23:"}) texts.push_back(hour + two(minute));
  }
  for (int hour = 0; hour < 24; ++hour) {
    for (const char* minutes : {":30", ":59"}) texts.push_back(std::to_string(hour) + minutes);
  }
  return texts;
}

std::string kitFigureTail(const std::string& key) {
  return !key.empty() && key.back() >= '0' && key.back() <= '9' ? " l o f" : "";
}

}  // namespace speech::kit
