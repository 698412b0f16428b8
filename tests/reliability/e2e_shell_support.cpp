// See e2e_admin_support.cpp.
#include "e2e/shell_support.cpp"
