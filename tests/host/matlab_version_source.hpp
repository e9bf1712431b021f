// The values the stand-in for MATLAB's version source states.
#pragma once

namespace matlab_style {

constexpr unsigned int kBuiltBy = 0x2024B;
constexpr unsigned int kTarget700 = 0x7000000;
constexpr unsigned int kTarget730 = 0x7300000;

}  // namespace matlab_style
