// The whole-program helpers of the end-to-end tests, built into this test
// program as well so that both drive vatconv and vatconv-admin the same way.
#include "e2e/admin_support.cpp"
