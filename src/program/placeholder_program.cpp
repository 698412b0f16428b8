// program library
namespace vc {}
