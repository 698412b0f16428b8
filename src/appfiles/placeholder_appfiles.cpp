// appfiles library
namespace vc {}
