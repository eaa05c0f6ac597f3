#pragma once
// The post-lexical rewrite over the voice's "PST" rules: for each phoneme, the rules keyed by its code are
// tried in order and the first that holds gives it a new code. Which conditions a rule must meet besides
// its left and right contexts is the module's (the generic syllable and word conditions, or a stress
// byte); reading the table and walking the phonemes are shared.
#include <cstdint>
#include <functional>
#include <vector>

namespace speech {

struct NLPE_Context;
struct NLPE_Phoneme;
struct DLSTTS;
struct PostPhoRules;

namespace lang {

// One set of the rules (0 the one-byte set, 1 the two-byte set), read at bounded positions of the
// resource: a read outside it fails.
class RewriteRuleSet {
 public:
  RewriteRuleSet(const PostPhoRules* rules, int set) : rules_(rules), set_(set) {}

  // The rule's syllable-condition and word-condition bytes.
  bool syllableByte(std::uint32_t rule, std::uint8_t* value) const;
  bool wordByte(std::uint32_t rule, std::uint8_t* value) const;
  // Whether the phoneme's code is in the rule's left (or right) context list: an empty list matches
  // anything, no phoneme matches only an empty list.
  bool inContext(std::uint32_t rule, bool right, const NLPE_Phoneme* phoneme) const;
  bool replacement(std::uint32_t rule, std::uint16_t* value) const;
  std::uint32_t count() const;
  // The keys, read once per pass; a table cut short keeps the rules it has.
  std::vector<std::uint16_t> keys() const;

 private:
  bool byteAt(int field, std::uint32_t rule, std::uint8_t* value) const;

  const PostPhoRules* rules_;
  int set_;
};

// A module's test of a rule besides its contexts, for the phoneme (`left` the one before it in the chunk,
// null at its start); `first` is the first rule of the phoneme's key. Holds, fails, or Unread when a read
// failed and the phoneme keeps its code.
enum class RuleTest { Holds, Fails, Unread };
using RuleCondition = std::function<RuleTest(const RewriteRuleSet& set, std::uint32_t first, std::uint32_t rule,
                                             const NLPE_Phoneme* phoneme, const NLPE_Phoneme* left)>;

// Runs both sets over the phoneme layer, up to but not including its last phoneme. For each phoneme, the
// run of rules whose key equals its code's low byte is tried in order; the first that the condition
// passes and whose contexts hold rewrites the code below its top four bits, and no further rule is tried.
// Nothing without a rule table. Returns 0.
int rewriteByRules(NLPE_Context* context, DLSTTS* dlstts, const RuleCondition& condition);

}  // namespace lang
}  // namespace speech
