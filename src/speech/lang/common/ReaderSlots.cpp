/*
 * Takes the generic table first and then overwrites six of its slots, so the order matters:
 * copying the generic table later would undo the readers.
 */
#include "lang/common/ReaderSlots.h"

#include "lang/nlpe_gen/nlpe_gen.h"

namespace speech::lang {

LngSaysTable readerTable(const ReaderSlots& readers) {
  LngSaysTable t = genSaysTable();
  t.slots[SAYS_NUMBER] = t.slots[SAYS_NUMBER2] = readers.number;
  t.slots[SAYS_TELEPHONE] = readers.telephone;
  t.slots[SAYS_DATE] = readers.date;
  t.slots[SAYS_TIME] = readers.time;
  t.slots[SAYS_FRACTION] = readers.fraction;
  return t;
}

}  // namespace speech::lang
