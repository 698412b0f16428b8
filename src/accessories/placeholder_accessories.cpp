// accessories library
namespace vc {}
