#include "lang/common/MoneyReader.h"

namespace speech::lang {

void sayDecimalSign(bool cents, bool hasInteger, char separator, std::string& decimals, const DecimalSignRules& rules,
                    const KeySayer& say) {
  if (cents) {
    if (hasInteger) say("P#CU#COMA", rules.wordNature);
    if (decimals.size() == 1) decimals += '0';
  } else if (separator == '.') {
    if (say("P#NU#POINT", rules.pointNature) <= 0) say("P#DECIMAL", rules.wordNature);
  } else if (separator == ',') {
    if (say("P#NU#COMA", rules.wordNature) <= 0) say("P#DECIMAL", rules.wordNature);
  } else if (separator || rules.decimalWithoutSeparator) {
    say("P#DECIMAL", rules.wordNature);
  }
}

}  // namespace speech::lang
