#pragma once
// The game's money type: a signed integer of any size (balances and prices outgrow 64 bits late in
// the game). Stored as decimal text.
#include <boost/multiprecision/cpp_int.hpp>

using BigInteger = boost::multiprecision::cpp_int;
