// Tables indexed only within their declared bounds, as in COPT(-1..3000):
// a subscript outside them is a fatal run-time event, never a stray access.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "runtime/checked_int.h"

namespace adequacy::runtime {

template <class T, std::int32_t Lower, std::int32_t Upper>
class Table {
  static_assert(Lower <= Upper);

 public:
  static constexpr std::int32_t lower = Lower;
  static constexpr std::int32_t upper = Upper;
  static constexpr std::size_t size = static_cast<std::size_t>(Upper - Lower + 1);

  constexpr Table() = default;
  // Values in index order, first element at Lower.
  constexpr explicit Table(const std::array<T, size>& values) : values_(values) {}

  constexpr T& operator()(CheckedInt i) { return values_[offset(i)]; }
  constexpr const T& operator()(CheckedInt i) const { return values_[offset(i)]; }

  constexpr void fill(const T& value) { values_.fill(value); }
  // Every element in index order, for whole-table reads.
  constexpr std::span<const T, size> elements() const { return values_; }

 private:
  static constexpr std::size_t offset(CheckedInt i) {
    if (i.value() < Lower || i.value() > Upper) raise_bounds_exceeded();
    return static_cast<std::size_t>(i.value() - Lower);
  }
  std::array<T, size> values_{};
};

// A two-index table stored column by column: the first index varies fastest.
template <class T, std::int32_t Lower1, std::int32_t Upper1, std::int32_t Lower2, std::int32_t Upper2>
class Table2 {
  static_assert(Lower1 <= Upper1 && Lower2 <= Upper2);
  static constexpr std::size_t rows = static_cast<std::size_t>(Upper1 - Lower1 + 1);
  static constexpr std::size_t columns = static_cast<std::size_t>(Upper2 - Lower2 + 1);

 public:
  static constexpr std::size_t size = rows * columns;

  constexpr Table2() = default;
  constexpr explicit Table2(const std::array<T, size>& column_by_column) : values_(column_by_column) {}

  constexpr T& operator()(CheckedInt i, CheckedInt j) { return values_[offset(i, j)]; }
  constexpr const T& operator()(CheckedInt i, CheckedInt j) const { return values_[offset(i, j)]; }

 private:
  static constexpr std::size_t offset(CheckedInt i, CheckedInt j) {
    if (i.value() < Lower1 || i.value() > Upper1 || j.value() < Lower2 || j.value() > Upper2) {
      raise_bounds_exceeded();
    }
    return static_cast<std::size_t>(i.value() - Lower1) + rows * static_cast<std::size_t>(j.value() - Lower2);
  }
  std::array<T, size> values_{};
};

}  // namespace adequacy::runtime
