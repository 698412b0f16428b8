// conversion library
namespace vc {}
