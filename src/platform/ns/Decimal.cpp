// Placeholder until the decimal arithmetic lands; keeps the tree linking.
#include "ns/Decimal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ns {
Decimal::Decimal(std::int64_t v) : mantissa_(v < 0 ? static_cast<uint128_t>(-(v + 1)) + 1 : v), negative_(v < 0) {}
Decimal Decimal::fromDouble(double v) { return Decimal(static_cast<std::int64_t>(v)); }
std::optional<Decimal> Decimal::fromString(std::string_view) { return std::nullopt; }
Decimal Decimal::notANumber() { Decimal d; d.nan_ = true; return d; }
double Decimal::doubleValue() const { return negative_ ? -static_cast<double>(mantissa_) : static_cast<double>(mantissa_); }
std::int64_t Decimal::longLongValue() const { return static_cast<std::int64_t>(doubleValue()); }
std::string Decimal::stringValue() const { return std::to_string(longLongValue()); }
Decimal Decimal::add(const Decimal& o, RoundingMode) const { return Decimal(longLongValue() + o.longLongValue()); }
Decimal Decimal::subtract(const Decimal& o, RoundingMode) const { return Decimal(longLongValue() - o.longLongValue()); }
Decimal Decimal::multiply(const Decimal& o, RoundingMode) const { return Decimal(longLongValue() * o.longLongValue()); }
Decimal Decimal::divide(const Decimal& o, RoundingMode) const { return o.longLongValue() ? Decimal(longLongValue() / o.longLongValue()) : notANumber(); }
Decimal Decimal::rounded(int, RoundingMode) const { return *this; }
std::partial_ordering Decimal::compare(const Decimal& o) const { return doubleValue() <=> o.doubleValue(); }
}  // namespace ns
