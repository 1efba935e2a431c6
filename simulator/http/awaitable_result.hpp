#pragma once
// The completion token of the server's coroutines: an operation's error comes back beside its
// result instead of being thrown.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarvel::sim {

inline constexpr auto kAwait = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace tarvel::sim
