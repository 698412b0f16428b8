// admin library
namespace vc {}
