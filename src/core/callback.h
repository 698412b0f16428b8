// Call-back objects: the routine to call with the caller's context bound in.
// A lambda capturing the caller's locals by reference is the bound form; a
// plain function is the unbound one.
#pragma once

#include <functional>

namespace vc {

template <typename Signature>
using Callback = std::function<Signature>;

}  // namespace vc
