#pragma once
// Bounds that the front end and the estimator keep alike.

#include <cstddef>

namespace zolan::exchange {

// The most of input.res the estimator reads: nothing that matters in a data set lies
// further in, so the front end stages no more than this of a data set either.
inline constexpr std::size_t inputLimit = std::size_t{1} << 20;

}  // namespace zolan::exchange
