// See e2e_admin_support.cpp.
#include "e2e/conv_support.cpp"
