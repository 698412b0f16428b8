// console library
namespace vc {}
