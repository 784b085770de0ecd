#include "platform/numbers.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/program.hpp"
#include "support/harness.hpp"
#include "unit/platform/raised_error.hpp"

namespace morvo::platform {
namespace {

using test::raisedError;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class Numbers : public ::testing::Test {
 protected:
  void SetUp() override { pc.build(); }
  test::TestPc pc;
};

struct TextCase {
  std::string text;
  double value;
};

TEST_F(Numbers, HexadecimalAndOctalText) {
  const TextCase cases[] = {
      {"&H220", 544},
      {"&h22G", 34},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 65536},
      {"&H0000FFFF", -1},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&HFFFFFFFF", -1},
      {"&HaBc", 2748},
      {"&H", 0},
      {"&H 10", 0},
      {"&H1 0", 1},
      {" \t\n&H10", 16},
      {"&O17", 15},
      {"&o777", 511},
      {"&17", 15},
      {"&O177777", -1},
      {"&O37777777777", -1},
      {"&O", 0},
      {"&", 0},
      {"&8", 0},
      {"&X12", 0},
      {"&O78", 7},
  };
  for (const TextCase& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << c.text;
}

TEST_F(Numbers, DecimalText) {
  const TextCase cases[] = {
      {"12 34", 1234},
      {"1", 1},
      {"-12", -12},
      {"+5", 5},
      {"- 5", -5},
      {"  \t\n\r7", 7},
      {"1\r2\n3\t4", 1234},
      {"1.5", 1.5},
      {".5", 0.5},
      {"0.1", 0.1},
      {"5.", 5},
      {"1E3", 1000},
      {"1e-2", 0.01},
      {"2D2", 200},
      {"2d+2", 200},
      {"1.5E+1", 15},
      {"1 E 2", 100},
      {"1E", 1},
      {"1E+", 1},
      {"1E0000000000000000000002", 100},
      {"1" + std::string(400, '0') + "E-400", 1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e-400", 0},
      {"1E-99999999999999999999", 0},
      {"1 H5", 1},
      {"1 T4", 1},
      {"1.2.3", 1.2},
      {"12abc", 12},
      {"1%", 1},
      {"--5", 0},
      {"E5", 0},
      {".", 0},
      {"-", 0},
      {"", 0},
      {"abc", 0},
      {"A220 I5", 0},
      {"-0", 0},
  };
  for (const TextCase& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << c.text;
  EXPECT_FALSE(std::signbit(textToNumber("-0")));
}

TEST_F(Numbers, TextBeyondTheRangeIsAnOverflow) {
  for (const std::string& text : std::initializer_list<std::string>{
           "&H100000000", "&O40000000000", "&HFFFFFFFFFFFFFFFFFFFF", "1E400", "-1D309",
           "1E99999999999999999999", "1" + std::string(400, '0')}) {
    EXPECT_EQ(raisedError([&] { textToNumber(text); }), errors::kOverflow) << text;
  }
}

TEST_F(Numbers, ConversionToIntegersRoundsHalvesToEven) {
  struct Case {
    double value;
    int32_t rounded;
  };
  const Case cases[] = {
      {2.5, 2},  {3.5, 4},   {-2.5, -2},        {-3.5, -4},         {0.5, 0},
      {-0.5, 0}, {1.5, 2},   {2.4999999, 2},    {2.5000001, 3},     {-2.5000001, -3},
      {7.0, 7},  {-7.0, -7}, {32767.49, 32767}, {-32768.5, -32768}, {32766.5, 32766},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toInteger16(c.value), c.rounded) << c.value;
    EXPECT_EQ(toInteger32(c.value), c.rounded) << c.value;
  }
  EXPECT_EQ(toInteger32(2147483646.5), 2147483646);
  EXPECT_EQ(toInteger32(-2147483648.5), INT32_MIN);
  EXPECT_EQ(toInteger32(2147483647.4), INT32_MAX);
}

TEST_F(Numbers, ConversionOutsideTheRangeIsAnOverflow) {
  for (const double v :
       {32767.5, 32768.0, -32768.51, -32769.0, 1e10, kNaN, kInfinity, -kInfinity}) {
    EXPECT_EQ(raisedError([&] { toInteger16(v); }), errors::kOverflow) << v;
  }
  for (const double v : {2147483647.5, -2147483648.51, 4294967296.0, kNaN, kInfinity}) {
    EXPECT_EQ(raisedError([&] { toInteger32(v); }), errors::kOverflow) << v;
  }
}

TEST_F(Numbers, IntegerPartRoundsTowardsMinusInfinity) {
  EXPECT_EQ(integerPart(-0.5), -1);
  EXPECT_EQ(integerPart(2.7), 2);
  EXPECT_EQ(integerPart(-2.0), -2);
  EXPECT_EQ(integerPart(-2.0000001), -3);
}

TEST_F(Numbers, PowerAndItsErrors) {
  EXPECT_EQ(power(2, 10), 1024);
  EXPECT_EQ(power(2, -1), 0.5);
  EXPECT_EQ(power(-2, 3), -8);
  EXPECT_EQ(power(0, 0), 1);
  EXPECT_EQ(power(9, 0.5), 3);
  EXPECT_EQ(raisedError([] { power(0, -1); }), errors::kDivisionByZero);
  EXPECT_EQ(raisedError([] { power(-8, 1.0 / 3.0); }), errors::kIllegalFunctionCall);
  EXPECT_EQ(raisedError([] { power(10, 400); }), errors::kOverflow);
}

TEST_F(Numbers, Multiply32KeepsTheLowBits) {
  struct Case {
    int32_t a, b, product;
  };
  const Case cases[] = {
      {7053, 2, 14106},
      {65536, 65536, 0},
      {INT32_MAX, 2, -2},
      {-1, INT32_MIN, INT32_MIN},
      {INT32_MIN, INT32_MIN, 0},
      {100000, 100000, 1410065408},
      {-3, 5, -15},
  };
  for (const Case& c : cases) EXPECT_EQ(multiply32(c.a, c.b), c.product) << c.a << " * " << c.b;
}

TEST_F(Numbers, DivideAndItsErrors) {
  EXPECT_EQ(divide(7, 2), 3.5);
  EXPECT_EQ(divide(-1, 4), -0.25);
  EXPECT_EQ(raisedError([] { divide(1, 0); }), errors::kDivisionByZero);
  EXPECT_EQ(raisedError([] { divide(0, 0); }), errors::kDivisionByZero);
  EXPECT_EQ(raisedError([] { divide(1, -0.0); }), errors::kDivisionByZero);
  EXPECT_EQ(raisedError([] { divide(1e308, 1e-308); }), errors::kOverflow);
}

}  // namespace
}  // namespace morvo::platform
