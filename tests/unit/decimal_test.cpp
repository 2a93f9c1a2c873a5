// The report's and the load file's fields, exact from the binary value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

#include "textout/decimal.h"

namespace adequacy::textout {
namespace {

std::string single_field(float x) {
  char field[15];
  render_real(static_cast<double>(x), single_format, field);
  return std::string(field, sizeof field);
}

std::string double_field(double x) {
  char field[24];
  render_real(x, double_format, field);
  return std::string(field, sizeof field);
}

struct SingleCase {
  float value;
  const char* field;
};

TEST(RealField, SingleBandsSignsAndTies) {
  const SingleCase cases[] = {
      // The fixed band ends below 10^7 and above 0.1 at seven digits.
      {0.1f, "  0.1000000    "},
      {std::nextafter(0.1f, 0.0f), "  9.9999994E-02"},
      {9999999.0f, "   9999999.    "},
      {10000000.0f, "  1.0000000E+07"},
      {1.0f, "   1.000000    "},
      {123.456f, "   123.4560    "},
      // The stored value nearest 0.01 lies below it: eight digits show that.
      {0.01f, "  9.9999998E-03"},
      {0.12f, "  0.1200000    "},
      {0.0845780596f, "  8.4578060E-02"},
      {-0.02f, " -2.0000000E-02"},
      {-1.0f, "  -1.000000    "},
      {0.0f, "  0.0000000E+00"},
      {-0.0f, "  0.0000000E+00"},
      // Halfway cases go to the even digit.
      {1234567.5f, "   1234568.    "},
      {1234568.5f, "   1234568.    "},
      {0.0986328125f, "  9.8632812E-02"},
      {std::numeric_limits<float>::denorm_min(), "  1.4012985E-45"},
      {std::numeric_limits<float>::infinity(), " Infinity      "},
      {-std::numeric_limits<float>::infinity(), " -Infinity     "},
      {std::numeric_limits<float>::quiet_NaN(), " NaN           "},
      {-std::numeric_limits<float>::quiet_NaN(), " NaN           "},
  };
  for (const SingleCase& c : cases) EXPECT_EQ(single_field(c.value), c.field) << "value " << c.value;
}

struct DoubleCase {
  double value;
  const char* field;
};

TEST(RealField, DoubleBandsSignsAndTies) {
  const DoubleCase cases[] = {
      {0.1, "  0.100000000000000     "},
      // The largest double below 0.09999999999999995.
      {0x1.9999999999995p-4, "  9.999999999999994E-002"},
      // Rounds to 10^15 at 15 digits, so it leaves the fixed band.
      {999999999999999.9, "  9.999999999999999E+014"},
      {-2.5, "  -2.50000000000000     "},
      {0.095371246337890625, "  9.537124633789062E-002"},
      {std::numeric_limits<double>::denorm_min(), "  4.940656458412465E-324"},
      {1e30, "  1.000000000000000E+030"},
      {123456789.0, "   123456789.000000     "},
      {0.0, "  0.000000000000000E+000"},
      {-0.0, "  0.000000000000000E+000"},
      {1.3688628076577523, "   1.36886280765775     "},
      {9.394185252676591, "   9.39418525267659     "},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(double_field(c.value), c.field) << "value " << c.value;
}

TEST(IntegerField, RightJustifiedInTwelve) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {3405, "        3405"},
      {0, "           0"},
      {-7, "          -7"},
      {std::numeric_limits<std::int32_t>::min(), " -2147483648"},
      {std::numeric_limits<std::int32_t>::max(), "  2147483647"},
  };
  for (const auto& [value, expected] : cases) {
    char field[integer_width];
    render_integer(value, field);
    EXPECT_EQ(std::string(field, sizeof field), expected);
  }
}

struct FixedCase {
  double value;
  int width;
  int decimals;
  const char* field;
  bool fits;
};

TEST(FixedField, RoundingSignsAndNarrowFields) {
  const FixedCase cases[] = {
      {static_cast<double>(0.5371122360229492f), 10, 7, " 0.5371122", true},
      {1530.769775390625, 10, 3, "  1530.770", true},
      {1.0, 10, 7, " 1.0000000", true},
      {965.6156005859375, 10, 3, "   965.616", true},
      // Exactly halfway at three decimals: to the even digit.
      {1058.0625, 10, 3, "  1058.062", true},
      {1186.3125, 10, 3, "  1186.312", true},
      {1132.1875, 10, 3, "  1132.188", true},
      {2236.1875, 10, 3, "  2236.188", true},
      {-0.5, 10, 7, "-0.5000000", true},
      // What rounds to zero has no sign.
      {static_cast<double>(-0.00000004f), 10, 7, " 0.0000000", true},
      {-0.0, 10, 7, " 0.0000000", true},
      // Stored as 5.0000000584e-8: above the halfway point.
      {static_cast<double>(0.00000005f), 10, 7, " 0.0000001", true},
      // Stored as 0.00249999994: below it.
      {static_cast<double>(0.0025f), 10, 3, "     0.002", true},
      {1000000.0, 10, 3, "**********", false},
      {0.25, 3, 1, "0.2", true},
      {-0.25, 3, 1, "-.2", true},
      {0.5, 2, 1, ".5", true},
      {-0.5, 2, 1, "**", false},
      {2.5, 4, 0, "  2.", true},
      {3.5, 4, 0, "  4.", true},
      {std::numeric_limits<double>::infinity(), 10, 3, "**********", false},
      {std::numeric_limits<double>::quiet_NaN(), 10, 7, "**********", false},
      {1e300, 10, 3, "**********", false},
  };
  for (const FixedCase& c : cases) {
    char field[16];
    const bool fits = render_fixed(c.value, c.width, c.decimals, field);
    EXPECT_EQ(std::string(field, static_cast<std::size_t>(c.width)), c.field) << "value " << c.value;
    EXPECT_EQ(fits, c.fits) << "value " << c.value;
  }
}

// A single's field comes from its exact scaled value, a double's from
// to_chars: the two ways must give the same characters. Every tie (a value
// halfway between two fields: odd / 2^(decimals + 1)) below 1000, and a
// spread of values of every size, at the load file's widths and a wider one.
TEST(FixedField, ASingleGivesTheSameCharactersAsItsValueAsADouble) {
  int compared = 0;
  const auto same = [&](float x, int width, int decimals) {
    char from_single[24];
    char from_double[24];
    const bool single_fits = render_fixed(x, width, decimals, from_single);
    const bool double_fits = render_fixed(static_cast<double>(x), width, decimals, from_double);
    const std::size_t w = static_cast<std::size_t>(width);
    ASSERT_EQ(std::string(from_single, w), std::string(from_double, w))
        << std::hexfloat << x << " width " << width << " decimals " << decimals;
    ASSERT_EQ(single_fits, double_fits);
    ++compared;
  };
  for (int decimals = 0; decimals <= 7; ++decimals) {
    const float step = std::ldexp(1.0f, -(decimals + 1));
    for (int m = 1; static_cast<float>(m) * step < 1000.0f; m += 2) {
      same(static_cast<float>(m) * step, 10, decimals);
      same(static_cast<float>(m) * step, 20, decimals);
    }
  }
  std::mt19937 random(20261214);
  std::uniform_int_distribution<std::uint32_t> any_bits(0, 0x4f800000);  // +0 up to 2^32
  std::uniform_real_distribution<float> per_unit(0.0f, 2.0f);
  for (int i = 0; i < 100000; ++i) {
    const float x = std::bit_cast<float>(any_bits(random));
    const float y = per_unit(random);
    for (const int decimals : {0, 3, 7}) {
      same(x, 10, decimals);
      same(x, 20, decimals);
      same(y, 10, decimals);
    }
  }
  const float edges[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 99.9999999f, 99.99999f, 100.0f,
                         999999.999f, 0x1p32f, std::nextafter(0x1p32f, 0.0f), -1.5f, -0.00000004f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (const float x : edges) {
    for (int decimals = 0; decimals <= 7; ++decimals) {
      same(x, 10, decimals);
      same(x, 3, decimals > 1 ? 1 : decimals);
    }
  }
  EXPECT_GT(compared, 600000);
}

}  // namespace
}  // namespace adequacy::textout
