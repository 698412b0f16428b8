// expr library
namespace vc {}
