#pragma once
// The says table of a module with readers of its own for numbers, telephone numbers, dates, times and
// fractions; every other slot stays the generic module's.
#include "nlp/nlpe/LngTables.h"

namespace speech::lang {

struct ReaderSlots {
  LngSay number, telephone, date, time, fraction;
};

// The generic table with the readers in their slots (the number reader in both number slots).
LngSaysTable readerTable(const ReaderSlots& readers);

}  // namespace speech::lang
